// Runs the event loop until a condition holds, and says when it first held.
#pragma once

#include <functional>

namespace vandrel::bench {

// Runs the event loop until `done` returns true, checking it each time the
// loop is about to wait for new events (so after everything the events
// caused, painting included, has been done). Returns the monotonic clock in
// nanoseconds at that moment, or -1 when `timeoutMs` passed first.
long long runUntil(const std::function<bool()>& done, int timeoutMs);

// Runs the event loop for `ms` milliseconds.
void runFor(int ms);

} // namespace vandrel::bench
