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

// A byte that was no UTF-8 stands for itself as a lone low surrogate, as
// Python's "surrogateescape" has it: no character can be taken for it.
constexpr char32_t kRawByteBase = 0xDC00;

QString escapeOf(char32_t code)
{
    if (code >= kRawByteBase + 0x80 && code <= kRawByteBase + 0xFF)
        return QStringLiteral("<x") + QString::number(uint(code - kRawByteBase), 16).toUpper() + QLatin1Char('>');
    if (code < kControlNames.size())
        return QLatin1Char('<') + QLatin1String(kControlNames[code]) + QLatin1Char('>');
    if (code == 0x7F)
        return QStringLiteral("<DEL>");
    return QStringLiteral("<U+%1>").arg(uint(code), 4, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString deviceText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const auto b = uchar(bytes[i]);
        const int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        bool valid = length > 0 && i + length <= bytes.size();
        for (int k = 1; valid && k < length; ++k)
            valid = (uchar(bytes[i + k]) & 0xC0) == 0x80;
        QString decoded;
        if (valid && length > 1) {
            // Qt's decoder refuses overlong forms, surrogates and values past
            // U+10FFFF with the replacement character, which is valid itself.
            decoded = QString::fromUtf8(bytes.constData() + i, length);
            valid = !decoded.contains(QChar::ReplacementCharacter) || bytes.mid(i, length) == "\xEF\xBF\xBD";
        }
        if (!valid) {
            text += QChar(char16_t(kRawByteBase + b));
            ++i;
        } else {
            text += length == 1 ? QString(QChar(b)) : decoded;
            i += length;
        }
    }
    return text;
}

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
