#pragma once
// Turns SIGINT, SIGTERM, SIGHUP and SIGUSR1 into a readable descriptor, so that the poll loop sees them.

namespace vandrel::tools::sim {

// Installs the handlers (once) and returns the descriptor that becomes
// readable when one of the signals arrives; -1 when that failed. SIGPIPE is
// ignored.
int installSignalPipe();

// The next signal that arrived, read from the descriptor; 0 when none waits.
int takeSignal(int signalFd);

} // namespace vandrel::tools::sim
