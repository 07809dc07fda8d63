/*
 * Writes a string list as one line and reads it back; a list written by toCommaText comes back
 * unchanged from fromCommaText. The reverse does not hold, since text such as "a"b is read as ab
 * and would be written without quotes.
 */
#include "i18n/comma_text.h"

namespace vandrel::i18n {

namespace {

bool needsQuotes(const QString& item)
{
    // A lone empty item must become a pair of quotes: written as nothing, it would read back as
    // the empty list.
    if (item.isEmpty())
        return true;
    for (QChar c : item) {
        if (c.unicode() <= u' ' || c == u',' || c == u'"')
            return true;
    }
    return false;
}

} // namespace

QString toCommaText(const QStringList& items)
{
    QString text;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += u',';
        const QString& item = items.at(i);
        if (needsQuotes(item))
            text += u'"' + QString(item).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            text += item;
    }
    return text;
}

QStringList fromCommaText(const QString& text)
{
    QStringList items;
    if (text.isEmpty())
        return items;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (true) {
        QString item;
        if (pos < size && text.at(pos) == u'"') {
            ++pos;
            while (pos < size) {
                if (text.at(pos) == u'"') {
                    if (pos + 1 < size && text.at(pos + 1) == u'"') {
                        item += u'"';
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    break;
                }
                item += text.at(pos++);
            }
        }
        // Takes an unquoted item, or whatever follows a closing quote.
        while (pos < size && text.at(pos) != u',')
            item += text.at(pos++);
        items.append(item);
        // Tested after the append, so "a," gives two items, the second one empty.
        if (pos >= size)
            break;
        ++pos; // the comma
    }
    return items;
}

} // namespace vandrel::i18n
