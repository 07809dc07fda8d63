#include "app/profile_text.h"

#include <QStringDecoder>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace vandrel::app {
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
    const bool openLastLine = !lines.empty() && insertAt == text.size() && lines.back().end == text.size()
                              && lines.back().kind != Line::Blank;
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
    if (keyName.isEmpty() || hasLineBreak(keyName) || keyName.contains(u'=')
        || (keyName.startsWith(u'[') && (keyName.contains(u']') || value.contains(u']'))))
        throw std::invalid_argument("settings key name must be one non-empty line without '=' that is no section");
    if (hasLineBreak(value))
        throw std::invalid_argument("settings value must be one line");
}

} // namespace vandrel::app
