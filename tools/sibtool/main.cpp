// vandrel-sibtool: writes the program's built-in translation table as a
// translation file, the starting point of a translator (the window's caption
// row left empty, so that the file used as it comes keeps the versioned title).

#include "i18n/translation_file.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fputs("usage: vandrel-sibtool [--force] <file>\n"
               "Writes the built-in translation table to <file> in the layout of Vandrel.sib,\n"
               "the window's caption row empty so that the title keeps the program's version.\n"
               "An existing file is kept unless --force is given.\n",
               stderr);
    return 2;
}

int failure(const QString& message)
{
    std::fprintf(stderr, "vandrel-sibtool: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() != 1 || args.first().startsWith(u'-'))
        return usage();
    const QString path = args.first();

    // A translator's work must not be overwritten by accident.
    if (QFileInfo::exists(path) && !force)
        return failure(QStringLiteral("%1 exists; give --force to replace it").arg(path));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    file.write(vandrel::i18n::formatTranslationFile({vandrel::i18n::translatorsStartingSet()}));
    if (!file.commit())
        return failure(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return 0;
}
