// The program's files at their size limits: how long reading and parsing the largest hostile file of each kind
// takes (translation file, settings file, key file), so that a file that is one long line or many odd lines never
// freezes the start or a save.
//
//   vandrel-bench-files [runs]    (default 5; the median of the runs is the figure)

#include "figures.h"

#include "files/settings.h"
#include "i18n/translation_file.h"
#include "link/network_key.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace vandrel;

namespace {

QString put(const QTemporaryDir& dir, const QString& name, const QByteArray& content)
{
    QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(2);
    }
    return path;
}

// The median time of `runs` calls, in milliseconds.
double medianMs(int runs, const std::function<void()>& body)
{
    std::vector<double> times;
    body(); // once unmeasured, so that no case pays for the first touch of the memory
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return bench::median(times);
}

QByteArray filled(qint64 size, const QByteArray& head, const QByteArray& unit)
{
    QByteArray text = head;
    text.reserve(size);
    while (text.size() + unit.size() <= size)
        text += unit;
    return text;
}

// As many sets as fit, each with a class name of its own and no rows: the
// check that no class comes twice must not compare each set with all others.
QByteArray manySets(qint64 size, const QByteArray& head)
{
    const QByteArray body = "\r\n#languages\1E\1\r\n" + i18n::formatTable({}).toUtf8() + "#end\r\n";
    QByteArray text = head;
    for (int n = 0;; ++n) {
        const QByteArray set = "#set C" + QByteArray::number(n) + body;
        if (text.size() + set.size() > size)
            return text;
        text += set;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    const QByteArray signature = QByteArray(i18n::kTranslationFileSignature) + "\r\n";
    const double target = 250; // ms: "well under a second" at the start of the program

    // One line of 4 MiB: a "#set" name without end, and a row of one cell.
    struct Case {
        const char* name;
        QByteArray content;
    };
    const std::vector<Case> translations = {
        {"translation: #set line of 4 MiB", filled(i18n::kMaxTranslationFileSize, signature + "#set ", "W")},
        {"translation: row line of 4 MiB",
         filled(i18n::kMaxTranslationFileSize,
                signature + "#set TfrmMain\r\n#languages\1English\1\r\nstCaptions_Unicode\r\nKey\1", "x")},
        {"translation: 4 MiB of short sets", manySets(i18n::kMaxTranslationFileSize, signature)},
    };
    bool pass = true;
    for (const Case& c : translations) {
        const QString path = put(dir, QStringLiteral("Vandrel.sib"), c.content);
        i18n::TranslationFileError error;
        const double ms = medianMs(runs, [&] { i18n::readTranslationFile(path, &error); });
        bench::printFigure(c.name, ms, "ms", "< 250", ms < target);
        pass = pass && ms < target;
    }

    // The settings file at its limit, as many lines that make a search for
    // '=' or ']' run on: start-up reads it twice.
    const QString settingsPath = put(dir, QStringLiteral("Vandrel.ini"),
                                     filled(files::Settings::kMaxFileSize, "[General]\r\nLanguage=3\r\n", "[x\n"));
    const double settingsMs = medianMs(runs, [&] {
        const files::Settings settings(settingsPath);
        settings.readInteger(QStringLiteral("General"), QStringLiteral("Language"), 0);
        settings.readString(QStringLiteral("General"), QStringLiteral("Languages"), QString());
    });
    bench::printFigure("settings: 1 MiB of '[x' lines, 2 reads", settingsMs, "ms", "< 250", settingsMs < target);
    pass = pass && settingsMs < target;

    // The key file at its limit, as lines without '='; a save looks it up once.
    const QString keyPath = put(dir, QString::fromLatin1(link::kNetworkKeyFileName),
                                filled(link::kMaxNetworkKeyFileSize, "[NetworkKey]\r\n", "k\n"));
    const double keyMs = medianMs(runs, [&] { link::networkKeyForChannel(keyPath, QStringLiteral("D")); });
    bench::printFigure("key file: 64 KiB of short lines", keyMs, "ms", "< 250", keyMs < target);
    pass = pass && keyMs < target;
    return pass ? 0 : 1;
}
