// This process's own CPU time and resident memory, as the benchmarks sample them.
#pragma once

namespace vandrel::bench {

// User and system CPU time of the whole process so far, in milliseconds.
double cpuMs();

// The resident memory now, in MiB.
double residentMiB();

} // namespace vandrel::bench
