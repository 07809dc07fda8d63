#pragma once
// The translation file "Vandrel.sib": UTF-8 text holding, per window class, a
// set of the table's sections together with its language names. The layout is
// described in TRANSLATION_FILE.md beside this header.

#include "i18n/translation_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel::i18n {

inline constexpr char kTranslationFileSignature[] = "Vandrel translation file 1";
inline constexpr char kTranslationFileName[] = "Vandrel.sib";
inline constexpr char kMainWindowClass[] = "TfrmMain";
// A translation of this window is a few tens of kilobytes; anything much
// larger is not a translation file and is refused before it is decoded.
inline constexpr qint64 kMaxTranslationFileSize = 4 * 1024 * 1024;

struct TranslationSet {
    QString windowClass;
    QStringList languageNames; // their number is the set's number of languages
    TranslationTable table;
};

// Parses the content of a translation file. Any fault anywhere makes the whole
// content unusable: returns nullopt and *error says where and why.
std::optional<QList<TranslationSet>> parseTranslationFile(const QByteArray& content, QString* error);

// Reads and parses the file at path; on failure *error is a sentence that
// names the file, fit to be shown to the user.
std::optional<QList<TranslationSet>> readTranslationFile(const QString& path, QString* error);

// The content of a translation file holding these sets.
QByteArray formatTranslationFile(const QList<TranslationSet>& sets);

// The built-in table as the one set of the main window, with the seventeen
// language names: the starting point of a translator.
TranslationSet builtinTranslationSet();

} // namespace vandrel::i18n
