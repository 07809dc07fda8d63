/*
 * Turns a language number into the path of a help program and falls back to the default one when
 * that program is not on disk. Both public choosers go through chooseHelpFile and differ only in
 * the Variant, which changes the codes of two languages.
 */
#include "help/help_choice.h"

#include <QFileInfo>

#include <array>

namespace vandrel::help {

namespace {

constexpr int kRussian = 11;
constexpr int kUkrainian = 17;

enum class Variant { Startup, Menu };

// The code in the program name of languages 2 to 17.
QString languageCode(int n, Variant variant)
{
    // Indexed by n - 2: 2 gives "NL", 11 gives "RU", 17 gives "Ua". There is no bounds check here,
    // so chooseHelpFile must turn away other numbers first.
    static const std::array<const char*, 16> codes = {
        "NL", "FR", "DE", "ES", "IT", "HR", "TR", "DK", "SE", "RU", "PL", "ZH", "NO", "CA", "HU", "Ua",
    };
    if (variant == Variant::Menu && n == 10)
        return QStringLiteral("SV");
    if (variant == Variant::Menu && n == kUkrainian)
        return QStringLiteral("UA");
    return QString::fromLatin1(codes[std::size_t(n - 2)]);
}

QString languageHelpFile(const QString& exeFolder, int n, Variant variant)
{
    return exeFolder + QStringLiteral("Vandrel") + languageCode(n, variant) + QStringLiteral("_Help") +
        helpProgramSuffix();
}

// Tested at the moment of the choice: a program added or removed later is
// noticed at the next choice.
bool present(const QString& path)
{
    return QFileInfo(path).isFile();
}

QString chooseHelpFile(const QString& exeFolder, int n, Variant variant)
{
    if (n < 2 || n > kUkrainian)
        return defaultHelpFile(exeFolder);
    QString candidate = languageHelpFile(exeFolder, n, variant);
    if (present(candidate))
        return candidate;
    if (n == kUkrainian) {
        // Language 11 has the code "RU" in either variant, so both choosers fall back to the same
        // Russian program.
        QString russian = languageHelpFile(exeFolder, kRussian, variant);
        if (present(russian))
            return russian;
    }
    // Returned without a presence test, so the path may name a file that does not exist;
    // launchHelp checks for that before starting it.
    return defaultHelpFile(exeFolder);
}

} // namespace

QString helpProgramSuffix()
{
#ifdef Q_OS_WIN
    return QStringLiteral(".exe");
#else
    return QString();
#endif
}

QString defaultHelpFile(const QString& exeFolder)
{
    return exeFolder + QStringLiteral("Vandrel_Help") + helpProgramSuffix();
}

QString startupHelpFile(const QString& exeFolder, int n)
{
    return chooseHelpFile(exeFolder, n, Variant::Startup);
}

QString menuHelpFile(const QString& exeFolder, int n)
{
    return chooseHelpFile(exeFolder, n, Variant::Menu);
}

} // namespace vandrel::help
