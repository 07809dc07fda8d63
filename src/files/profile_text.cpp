#include "files/profile_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vandrel::files {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
}

// The name as the profile functions compare it: without surrounding blanks.
QString trimmedName(const QString& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isBlank(name[begin]))
        ++begin;
    while (end > begin && isBlank(name[end - 1]))
        --end;
    return name.mid(begin, end - begin);
}

// A name or value as it stands in the file. A U+FEFF at its start is part of
// it: QString::fromUtf8 would drop it as if it began a file, and a name
// written with it would never be found again.
QString decoded(const QByteArray& text, qsizetype begin, qsizetype size)
{
    // Plain ASCII, as nearly every name is, needs no decoder.
    const QByteArrayView bytes(text.constData() + begin, size);
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text.constData() + begin, size));
}

bool sameName(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

struct Line {
    enum Kind { Blank, Section, Key };
    Kind kind = Blank;
    qsizetype end = 0;         // end of the line's text, where its line break starts
    qsizetype next = 0;        // start of the next line
    qsizetype textEnd = 0;     // end of the text without trailing blanks
    qsizetype valueBegin = -1; // key with '=': its value's first byte, else -1
    QString name;              // section or key name
};

std::vector<Line> parseLines(const QByteArray& text)
{
    std::vector<Line> lines;
    lines.reserve(size_t(std::count(text.begin(), text.end(), '\n') + std::count(text.begin(), text.end(), '\r') + 1));
    const qsizetype size = text.size();
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < size) {
        Line line;
        qsizetype end = pos;
        while (end < size && text[end] != '\r' && text[end] != '\n')
            ++end;
        line.end = end;
        line.next = end == size ? end : end + ((text[end] == '\r' && end + 1 < size && text[end + 1] == '\n') ? 2 : 1);

        qsizetype begin = pos;
        while (begin < end && isBlank(text[begin]))
            ++begin;
        while (end > begin && isBlank(text[end - 1]))
            --end;
        line.textEnd = end;
        pos = line.next;

        if (begin == end) {
            lines.push_back(std::move(line));
            continue;
        }
        // Searches stay inside the line: a search that ran on through the
        // rest of the text would make a file of many such lines take time
        // growing with the square of its size.
        const QByteArrayView lineText(text.constData() + begin, end - begin);
        if (text[begin] == '[') {
            const qsizetype found = lineText.lastIndexOf(']');
            const qsizetype close = found < 0 ? -1 : begin + found;
            if (close > begin) {
                line.kind = Line::Section;
                line.name = decoded(text, begin + 1, close - begin - 1);
                lines.push_back(std::move(line));
                continue;
            }
        }
        line.kind = Line::Key;
        const qsizetype found = lineText.indexOf('=');
        const qsizetype equals = found < 0 ? -1 : begin + found;
        qsizetype nameEnd = end;
        if (equals >= 0) {
            nameEnd = equals;
            while (nameEnd > begin && isBlank(text[nameEnd - 1]))
                --nameEnd;
            line.valueBegin = equals + 1;
            while (line.valueBegin < end && isBlank(text[line.valueBegin]))
                ++line.valueBegin;
        }
        line.name = decoded(text, begin, nameEnd - begin);
        lines.push_back(std::move(line));
    }
    return lines;
}

struct Location {
    int sectionLast = -1; // last non-blank line of the section (its header at least), -1 when absent
    int key = -1;         // the key's line, -1 when absent
};

Location locate(const std::vector<Line>& lines, const QString& section, const QString& key)
{
    const QString sectionName = trimmedName(section);
    const QString keyName = trimmedName(key);
    Location found;
    for (int i = 0; i < int(lines.size()); ++i) {
        const Line& line = lines[size_t(i)];
        if (line.kind == Line::Section) {
            if (found.sectionLast >= 0)
                break; // only the first section of the name counts
            if (sameName(line.name, sectionName))
                found.sectionLast = i;
        } else if (line.kind == Line::Key && found.sectionLast >= 0) {
            found.sectionLast = i;
            if (found.key < 0 && sameName(line.name, keyName))
                found.key = i;
        }
    }
    return found;
}

// UTF-8 for any code up to U+10FFFF, a surrogate's code included.
void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The code of the UTF-8 sequence at `pos` (a surrogate's three bytes
// included), moving `pos` past it; a byte that begins no whole sequence
// gives U+FFFD and moves on by one.
char32_t nextCode(const QByteArray& text, qsizetype& pos)
{
    const auto lead = uchar(text[pos]);
    int length = 1;
    char32_t code = lead;
    if (lead >= 0xF0 && lead < 0xF5) {
        length = 4;
        code = lead & 0x07;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xC0 && lead < 0xE0) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0x80) {
        ++pos;
        return 0xFFFD;
    }
    if (pos + length > text.size()) {
        ++pos;
        return 0xFFFD;
    }
    for (int i = 1; i < length; ++i) {
        const auto next = uchar(text[pos + i]);
        if ((next & 0xC0) != 0x80) {
            ++pos;
            return 0xFFFD;
        }
        code = code << 6 | (next & 0x3F);
    }
    if (code > 0x10FFFF) {
        ++pos;
        return 0xFFFD;
    }
    pos += length;
    return code;
}

void appendUtf16(QByteArray& out, char16_t unit, bool bigEndian)
{
    const char high = char(unit >> 8);
    const char low = char(unit & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
}

constexpr QByteArrayView kUtf16LittleEndianMark("\xFF\xFE", 2);
constexpr QByteArrayView kUtf16BigEndianMark("\xFE\xFF", 2);

} // namespace

std::optional<QString> profileValue(const QByteArray& text, const QString& section, const QString& key)
{
    const std::vector<Line> lines = parseLines(text);
    const Location at = locate(lines, section, key);
    if (at.key < 0)
        return std::nullopt;
    const Line& line = lines[size_t(at.key)];
    if (line.valueBegin < 0)
        return std::nullopt;
    return decoded(text, line.valueBegin, line.textEnd - line.valueBegin);
}

std::optional<QByteArray> withProfileValue(const QByteArray& text, const QString& section, const QString& key,
                                           const QString& value)
{
    const std::vector<Line> lines = parseLines(text);
    const Location at = locate(lines, section, key);
    const QByteArray valueBytes = value.toUtf8();
    QByteArray result = text;

    if (at.key >= 0) {
        const Line& line = lines[size_t(at.key)];
        if (line.valueBegin >= 0) {
            if (text.mid(line.valueBegin, line.textEnd - line.valueBegin) == valueBytes)
                return std::nullopt;
            // The trailing blanks go with the old value; the line break stays.
            result.replace(line.valueBegin, line.end - line.valueBegin, valueBytes);
        } else {
            result.replace(line.textEnd, line.end - line.textEnd, '=' + valueBytes);
        }
        return result;
    }

    QByteArray added = trimmedName(key).toUtf8() + '=' + valueBytes + "\r\n";
    qsizetype insertAt = text.size();
    if (at.sectionLast >= 0) {
        insertAt = lines[size_t(at.sectionLast)].next;
    } else {
        added.prepend("[" + trimmedName(section).toUtf8() + "]\r\n");
    }
    // A line that ends the text without a line break gets one before the addition.
    const bool openLastLine = !lines.empty() && insertAt == text.size() && lines.back().end == text.size() &&
        lines.back().kind != Line::Blank;
    if (openLastLine)
        added.prepend("\r\n");
    result.insert(insertAt, added);
    return result;
}

void checkProfileEntry(const QString& section, const QString& key, const QString& value)
{
    const auto hasLineBreak = [](const QString& s) { return s.contains(u'\r') || s.contains(u'\n'); };
    const QString sectionName = trimmedName(section);
    const QString keyName = trimmedName(key);
    if (sectionName.isEmpty() || hasLineBreak(sectionName))
        throw std::invalid_argument("settings section name must be one non-empty line");
    // A line that starts with '[' and holds a ']' anywhere, the value included,
    // reads as a section header.
    if (keyName.isEmpty() || hasLineBreak(keyName) || keyName.contains(u'=') ||
        (keyName.startsWith(u'[') && (keyName.contains(u']') || value.contains(u']'))))
        throw std::invalid_argument("settings key name must be one non-empty line without '=' that is no section");
    if (hasLineBreak(value))
        throw std::invalid_argument("settings value must be one line");
}

ProfileFileText profileFileText(const QByteArray& content)
{
    ProfileFileText file;
    if (content.startsWith(kUtf16LittleEndianMark))
        file.encoding = ProfileEncoding::Utf16LittleEndian;
    else if (content.startsWith(kUtf16BigEndianMark))
        file.encoding = ProfileEncoding::Utf16BigEndian;
    else {
        file.text = content;
        return file;
    }
    const bool bigEndian = file.encoding == ProfileEncoding::Utf16BigEndian;
    const qsizetype end = content.size() - (content.size() % 2);
    file.tail = content.mid(end);
    file.text.reserve(end / 2 * 3 / 2);
    const auto unitAt = [&](qsizetype i) {
        const auto first = uchar(content[i]);
        const auto second = uchar(content[i + 1]);
        return char16_t(bigEndian ? first << 8 | second : second << 8 | first);
    };
    for (qsizetype i = 2; i < end; i += 2) {
        const char16_t unit = unitAt(i);
        if (QChar::isHighSurrogate(unit) && i + 2 < end && QChar::isLowSurrogate(unitAt(i + 2))) {
            appendUtf8(file.text, QChar::surrogateToUcs4(unit, unitAt(i + 2)));
            i += 2;
        } else {
            appendUtf8(file.text, unit);
        }
    }
    return file;
}

QByteArray profileFileContent(const ProfileFileText& file)
{
    if (file.encoding == ProfileEncoding::Utf8)
        return file.text + file.tail;
    const bool bigEndian = file.encoding == ProfileEncoding::Utf16BigEndian;
    QByteArray content = (bigEndian ? kUtf16BigEndianMark : kUtf16LittleEndianMark).toByteArray();
    content.reserve(2 + file.text.size() * 2 + file.tail.size());
    for (qsizetype pos = 0; pos < file.text.size();) {
        const char32_t code = nextCode(file.text, pos);
        if (QChar::requiresSurrogates(code)) {
            appendUtf16(content, QChar::highSurrogate(code), bigEndian);
            appendUtf16(content, QChar::lowSurrogate(code), bigEndian);
        } else {
            appendUtf16(content, char16_t(code), bigEndian);
        }
    }
    return content + file.tail;
}

} // namespace vandrel::files
