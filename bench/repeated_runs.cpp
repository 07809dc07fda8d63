/*
 * Starts the running executable again as a child, one run after the other, and collects the figure
 * lines from its stdout by name, in order of first appearance. Judging waits until the last run is
 * in: a run that fails or yields no figure returns 1 before any summary is printed. A child's exit
 * code 3 does not stop the series, since the verdict is formed here anew from the largest value.
 */
#include "repeated_runs.h"

#include "child_process.h"
#include "figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include <sys/wait.h>

namespace vandrel::bench {

namespace {

struct Figure {
    std::string name;
    std::string unit;
    std::string target; // "-" for none
    std::vector<double> values;
};

// The standard output of one run; false when it could not run or ended with
// an exit code other than 0 (all figures met) or 3 (a figure missed).
bool runOnce(const std::vector<std::string>& argv, std::string& output)
{
    ChildRun child;
    if (!runChild(argv, nullptr, {}, child))
        return false;
    output = child.output;
    // WIFEXITED is tested first because WEXITSTATUS has a meaning only after a normal exit; a run
    // ended by a signal counts as failed.
    return WIFEXITED(child.status) && (WEXITSTATUS(child.status) == 0 || WEXITSTATUS(child.status) == 3);
}

// "name value unit target verdict"; the target may hold a space ("< 10").
bool parseLine(const std::string& line, std::string& name, double& value, std::string& unit, std::string& target)
{
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
        w.push_back(word);
    if (w.size() < 5 || w[0].starts_with("#"))
        return false;
    char* end = nullptr;
    value = std::strtod(w[1].c_str(), &end);
    if (end == w[1].c_str())
        return false;
    name = w[0];
    unit = w[2];
    target.clear();
    // All words between unit and verdict form the target: "cpu 12.5 ms < 250 ok" gives "< 250".
    // The verdict itself is dropped.
    for (std::size_t i = 3; i + 1 < w.size(); ++i)
        target += (target.empty() ? "" : " ") + w[i];
    return true;
}

// Whether `value` meets a bound from above; false for any other target.
bool meets(const std::string& target, double value)
{
    const bool orEqual = target.starts_with("<=");
    if (!orEqual && !target.starts_with("<"))
        return false;
    // strtod skips the blank after the sign, so "< 10" gives 10; a value of exactly 10 misses it
    // but meets "<= 10".
    const double bound = std::strtod(target.c_str() + (orEqual ? 2 : 1), nullptr);
    return orEqual ? value <= bound : value < bound;
}

} // namespace

int repeatRuns(const std::vector<std::string>& arguments, int runs)
{
    std::vector<std::string> argv{std::filesystem::read_symlink("/proc/self/exe").string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<Figure> figures;
    for (int run = 0; run < runs; ++run) {
        std::string output;
        if (!runOnce(argv, output)) {
            std::fprintf(stderr, "run %d of %d failed\n", run + 1, runs);
            return 1;
        }
        std::istringstream lines(output);
        int parsed = 0;
        for (std::string line; std::getline(lines, line);) {
            Figure read;
            double value = 0;
            if (!parseLine(line, read.name, value, read.unit, read.target))
                continue;
            ++parsed;
            auto known = std::find_if(figures.begin(), figures.end(),
                                      [&](const Figure& f) { return f.name == read.name; });
            // The first line with a name fixes the figure's unit and target; later runs add only
            // their value.
            if (known == figures.end())
                known = figures.insert(figures.end(), read);
            known->values.push_back(value);
        }
        if (parsed == 0) {
            std::fprintf(stderr, "run %d of %d printed no figures:\n%s\n", run + 1, runs, output.c_str());
            return 1;
        }
    }
    bool allMet = true;
    for (const Figure& f : figures) {
        if (f.target == "-") {
            printInfo(f.name, median(f.values), f.unit);
            continue;
        }
        const double worst = *std::max_element(f.values.begin(), f.values.end());
        // A figure absent from one run misses its target however good its values are: 4 values
        // over 5 runs are not met.
        const bool met = meets(f.target, worst) && int(f.values.size()) == runs;
        allMet = allMet && met;
        printInfo(f.name + ".median", median(f.values), f.unit);
        printFigure(f.name + ".worst", worst, f.unit, f.target, met);
        std::string each;
        for (double v : f.values) {
            char text[32];
            std::snprintf(text, sizeof text, " %.3f", v);
            each += text;
        }
        // The leading "#" makes parseLine pass over this line.
        std::printf("# %s over %zu runs:%s\n", f.name.c_str(), f.values.size(), each.c_str());
    }
    std::fflush(stdout);
    return allMet ? 0 : 3;
}

} // namespace vandrel::bench
