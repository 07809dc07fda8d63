#pragma once
// A string list as one line of comma text, the form in which the table holds
// the items of a list.

#include <QString>
#include <QStringList>

namespace vandrel::i18n {

// Items separated by commas. An item that is empty or holds a space, a
// control character, a comma or a double quote is enclosed in double quotes,
// with each double quote inside doubled: ["10 dBm", "12 dBm"] becomes
// "\"10 dBm\",\"12 dBm\"" and ["9600", "19200"] becomes "9600,19200".
QString toCommaText(const QStringList& items);

// The reverse. An item that starts with a double quote runs to the matching
// closing quote ("" inside stands for one quote); text between that quote and
// the next comma is kept with it. An unquoted item runs to the next comma and
// is taken as it stands, spaces included. The empty text is the empty list.
QStringList fromCommaText(const QString& text);

} // namespace vandrel::i18n
