// Start-up of the program against the floor of any Qt Widgets program
// (bench/floor_app.cpp): instructions, time and peak memory. Each program runs
// offscreen in a data folder of its own until its event loop first idles with
// its window shown.
//
// Judged by instructions: each program is started `counts` times under
// valgrind's callgrind, which counts every instruction of every thread, and
// the ratio of the median totals must stay within 1.35. The load of a shared
// machine does not move these counts, while timed series of the floor
// against itself scattered by up to a fifth.
//
// Time and peak memory are taken without valgrind, in `series` series of
// `starts` starts of each program. The two programs take turns (floor,
// program, program, floor, ...), so that drift of the machine's load falls on
// both alike; the first start of each is a warm-up and not counted. Each
// series gives the ratio of the medians; the median and the worst series are
// printed, and the worst memory ratio is judged (at most 1.3). Time is the
// monotonic clock from just before the spawn to the child's idle moment, which
// the child reports; peak memory comes from wait4.
//
//   vandrel-bench-startup [starts [series [counts]]]    (15 1 3 by default)

#include "child_process.h"
#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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
using vandrel::bench::printFigure;
using vandrel::bench::printInfo;

constexpr double InstructionRatioBound = 1.35;
constexpr double MemoryRatioBound = 1.3;

struct Start {
    double ms = 0;
    double cpuMs = 0;
    double maxRssMiB = 0;
};

// Where the children run: a home with the data folder of an installed program
// on its second start (the settings written by the first close, no
// translation file, no port links), and the environment that points there.
struct Place {
    std::filesystem::path home;
    std::vector<std::string> environment;
    std::string errorPath;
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

bool preparePlace(Place& place)
{
    char pattern[] = "/tmp/vandrel-bench-startup-XXXXXX";
    const char* home = ::mkdtemp(pattern);
    if (!home) {
        std::perror("mkdtemp");
        return false;
    }
    place.home = home;
    const std::filesystem::path data = place.home / "share/Hollin/Tarnfield";
    std::filesystem::create_directories(data);
    std::filesystem::create_directory(place.home / "runtime");
    std::filesystem::permissions(place.home / "runtime", std::filesystem::perms::owner_all);
    std::ofstream(data / "Vandrel.ini") << "[General]\nLanguage=1\nLanguages=11111111111111111\n";
    place.environment = childEnvironment(home);
    place.errorPath = (place.home / "stderr.txt").string();
    return true;
}

std::string fileText(const std::string& path)
{
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs `command` (a program and its arguments before "-platform offscreen")
// to its idle moment; false, with the child's messages, when it did not
// report one.
bool runToIdle(const std::vector<std::string>& command, const Place& place, vandrel::bench::ChildRun& child)
{
    std::vector<std::string> argv = command;
    argv.insert(argv.end(), {"-platform", "offscreen"});
    if (!vandrel::bench::runChild(argv, &place.environment, place.errorPath, child))
        return false;
    const long long idle = std::atoll(child.output.c_str());
    if (WIFEXITED(child.status) && WEXITSTATUS(child.status) == 0 && idle > child.spawnedNs)
        return true;
    std::fprintf(stderr, "%s did not report its idle moment (status %d, output '%s'):\n%s\n", command.back().c_str(),
                 child.status, child.output.c_str(), fileText(place.errorPath).c_str());
    return false;
}

bool timeStart(const std::string& program, const Place& place, Start& start)
{
    vandrel::bench::ChildRun child;
    if (!runToIdle({program}, place, child))
        return false;
    const long long idle = std::atoll(child.output.c_str());
    const rusage& usage = child.usage;
    start.ms = double(idle - child.spawnedNs) / 1e6;
    start.maxRssMiB = double(usage.ru_maxrss) / 1024.0;
    start.cpuMs = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    return true;
}

// The instructions of one start, as callgrind totals them over all threads;
// 0 when the count failed.
double countInstructions(const std::string& program, const Place& place)
{
    const std::string out = (place.home / "callgrind.out").string();
    vandrel::bench::ChildRun child;
    if (!runToIdle({"valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, program}, place, child))
        return 0;
    // The profile's header names the events counted ("events: Ir") and its
    // "summary:" or last "totals:" line holds their sum.
    std::ifstream profile(out);
    double total = 0;
    for (std::string line; std::getline(profile, line);)
        if (line.starts_with("summary:") || line.starts_with("totals:"))
            total = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
    std::filesystem::remove(out);
    if (total <= 0)
        std::fprintf(stderr, "callgrind gave no total for %s:\n%s\n", program.c_str(),
                     fileText(place.errorPath).c_str());
    return total;
}

// "# name over N series: a b c", the values behind a median and a worst.
void printEach(const std::string& name, const std::vector<double>& values, const char* over)
{
    std::string each;
    for (const double v : values) {
        char text[32];
        std::snprintf(text, sizeof text, " %.3f", v);
        each += text;
    }
    std::printf("# %s over %zu %s:%s\n", name.c_str(), values.size(), over, each.c_str());
}

} // namespace

int main(int argc, char* argv[])
{
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const int seriesCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 1;
    const int counts = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;

    Place place;
    if (!preparePlace(place))
        return 1;
    const std::string floorPath = VANDREL_BENCH_FLOOR_APP;
    const std::string programPath = VANDREL_BENCH_STARTUP_APP;

    // The warm-ups also leave fontconfig's per-user cache, if it writes one,
    // in place before anything is counted.
    Start start;
    bool ok = timeStart(floorPath, place, start) && timeStart(programPath, place, start);
    std::vector<double> floorMs, programMs, floorCpu, programCpu, floorRss, programRss;
    std::vector<double> timeRatios, rssRatios;
    for (int s = 0; ok && s < seriesCount; ++s) {
        std::vector<double> floorSeriesMs, programSeriesMs, floorSeriesRss, programSeriesRss;
        for (int i = 0; ok && i < starts; ++i) {
            // floor, program, program, floor: neither always goes first.
            const bool floorFirst = i % 2 == 0;
            for (int k = 0; ok && k < 2; ++k) {
                const bool floor = (k == 0) == floorFirst;
                ok = timeStart(floor ? floorPath : programPath, place, start);
                (floor ? floorSeriesMs : programSeriesMs).push_back(start.ms);
                (floor ? floorSeriesRss : programSeriesRss).push_back(start.maxRssMiB);
                (floor ? floorCpu : programCpu).push_back(start.cpuMs);
            }
        }
        timeRatios.push_back(median(programSeriesMs) / median(floorSeriesMs));
        rssRatios.push_back(median(programSeriesRss) / median(floorSeriesRss));
        floorMs.insert(floorMs.end(), floorSeriesMs.begin(), floorSeriesMs.end());
        programMs.insert(programMs.end(), programSeriesMs.begin(), programSeriesMs.end());
        floorRss.insert(floorRss.end(), floorSeriesRss.begin(), floorSeriesRss.end());
        programRss.insert(programRss.end(), programSeriesRss.begin(), programSeriesRss.end());
    }
    std::vector<double> floorInstructions, programInstructions;
    for (int i = 0; ok && i < counts; ++i) {
        floorInstructions.push_back(countInstructions(floorPath, place) / 1e6);
        programInstructions.push_back(countInstructions(programPath, place) / 1e6);
        ok = floorInstructions.back() > 0 && programInstructions.back() > 0;
    }
    std::filesystem::remove_all(place.home);
    if (!ok)
        return 1;

    const double instructionRatio = median(programInstructions) / median(floorInstructions);
    const bool instructionsMet = instructionRatio <= InstructionRatioBound;
    printInfo("startup.floor_instructions", median(floorInstructions), "M");
    printInfo("startup.program_instructions", median(programInstructions), "M");
    printFigure("startup.instruction_ratio", instructionRatio, "ratio", "<= 1.35", instructionsMet);
    printEach("startup.floor_instructions", floorInstructions, "counts");
    printEach("startup.program_instructions", programInstructions, "counts");

    printInfo("startup.floor_time", median(floorMs), "ms");
    printInfo("startup.program_time", median(programMs), "ms");
    printInfo("startup.floor_cpu", median(floorCpu), "ms");
    printInfo("startup.program_cpu", median(programCpu), "ms");
    printInfo("startup.time_ratio.median", median(timeRatios), "ratio");
    printInfo("startup.time_ratio.worst", *std::max_element(timeRatios.begin(), timeRatios.end()), "ratio");
    printEach("startup.time_ratio", timeRatios, "series");

    const double worstRss = *std::max_element(rssRatios.begin(), rssRatios.end());
    const bool memoryMet = worstRss <= MemoryRatioBound;
    printInfo("startup.floor_max_rss", median(floorRss), "MiB");
    printInfo("startup.program_max_rss", median(programRss), "MiB");
    printInfo("startup.max_rss_ratio.median", median(rssRatios), "ratio");
    printFigure("startup.max_rss_ratio.worst", worstRss, "ratio", "<= 1.3", memoryMet);
    printEach("startup.max_rss_ratio", rssRatios, "series");
    return instructionsMet && memoryMet ? 0 : 3;
}
