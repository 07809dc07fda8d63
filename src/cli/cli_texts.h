#pragma once
// The command line's messages come from the window's translation table, in
// the language the user chose in the window (Vandrel.ini), else in the
// language of the system, with the user's own Vandrel.sib where there is one.

#include "i18n/translation_store.h"

#include <QString>

namespace vandrel::cli {

class CliTexts {
public:
    // `dataFolder` ends in the path delimiter; empty: the built-in table in
    // the system's language.
    explicit CliTexts(const QString& dataFolder);

    QString text(const char* key) const;
    // Why the settings file or the translation file could not be used, in
    // the user's language; empty when both were fine (or absent).
    const QString& warning() const { return warning_; }

private:
    i18n::TranslationStore store_;
    QString warning_;
};

} // namespace vandrel::cli
