#pragma once
// The translation table of the main window: text lookup by key, the active
// language and applying it to the window, and replacing the table from a
// translation file.

#include "i18n/component_registry.h"
#include "i18n/translation_file.h"
#include "i18n/translation_table.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vandrel::i18n {

struct LoadResult {
    enum class Status {
        Loaded,         // the file's set for the main window replaced the table
        NoSetForWindow, // the file is sound but holds no set for the main window; nothing changed
        Failed,         // the file could not be read or is damaged; nothing changed
    };
    Status status = Status::Failed;
    // When Failed: why (unusableTranslationFileMessage words it for the user).
    TranslationFileError error;

    bool failed() const { return status == Status::Failed; }
};

class TranslationStore {
public:
    // The built-in table with its 17 languages; language 1 active, nothing
    // applied yet, file name the bare "Vandrel.sib" (never looked for).
    TranslationStore();

    // The strings-section text of key (letter case ignored) in the active
    // language, else in language 1. When the loaded table has neither, the
    // built-in text of the same language (found by its name), else the
    // built-in English one; the empty text only for a key the program does
    // not know.
    QString GetTextOrDefault(const QString& key) const;

    int ActiveLanguage() const { return active_; }
    // Makes language n active and applies its column to the window: captions
    // (an empty cell keeps the current text), item lists and other strings.
    // Does nothing at all when n is already active or outside 1..NumOfLanguages.
    void SetActiveLanguage(int n, ComponentRegistry& window);

    QString FileName() const { return fileName_; }
    // Only records the name; nothing is read.
    void SetFileName(const QString& fileName) { fileName_ = fileName; }

    // Reads the translation file at path. When it holds a set for "TfrmMain",
    // that set replaces the whole table and the language names, and the
    // active language's column of the new table is applied to the window at
    // once, as SetActiveLanguage applies a column (the active language itself
    // does not change). A file without such a set, or one that cannot be read
    // or is damaged, changes nothing.
    LoadResult LoadAllFromFile(const QString& path, ComponentRegistry& window);

    int NumOfLanguages() const { return int(langNames_.size()); }
    QStringList LangNames() const { return langNames_; }

    // The table in use: a loaded file's, else the built-in one, which is
    // parsed here on the first call.
    const TranslationTable& table() const;

private:
    void setTable(TranslationTable table, QStringList langNames);
    // Applies column language of the table: captions (an empty cell keeps
    // the current text), item lists and other strings.
    void apply(int language, ComponentRegistry& window) const;
    // The built-in column of the loaded table's language n: the one of the
    // same name, 0 when the built-in table has no such language.
    int builtinColumn(int n) const;

    // Nothing until a file is loaded or the whole table is wanted (another
    // language applied): a text looked up before then comes from the
    // built-in row alone, so the start in the first language parses no table.
    // The built-in texts a loaded file lacks are looked up the same way.
    mutable std::optional<TranslationTable> table_;
    QStringList langNames_;
    int active_ = 1;
    QString fileName_;
};

} // namespace vandrel::i18n
