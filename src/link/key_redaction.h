#pragma once
// Keeps the network key's digits out of every line the program shows or
// saves, whatever a device sends back.

#include <QString>

namespace vandrel::link {

// What stands in a line for hidden key digits.
inline constexpr const char* kHiddenKey = "<key hidden>";

// `line` with the hexadecimal digits after a "KY" hidden (an echoed key
// command, in any letter case, spaces allowed), and, while `keyInUse` is not
// empty, every run of hexadecimal digits that shares six or more digits in a
// row with it (an echo that lost its start).
QString withoutKeyDigits(const QString& line, const QString& keyInUse = {});

} // namespace vandrel::link
