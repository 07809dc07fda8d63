// The benchmarks' output: one line per figure, and the statistics behind the figures.
#pragma once

#include <string>
#include <vector>

namespace vandrel::bench {

// Prints "name value unit target verdict" as one aligned line to stdout.
// `target` reads like "<= 1.3"; pass decides "pass" or "FAIL".
void printFigure(const std::string& name, double value, const std::string& unit, const std::string& target, bool pass);
// A figure without a target, shown for context: verdict "info".
void printInfo(const std::string& name, double value, const std::string& unit);

// The median of the values (the mean of the two middle ones for an even
// count); 0 for none.
double median(std::vector<double> values);
// The value below which the fraction `p` (0..1) of the values lie, by the
// nearest-rank rule; 0 for none.
double percentile(std::vector<double> values, double p);

} // namespace vandrel::bench
