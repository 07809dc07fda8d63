#pragma once
// The seventeen languages of the window: their numbers and internal names.

#include <QStringList>

namespace vandrel::i18n {

// Languages are numbered from 1; the number is the table column, the menu
// item's Tag and the value kept in the settings file.
inline constexpr int kLanguageCount = 17;
inline constexpr int kEnglish = 1;

// "English", "Dutch", ... "Ukrainian": the column names, never shown.
QStringList builtinLanguageNames();

} // namespace vandrel::i18n
