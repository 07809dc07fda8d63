/*
 * Replays the given texts in a circle or, without any, draws lines from the seeded generator, so
 * the same seed repeats the same lines.
 */
#include "radio_traffic.h"

#include <cstdio>
#include <utility>

namespace vandrel::tools::sim {

RadioTraffic::RadioTraffic(std::uint64_t seed, std::vector<std::string> texts) : random_(seed), texts_(std::move(texts))
{
}

int RadioTraffic::pick(int min, int max)
{
    return std::uniform_int_distribution<int>(min, max)(random_);
}

std::string RadioTraffic::nextLine()
{
    if (!texts_.empty()) {
        const std::string& text = texts_[nextText_];
        nextText_ = (nextText_ + 1) % texts_.size();
        return text + "\r";
    }
    // Of twelve equal chances, one gives an empty line, two a bare number and nine a score line.
    const int kind = pick(0, 11);
    if (kind == 0)
        return "\r";
    if (kind <= 2)
        return std::to_string(pick(0, 109)) + "\r";
    char line[40];
    std::snprintf(line, sizeof line, "ST%02d L%d %d.%d\r", pick(1, 40), pick(1, 8), pick(0, 10), pick(0, 9));
    return line;
}

} // namespace vandrel::tools::sim
