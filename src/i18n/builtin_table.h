#pragma once
// The translation table built into the program, as text in the table layout.

#include "i18n/translation_table.h"

#include <QString>
#include <QStringView>

#include <optional>

namespace vandrel::i18n {

// The whole built-in table: eleven section headers and their rows, the cells
// of languages 1 to 17 each closed by U+0001, CR LF after every line. It is
// read by the same parser as a translation file. The string views static
// data: nothing is allocated or converted.
QString builtinTableText();

// That text parsed, with its 17 language columns.
TranslationTable builtinTable();

// The first row of the section whose key is key (letter case ignored), as
// builtinTable() holds it, or nullopt. Only that row is split into cells: a
// lookup at start-up need not parse the whole table.
std::optional<TranslationRow> builtinRow(Section section, QStringView key);

} // namespace vandrel::i18n
