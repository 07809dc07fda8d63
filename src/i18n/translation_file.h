#pragma once
// The translation file "Vandrel.sib": UTF-8 text holding, per window class, a
// set of the table's sections together with its language names. The layout is
// described in TRANSLATION_FILE.md beside this header.

#include "i18n/translation_table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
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

// Why a translation file could not be used.
struct TranslationFileError {
    enum class Reason {
        Missing,    // not there (any more)
        NotRegular, // a folder, device, FIFO or socket, or a link to one or to nothing
        TooLarge,   // larger than kMaxTranslationFileSize; nothing of it was read
        Denied,     // the system refused to let the user read it
        Unreadable, // another error of the system; systemReason says which
        Damaged,    // read, but not a translation file of this layout; line says where
    };
    Reason reason = Reason::Damaged;
    int line = 0;         // Damaged: the line, counted from 1, where the fault was found
    QString systemReason; // Missing, Unreadable: the system's words for the error
    QString detail;       // Damaged: what is wrong there, in English, for translators' tools and tests
};

// Parses the content of a translation file. Any fault anywhere makes the whole
// content unusable: returns nullopt, *error says where and why, and *errorLine
// (when given) is the line of the fault, counted from 1.
std::optional<QList<TranslationSet>> parseTranslationFile(const QByteArray& content, QString* error,
                                                          int* errorLine = nullptr);

// Reads and parses the file at path; on failure *error says why.
std::optional<QList<TranslationSet>> readTranslationFile(const QString& path, TranslationFileError* error);

// The user's message, in the active language (`text` gives the text of a
// key), for a translation file at path that could not be used: one sentence
// that names the file once and gives the reason.
QString unusableTranslationFileMessage(const TranslationFileError& error, const QString& path,
                                       const std::function<QString(const char* key)>& text);

// The content of a translation file holding these sets.
QByteArray formatTranslationFile(const QList<TranslationSet>& sets);

// The built-in table as the one set of the main window, with the seventeen
// language names.
TranslationSet builtinTranslationSet();

// What vandrel-sibtool writes, the starting point of a translator: the
// built-in set with the window's caption row left empty in every language.
// A file's language-1 cells are all shown at start-up, so a "Vandrel" there
// would replace the title with its version; left empty, a file used as it
// comes keeps the versioned title, and a caption a translator writes there
// still replaces it.
TranslationSet translatorsStartingSet();

} // namespace vandrel::i18n
