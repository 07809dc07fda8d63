// Runs a program to its end and collects what it wrote to its standard output, as the benchmarks start their children.
#pragma once

#include <string>
#include <vector>

#include <sys/resource.h>

namespace vandrel::bench {

struct ChildRun {
    long long spawnedNs = 0; // the monotonic clock just before the spawn
    std::string output;      // its standard output
    int status = 0;          // as wait4 gives it
    rusage usage{};          // its CPU time and peak memory
};

// Starts argv[0] (looked up on PATH when it holds no slash) with `argv`, in
// `environment` (ours when null), its standard error into the file
// `errorPath` (ours when empty), and waits for its end. False, with a
// message, when it could not be started.
bool runChild(const std::vector<std::string>& argv, const std::vector<std::string>* environment,
              const std::string& errorPath, ChildRun& run);

} // namespace vandrel::bench
