// Ends a benchmark program at the first moment its event loop idles with its window shown.
#pragma once

class QWidget;

namespace vandrel::bench {

// Once `window` is shown and exposed and the event loop is about to wait for
// new events (everything posted, painted and flushed), writes the monotonic
// clock of that moment in nanoseconds (on Windows the system time since 1970)
// as one line to stdout and ends the event loop with exit code 0.
void exitWhenIdle(QWidget& window);

// CLOCK_MONOTONIC in nanoseconds: one clock for every process on the machine.
long long monotonicNs();

} // namespace vandrel::bench
