// Start-up time and peak memory of the program against the floor of a Qt
// Widgets program, both started side by side in one run, offscreen.
//
// Each run starts one executable with "-platform offscreen" and a data folder
// of its own, takes the monotonic clock just before the spawn, and reads from
// the child the clock at which its event loop first idled with its window
// shown; the peak resident memory comes from wait4. The two programs take
// turns (floor, program, program, floor, ...), so that drift of the machine's
// load falls on both alike; the first run of each is a warm-up and not
// counted.
//
//   vandrel-bench-startup [starts [runs]]
//
// One run is `starts` starts of each program (15 by default), judged by the
// ratio of their medians. With runs above 1, each run is a process of its own
// and each figure is judged by its worst run, beside the median.

#include "child_process.h"
#include "figures.h"
#include "idle_exit.h"
#include "repeated_runs.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using vandrel::bench::median;

constexpr double kTimeRatioBound = 1.2;
using vandrel::bench::monotonicNs;

struct Run {
    double ms = 0;
    double cpuMs = 0;
    double maxRssMiB = 0;
};

// The environment of the children: ours, with HOME, XDG_DATA_HOME and
// XDG_RUNTIME_DIR below `home`, so that the program finds the data folder
// prepared for it and Qt has nothing to complain about.
std::vector<std::string> childEnvironment(const std::string& home)
{
    std::vector<std::string> result;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("HOME=") && !entry.starts_with("XDG_DATA_HOME=") &&
            !entry.starts_with("XDG_RUNTIME_DIR=") && !entry.starts_with("QT_QPA_PLATFORM="))
            result.push_back(entry);
    }
    result.push_back("HOME=" + home);
    result.push_back("XDG_DATA_HOME=" + home + "/share");
    result.push_back("XDG_RUNTIME_DIR=" + home + "/runtime");
    return result;
}

std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The child's messages go to `errorPath`, shown only when the run fails.
bool runOnce(const std::string& program, const std::vector<std::string>& environment, const std::string& errorPath,
             Run& run)
{
    vandrel::bench::ChildRun child;
    if (!vandrel::bench::runChild({program, "-platform", "offscreen"}, &environment, errorPath, child))
        return false;
    const long long idle = std::atoll(child.output.c_str());
    if (!WIFEXITED(child.status) || WEXITSTATUS(child.status) != 0 || idle <= child.spawnedNs) {
        std::fprintf(stderr, "%s did not report its idle moment (status %d, output '%s'):\n%s\n", program.c_str(),
                     child.status, child.output.c_str(), fileText(errorPath).c_str());
        return false;
    }
    const rusage& usage = child.usage;
    run.ms = double(idle - child.spawnedNs) / 1e6;
    run.maxRssMiB = double(usage.ru_maxrss) / 1024.0;
    run.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return true;
}

// The data folder of an installed program on its second start: the settings
// written by the first close, no translation file, no port links.
void prepareDataFolder(const std::filesystem::path& home)
{
    const std::filesystem::path data = home / "share/Hollin/Tarnfield";
    std::filesystem::create_directories(data);
    std::filesystem::create_directory(home / "runtime");
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    std::ofstream(data / "Vandrel.ini") << "[General]\nLanguage=1\nLanguages=11111111111111111\n";
}

} // namespace

int main(int argc, char* argv[])
{
    int runs = 15;
    if (argc > 1)
        runs = std::max(1, std::atoi(argv[1]));
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    if (repeats > 1)
        return vandrel::bench::repeatRuns({std::to_string(runs), "1"}, repeats);

    char pattern[] = "/tmp/vandrel-bench-startup-XXXXXX";
    const char* home = ::mkdtemp(pattern);
    if (!home) {
        std::perror("mkdtemp");
        return 1;
    }
    prepareDataFolder(home);
    const std::vector<std::string> environment = childEnvironment(home);
    const std::string errorPath = std::string(home) + "/stderr.txt";

    const std::string floorPath = VANDREL_BENCH_FLOOR_APP;
    const std::string programPath = VANDREL_BENCH_STARTUP_APP;
    std::vector<double> floorMs, programMs, floorCpu, programCpu, floorRss, programRss;
    Run run;
    bool ok = runOnce(floorPath, environment, errorPath, run) && runOnce(programPath, environment, errorPath, run);
    for (int i = 0; ok && i < runs; ++i) {
        // floor, program, program, floor: neither always goes first.
        const bool floorFirst = i % 2 == 0;
        for (int k = 0; ok && k < 2; ++k) {
            const bool floor = (k == 0) == floorFirst;
            ok = runOnce(floor ? floorPath : programPath, environment, errorPath, run);
            (floor ? floorMs : programMs).push_back(run.ms);
            (floor ? floorCpu : programCpu).push_back(run.cpuMs);
            (floor ? floorRss : programRss).push_back(run.maxRssMiB);
        }
    }
    std::filesystem::remove_all(home);
    if (!ok)
        return 1;

    using vandrel::bench::printFigure;
    using vandrel::bench::printInfo;
    const double timeRatio = median(programMs) / median(floorMs);
    const double rssRatio = median(programRss) / median(floorRss);
    printInfo("startup.floor_time", median(floorMs), "ms");
    printInfo("startup.program_time", median(programMs), "ms");
    printInfo("startup.floor_cpu", median(floorCpu), "ms");
    printInfo("startup.program_cpu", median(programCpu), "ms");
    printFigure("startup.time_ratio", timeRatio, "ratio", "<= 1.2", timeRatio <= kTimeRatioBound);
    printInfo("startup.floor_max_rss", median(floorRss), "MiB");
    printInfo("startup.program_max_rss", median(programRss), "MiB");
    printFigure("startup.max_rss_ratio", rssRatio, "ratio", "<= 1.3", rssRatio <= 1.3);
    return timeRatio <= kTimeRatioBound && rssRatio <= 1.3 ? 0 : 3;
}
