// Runs a benchmark several times, each run a process of its own, and judges the worst run of each figure.
#pragma once

#include <string>
#include <vector>

namespace vandrel::bench {

// Runs this same program with `arguments` (asking it for a single run) `runs`
// times one after the other and reads the figures each run prints. For each
// figure with a target it prints the median over the runs (info) and the
// worst run, judged against the figure's own target; every target here is a
// bound from above ("< x", "<= x"), so the worst run is the largest value.
// Figures without a target are shown by their median. Returns the exit code:
// 0 when every worst run meets its target, 3 when one misses it, 1 when a
// run failed or printed no figures.
int repeatRuns(const std::vector<std::string>& arguments, int runs);

} // namespace vandrel::bench
