/*
 * Turns successive packets into record text, escaping what may be shown and putting a count in
 * place of key values.
 */
#include "air_text.h"

#include "command_line.h"

#include <cctype>

namespace vandrel::tools::sim {

std::string AirText::take(std::string_view bytes)
{
    std::string text;
    std::size_t hidden = 0;
    bool allHex = true;
    const auto endHidden = [&] {
        if (hidden > 0)
            text += hiddenValueMarker(hidden, allHex);
        hidden = 0;
        allHex = true;
    };
    for (char c : bytes) {
        if (c == '\r') {
            endHidden();
            hiding_ = false;
            lastFour_.clear();
            text += escapedBytes(std::string_view(&c, 1));
        } else if (hiding_) {
            if (c != ' ') {
                ++hidden;
                allHex = allHex && std::isxdigit(static_cast<unsigned char>(c));
            }
        } else {
            text += escapedBytes(std::string_view(&c, 1));
            if (c != ' ') {
                lastFour_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                // The window slides, so "+++ATKY" starts the hiding as well.
                if (lastFour_.size() > 4)
                    lastFour_.erase(0, 1);
                hiding_ = lastFour_ == "ATKY";
            }
        }
    }
    // A packet that ends inside a value gets its marker here; hiding_ stays set, so the next
    // packet counts its own share afresh.
    endHidden();
    return text;
}

} // namespace vandrel::tools::sim
