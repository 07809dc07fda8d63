/*
 * Copies a line from left to right, passing other characters through and taking each run of
 * hexadecimal digits as a whole. A run is either copied or replaced entirely, so no part of a
 * hidden one remains.
 */
#include "link/key_redaction.h"

namespace vandrel::link {

namespace {

constexpr qsizetype kSharedDigits = 6;

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool sharesDigitsWith(const QString& run, const QString& key)
{
    if (key.isEmpty())
        return false;
    // A window of six digits slides over the run: eight digits give three windows, at 0, 1 and 2.
    // A run shorter than six gives none and never matches.
    for (qsizetype i = 0; i + kSharedDigits <= run.size(); ++i)
        if (key.contains(QStringView(run).mid(i, kSharedDigits), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

QString withoutKeyDigits(const QString& line, const QString& keyInUse)
{
    QString out;
    out.reserve(line.size());
    qsizetype i = 0;
    while (i < line.size()) {
        if (!isHex(line.at(i))) {
            out += line.at(i++);
            continue;
        }
        qsizetype end = i;
        while (end < line.size() && isHex(line.at(end)))
            ++end;
        const QString run = line.mid(i, end - i);
        // The run follows "KY" (and perhaps spaces), or is a piece of the key.
        qsizetype before = out.size();
        // Looks back in the output, where K and Y stand unchanged because neither is a hexadecimal
        // digit.
        while (before > 0 && out.at(before - 1) == u' ')
            --before;
        const bool afterKy = before >= 2 &&
            QStringView(out).mid(before - 2, 2).compare(u"KY", Qt::CaseInsensitive) == 0;
        if (afterKy || sharesDigitsWith(run, keyInUse))
            out += QLatin1String(kHiddenKey);
        else
            out += run;
        i = end;
    }
    return out;
}

} // namespace vandrel::link
