#include "link/visible_text.h"

#include <array>

namespace vandrel::link {

namespace {

// The ASCII names of the characters 0 to 31, as a serial terminal shows them.
constexpr std::array<const char*, 32> kControlNames = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US",
};

// Shown as nothing, as a box, or acting on the text around it.
bool needsEscape(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:       // C0, DEL and C1
    case QChar::Other_Format:        // bidirectional marks, zero-width characters, byte-order mark
    case QChar::Separator_Line:      // U+2028, a line break to the text layout
    case QChar::Separator_Paragraph: // U+2029
    case QChar::Other_Surrogate:     // half of a pair, no character
        return true;
    default: return false;
    }
}

QString escapeOf(char32_t code)
{
    if (code < kControlNames.size())
        return QLatin1Char('<') + QLatin1String(kControlNames[code]) + QLatin1Char('>');
    if (code == 0x7F)
        return QStringLiteral("<DEL>");
    return QStringLiteral("<U+%1>").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString visibleText(const QString& line)
{
    qsizetype end = line.size();
    if (end > 0 && line.at(end - 1) == u'\r')
        --end;
    QString shown;
    shown.reserve(end);
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = line.at(i);
        char32_t code = c.unicode();
        qsizetype units = 1;
        if (c.isHighSurrogate() && i + 1 < end && line.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, line.at(i + 1));
            units = 2;
        }
        if (c == u'\r' && i + 1 < end && line.at(i + 1) == u'\n') {
            shown += QStringLiteral("\r\n");
            ++i;
        } else if (needsEscape(code)) {
            shown += escapeOf(code);
        } else {
            shown += QStringView(line).sliced(i, units);
        }
        i += units - 1;
    }
    return shown;
}

} // namespace vandrel::link
