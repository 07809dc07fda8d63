#pragma once
// Turns SIGINT, SIGTERM and SIGHUP into a readable descriptor, so that the poll loop ends cleanly.

namespace vandrel::tools::sim {

// Installs the handlers (once) and returns the descriptor that becomes
// readable when one of the signals arrives; -1 when that failed. SIGPIPE is
// ignored.
int installSignalPipe();

} // namespace vandrel::tools::sim
