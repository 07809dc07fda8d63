/*
 * Prints aligned result lines and computes the statistics for them. Both statistics take their
 * values by copy, so sorting leaves the caller's order alone.
 */
#include "figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vandrel::bench {

namespace {

void printLine(const std::string& name, double value, const std::string& unit, const std::string& target,
               const char* verdict)
{
    std::printf("%-36s %12.3f  %-8s %-12s %s\n", name.c_str(), value, unit.c_str(), target.c_str(), verdict);
    // Flushed so that a line shows at once even when stdout is a pipe, which is fully buffered.
    std::fflush(stdout);
}

} // namespace

void printFigure(const std::string& name, double value, const std::string& unit, const std::string& target, bool pass)
{
    printLine(name, value, unit, target, pass ? "pass" : "FAIL");
}

void printInfo(const std::string& name, double value, const std::string& unit)
{
    printLine(name, value, unit, "-", "info");
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: for 20 values and p 0.99, 19.8 rounds up to 20, index 19; p 0 gives rank
    // 0, raised to 1 below.
    const auto rank = static_cast<std::size_t>(std::ceil(std::clamp(p, 0.0, 1.0) * double(values.size())));
    return values[std::max<std::size_t>(rank, 1) - 1];
}

} // namespace vandrel::bench
