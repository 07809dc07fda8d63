/*
 * Asks the kernel for the calling process's own counters, getrusage for CPU time and
 * /proc/self/statm for memory, and keeps no state between calls.
 */
#include "process_stats.h"

#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace vandrel::bench {

double cpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
        double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

double residentMiB()
{
    long pages = 0, resident = 0;
    // The second number is the resident page count; a file that cannot be read gives 0 MiB.
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace vandrel::bench
