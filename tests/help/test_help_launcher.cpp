// Starting the help program: one new process per call, nothing passed, and a
// message in the user's language that says why when it cannot be started.

#include "help/help_launcher.h"
#include "i18n/translation_store.h"

#include "../i18n/fake_window.h"

#include <QtTest>

#ifndef Q_OS_WIN
#include <cerrno>
#include <sys/wait.h>
#endif

using namespace vandrel::help;
using vandrel::i18n::TranslationStore;
using vandrel::i18n::testing::FakeWindow;

// Starts small scripts and files that cannot run through launchHelp(), checks the status that
// comes back, and then checks the sentence launchFailureMessage() makes of such a result. Starting
// real programs is tested only outside Windows, since it needs shell scripts and execute
// permissions. The message tests start nothing: they fill in a LaunchResult by hand and read the
// texts from a TranslationStore set to the wanted language.
class TestHelpLauncher : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and not emptied between them, so each test uses names of its own;
    // "VandrelFR_Help" must stay uncreated for missingProgram().
    QTemporaryDir dir_;

    // A file not there yet gives an empty list, so a test can poll the log before the first run
    // has written it. The newline at the end adds no entry: "0\n0\n" gives two lines.
    static QStringList linesOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Ends the whole run with qFatal on failure, because QVERIFY returns without a value and
    // cannot stand in a function that returns one.
    QString writeFile(const QString& name, const QByteArray& content, QFileDevice::Permissions permissions)
    {
        const QString path = dir_.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        // Closing writes out the buffered content, and Linux refuses to run a file that is still
        // open for writing.
        file.close();
        file.setPermissions(permissions);
        return path;
    }

    // The message as the window shows it, in the given language.
    static QString messageIn(int language, const LaunchResult& result)
    {
        // A new store for each call, so no language carries over from the message before.
        TranslationStore store;
        FakeWindow window;
        store.SetActiveLanguage(language, window);
        return launchFailureMessage(result,
                                    [&](const char* key) { return store.GetTextOrDefault(QLatin1String(key)); });
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

#ifndef Q_OS_WIN
    void everyCallStartsAnotherInstance()
    {
        // The help program writes how many arguments it got, one line per run.
        const QString log = dir_.filePath(QStringLiteral("runs.txt"));
        // The folder name holds a space and a letter outside ASCII, so a path split at spaces or
        // wrongly encoded would not start. The script appends, so a second run adds a line and
        // does not replace the first.
        const QString helpFile = writeFile(QStringLiteral("Hjälp mappe/Vandrel_Help"),
                                           QStringLiteral("#!/bin/sh\necho \"$#\" >> '%1'\n").arg(log).toUtf8(),
                                           QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        const LaunchResult first = launchHelp(helpFile);
        QCOMPARE(first.status, LaunchResult::Status::Started);
        QCOMPARE(first.helpFile, helpFile);
        QVERIFY(launchHelp(helpFile).started());
        // The scripts run on their own after launchHelp() returns, hence the wait. Both write "0",
        // so it does not matter which finishes first.
        QTRY_COMPARE_WITH_TIMEOUT(linesOf(log), QStringList({"0", "0"}), 10000);
        // Nothing is left to wait for: the help programs are no children of
        // this process, and no finished child stays behind.
        errno = 0;
        // A child still running would give 0 and a finished one its process id; only a process
        // without children gets -1 with ECHILD.
        QCOMPARE(::waitpid(-1, nullptr, WNOHANG), pid_t(-1));
        QCOMPARE(errno, ECHILD);
    }

    // clang-format off
    void programThatCannotRunIsNotExecutable_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("permissions");
        const int readWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The script itself is valid, so the missing permission alone stops it. This counts as
        // NotExecutable, not as Denied.
        QTest::newRow("no execute permission") << QByteArray("#!/bin/sh\nexit 0\n") << readWrite;
        // The literal is split after \x7f because the E of "ELF" is a hexadecimal digit and would
        // be read as part of the escape.
        QTest::newRow("of no format the system runs")
            << QByteArray("\x7f" "ELF but nothing of a program\n") << (readWrite | QFileDevice::ExeOwner);
    }
    // clang-format on

    void programThatCannotRunIsNotExecutable()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, permissions);
        // The row's name goes into the file name, so each row has its own file, such as
        // "Vandrel_Help_no_execute_permission".
        const QString helpFile = writeFile(
            QStringLiteral("Vandrel_Help_%1").arg(QTest::currentDataTag()).replace(u' ', u'_'), content,
            QFileDevice::Permissions(permissions));
        const LaunchResult result = launchHelp(helpFile);
        QCOMPARE(result.status, LaunchResult::Status::NotExecutable);
        QCOMPARE(result.helpFile, helpFile);
    }
#endif

    // Something does exist at the path, so the answer must not be Missing. This holds on Windows
    // too, so the test stands outside the platform check.
    void folderIsNotExecutable()
    {
        const QString folder = dir_.filePath(QStringLiteral("VandrelDE_Help"));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(launchHelp(folder).status, LaunchResult::Status::NotExecutable);
    }

    void missingProgram()
    {
        const QString helpFile = dir_.filePath(QStringLiteral("VandrelFR_Help"));
        const LaunchResult result = launchHelp(helpFile);
        QCOMPARE(result.status, LaunchResult::Status::Missing);
        QVERIFY(!result.started());
        QCOMPARE(result.helpFile, helpFile);
        // An empty path is answered like a program that is not there.
        QCOMPARE(launchHelp(QString()).status, LaunchResult::Status::Missing);
    }

    // Each reason, told in English and in German, names the program once;
    // the German message holds no word of the English one.
    // clang-format off
    void messageSaysWhyInTheUsersLanguage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("systemReason");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("german");
        QTest::newRow("missing") << int(LaunchResult::Status::Missing) << QString()
                                 << "The help program %1 was not found." << "Das Hilfeprogramm %1 wurde nicht gefunden.";
        QTest::newRow("not executable")
            << int(LaunchResult::Status::NotExecutable) << QString()
            << "The help program %1 could not be started (not an executable program)."
            << "Das Hilfeprogramm %1 konnte nicht gestartet werden (kein ausführbares Programm).";
        QTest::newRow("denied") << int(LaunchResult::Status::Denied) << QString()
                                << "The help program %1 could not be started (permission denied)."
                                << "Das Hilfeprogramm %1 konnte nicht gestartet werden (Zugriff verweigert).";
        // The system's words come as the system gave them, on one line.
        QTest::newRow("system's reason")
            << int(LaunchResult::Status::NotStarted) << "Die Ressource ist zur Zeit\nnicht verfügbar"
            << "The help program %1 could not be started (Die Ressource ist zur Zeit nicht verfügbar)."
            << "Das Hilfeprogramm %1 konnte nicht gestartet werden (Die Ressource ist zur Zeit nicht verfügbar).";
    }
    // clang-format on

    void messageSaysWhyInTheUsersLanguage()
    {
        QFETCH(int, status);
        QFETCH(QString, systemReason);
        QFETCH(QString, english);
        QFETCH(QString, german);
        LaunchResult result;
        // Set by hand, so reasons that are hard to bring about, such as Denied, are tested on
        // every platform.
        result.status = LaunchResult::Status(status);
        // A path holding what QString::arg would fill in stays as it is.
        result.helpFile = dir_.filePath(QStringLiteral("%2 Hilfe/Vandrel_Help"));
        result.systemReason = systemReason;
        // The message shows the path with the platform's separators, which are backslashes on
        // Windows.
        const QString shown = QDir::toNativeSeparators(result.helpFile);
        // Language 1 is English and 4 is German. Here replace() puts the path in as plain text, so
        // its "%2" survives in the expected sentence as well.
        QCOMPARE(messageIn(1, result), QString(english).replace(QStringLiteral("%1"), shown));
        QCOMPARE(messageIn(4, result), QString(german).replace(QStringLiteral("%1"), shown));
        for (int language = 2; language <= 17; ++language) {
            const QString message = messageIn(language, result);
            QCOMPARE(message.count(shown), 1);
            // NotStarted carries the system's own words, which are not translated, so the search
            // for English words leaves it out.
            if (status != int(LaunchResult::Status::NotStarted)) {
                // ("program" is a word of Croatian, Polish and the Scandinavian
                // languages too, "executable" one of Catalan.)
                for (const char* word : {"help", "could", "started", "permission", "denied", "found", "not"}) {
                    // With Unicode properties a letter such as "ă" belongs to the word; without
                    // them "not" would be found inside "notă". The "Help" in the path does not
                    // match, as case counts and the underscore before it is a word character.
                    QVERIFY2(!message.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word)),
                                                                  QRegularExpression::UseUnicodePropertiesOption)),
                             qPrintable(QStringLiteral("%1 in language %2: %3").arg(word).arg(language).arg(message)));
                }
            }
        }
        // Path and system reason stay filled in, so the status alone must make the message empty.
        LaunchResult started = result;
        started.status = LaunchResult::Status::Started;
        QCOMPARE(messageIn(1, started), QString());
    }
};

QTEST_GUILESS_MAIN(TestHelpLauncher)
#include "test_help_launcher.moc"
