/*
 * Spawns a child with its standard output on a pipe, reads that pipe until it closes, then reaps
 * the child with wait4. Reading must come before waiting: a child that fills the pipe would block,
 * and the wait would never end. The result tells whether the child started, not how it ended.
 */
#include "child_process.h"

#include "idle_exit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vandrel::bench {

namespace {

// The result points into `strings`, which must outlive it unchanged; {"ls", "-l"} gives three
// pointers, the last being the null that ends the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

bool runChild(const std::vector<std::string>& argv, const std::vector<std::string>* environment,
              const std::string& errorPath, ChildRun& run)
{
    int out[2];
    if (argv.empty() || ::pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (!errorPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = environment ? *environment : std::vector<std::string>{};
    const std::vector<char*> argPointers = pointersTo(args);
    const std::vector<char*> envPointers = pointersTo(env);

    pid_t pid = 0;
    // Output is appended below, so a reused `run` must be emptied first.
    run = ChildRun{};
    run.spawnedNs = monotonicNs();
    const int spawned = ::posix_spawnp(&pid, args[0].c_str(), &actions, nullptr, argPointers.data(),
                                       environment ? envPointers.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // posix_spawnp returns the error number itself, so errno is not consulted.
    if (spawned != 0) {
        ::close(out[0]);
        std::fprintf(stderr, "cannot start %s: %s\n", args[0].c_str(), std::strerror(spawned));
        return false;
    }
    char buffer[4096];
    // Zero, the end of the output, comes only once each write end is closed, ours above included.
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        run.output.append(buffer, std::size_t(n));
    }
    ::close(out[0]);
    while (::wait4(pid, &run.status, 0, &run.usage) < 0 && errno == EINTR) {
    }
    return true;
}

} // namespace vandrel::bench
