#pragma once
// The translation table built into the program, as text in the table layout.

#include "i18n/translation_table.h"

#include <QString>

namespace vandrel::i18n {

// The whole built-in table: eleven section headers and their rows, the cells
// of languages 1 to 17 each closed by U+0001, CR LF after every line. It is
// read by the same parser as a translation file. The string views static
// data: nothing is allocated or converted.
QString builtinTableText();

// That text parsed, with its 17 language columns.
TranslationTable builtinTable();

} // namespace vandrel::i18n
