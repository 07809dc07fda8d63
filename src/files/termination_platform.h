#pragma once
// A request to end the program from outside it (SIGTERM, SIGHUP, SIGINT),
// turned into something the event loop can wait for, so that the program
// ends the way a close of its window ends it.

namespace vandrel::files::platform {

// From now on such a request ends nothing by itself: each one makes the
// returned descriptor readable. The same descriptor on every call; -1 where
// requests do not come as signals (Windows) or it cannot be made.
int watchTerminationRequests();

// Takes what has come on the descriptor; true when a request was among it.
bool takeTerminationRequests(int fd);

// A console program on Windows is asked to end by Ctrl-C, Ctrl-Break or the
// console's close: from now on each of these calls `request` (on a thread of
// the system's) instead of ending the program. False where such requests come
// as signals (above) or there is no console.
bool watchConsoleRequests(void (*request)());

} // namespace vandrel::files::platform
