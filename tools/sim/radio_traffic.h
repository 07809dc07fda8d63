#pragma once
// The data lines other stations of a scoring installation send, as the modem hands them to its host.

#include <cstdint>
#include <random>
#include <string>

namespace vandrel::tools::sim {

class RadioTraffic {
public:
    explicit RadioTraffic(std::uint64_t seed);

    // One CR-terminated line of printable text: mostly a station's score,
    // sometimes a bare number (which looks like the answer to a query),
    // now and then an empty line. Never a text that reads as "OK" or "ERROR".
    std::string nextLine();

private:
    int pick(int min, int max);

    std::mt19937_64 random_;
};

} // namespace vandrel::tools::sim
