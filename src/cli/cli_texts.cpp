/*
 * Loads the translation table once, in the constructor, and then answers lookups by key from the
 * store. The order matters: the file is loaded, the language is settled, and only then are the
 * warnings composed, since their texts come through the same lookup.
 */
#include "cli/cli_texts.h"

#include "files/settings.h"
#include "i18n/initialise_language.h"

#include <QFileInfo>

namespace vandrel::cli {

namespace {

// The command line has no window: no row of the table is applied to anything.
class NoWindow final : public i18n::ComponentRegistry {
public:
    i18n::TranslatableComponent* window() override { return nullptr; }
    i18n::TranslatableComponent* findComponent(const QString&) override { return nullptr; }
};

} // namespace

CliTexts::CliTexts(const QString& dataFolder)
{
    NoWindow none;
    int language = 0;
    const auto t = [this](const char* key) { return text(key); };
    if (!dataFolder.isEmpty()) {
        // Read the way the window reads them, and never written here.
        const files::Settings settings(dataFolder + QStringLiteral("Vandrel.ini"));
        language = settings.readInteger(QStringLiteral("General"), QStringLiteral("Language"), 0);
        const QString translationFile = dataFolder + QStringLiteral("Vandrel.sib");
        store_.SetFileName(translationFile);
        i18n::LoadResult loaded{i18n::LoadResult::Status::NoSetForWindow, {}};
        if (QFileInfo::exists(translationFile))
            loaded = store_.LoadAllFromFile(translationFile, none);
        // Checked after the load, against the languages the store then holds: with three, 1 to 3
        // are kept, while 0, the default for a missing entry, falls back to the initial language.
        if (language < 1 || language > store_.NumOfLanguages())
            language = i18n::initialLanguage();
        store_.SetActiveLanguage(language, none);
        warning_ = files::settingsReadRefusal(settings.readFile(), settings.filePath(), t);
        if (loaded.failed()) {
            const QString unusable = i18n::unusableTranslationFileMessage(loaded.error, translationFile, t);
            // With both files unusable the two messages stand on separate lines, the settings
            // file's first.
            warning_ += (warning_.isEmpty() ? QString() : QStringLiteral("\n")) + unusable;
        }
        return;
    }
    store_.SetActiveLanguage(i18n::initialLanguage(), none);
}

QString CliTexts::text(const char* key) const
{
    return store_.GetTextOrDefault(QString::fromLatin1(key));
}

} // namespace vandrel::cli
