#pragma once
// The data lines other stations of a scoring installation send, as the modem hands them to its host.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vandrel::tools::sim {

class RadioTraffic {
public:
    // With `texts`, the lines are these texts in turn, over and over, so that
    // a test can have another station send "OK" or "ERROR".
    explicit RadioTraffic(std::uint64_t seed, std::vector<std::string> texts = {});

    // One CR-terminated line: the next of the given texts, or else printable
    // text, mostly a station's score, sometimes a bare number (which looks
    // like the answer to a query), now and then an empty line; never a text
    // that reads as "OK" or "ERROR".
    std::string nextLine();

private:
    int pick(int min, int max);

    std::mt19937_64 random_;
    std::vector<std::string> texts_;
    std::size_t nextText_ = 0;
};

} // namespace vandrel::tools::sim
