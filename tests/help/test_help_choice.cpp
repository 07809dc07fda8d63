// Which help program goes with a language, at start-up and from the menu.

#include "help/help_choice.h"

#include <QtTest>

using namespace vandrel::help;

// Puts empty files named like help programs into a temporary folder, then compares the path chosen
// at start-up and the one chosen from the menu with the path expected. The choice depends on a
// language number and on what lies in the folder, so the contents of files never matter. All tests
// share that folder, and QtTest calls cleanup() after each test row, so every row starts with an
// empty one.
class TestHelpChoice : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString exeFolder_;

    // "DE" -> "<exe folder>VandrelDE_Help" + the platform's suffix.
    QString program(const QString& code) const
    {
        return exeFolder_ + QStringLiteral("Vandrel%1_Help").arg(code) + helpProgramSuffix();
    }

    void place(const QStringList& codes)
    {
        for (const QString& code : codes) {
            QFile file(program(code));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }

    // Whether the file system takes "Ua" and "UA" for one name, as Windows'
    // does: then the Ukrainian programs of start-up and menu are one file.
    bool namesIgnoreCase() const
    {
        // Leaves no trace: choice_data() calls this before the first row runs, and a leftover "Ua"
        // would count as present there.
        QFile probe(program(QStringLiteral("Ua")));
        if (!probe.open(QIODevice::WriteOnly))
            return false;
        probe.close();
        const bool same = QFileInfo::exists(program(QStringLiteral("UA")));
        probe.remove();
        return same;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The slash at the end is needed because program() joins folder and name without one.
        exeFolder_ = dir_.path() + u'/';
    }

    void cleanup()
    {
        QDir folder(exeFolder_);
        // Folders are listed too because one test makes a folder under a program's name.
        for (const QString& name : folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
            QVERIFY(QFileInfo(folder.filePath(name)).isDir() ? folder.rmdir(name) : folder.remove(name));
    }

    void suffix()
    {
#ifdef Q_OS_WIN
        QCOMPARE(helpProgramSuffix(), QStringLiteral(".exe"));
#else
        QCOMPARE(helpProgramSuffix(), QString());
#endif
        QCOMPARE(defaultHelpFile(exeFolder_), exeFolder_ + QStringLiteral("Vandrel_Help") + helpProgramSuffix());
    }

    // clang-format off
    void choice_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("atStartup"); // code of the chosen program, "" for the default
        QTest::addColumn<QString>("fromMenu");
        const QStringList all = {"NL", "FR", "DE", "ES", "IT", "HR", "TR", "DK", "SE", "SV",
                                 "RU", "PL", "ZH", "NO", "CA", "HU", "Ua", "UA"};

        QTest::newRow("Swedish, only SV") << QStringList{"SV"} << 10 << "" << "SV";
        QTest::newRow("Swedish, only SE") << QStringList{"SE"} << 10 << "SE" << "";
        QTest::newRow("Ukrainian, only Russian") << QStringList{"RU"} << 17 << "RU" << "RU";
        QTest::newRow("Ukrainian, neither") << QStringList{"DE"} << 17 << "" << "";
        // Where case does not tell names apart, one Ukrainian program serves both.
        const bool oneUkrainian = namesIgnoreCase();
        // Paths are compared as text, so even where one file serves both, the menu's path must be
        // spelled "UA" and the start-up path "Ua".
        QTest::newRow("Ukrainian at start-up") << QStringList{"Ua", "RU"} << 17 << "Ua" << (oneUkrainian ? "UA" : "RU");
        QTest::newRow("Ukrainian from the menu") << QStringList{"UA", "RU"} << 17 << (oneUkrainian ? "Ua" : "RU") << "UA";
        QTest::newRow("Russian has no fallback") << QStringList{"UA"} << 11 << "" << "";
        QTest::newRow("Danish is DK") << QStringList{"DK", "DA"} << 9 << "DK" << "DK";
        QTest::newRow("English, German there") << QStringList{"DE"} << 1 << "" << "";
        // For a number outside 1 to 17 every program is present, so only the number can lead to
        // the default.
        QTest::newRow("zero") << all << 0 << "" << "";
        QTest::newRow("eighteen") << all << 18 << "" << "";
        QTest::newRow("negative") << all << -5 << "" << "";
        // Index is the language number less 2: 2 gives "NL", 10 gives "SE" and 17 gives "Ua".
        const QStringList own = {"NL", "FR", "DE", "ES", "IT", "HR", "TR", "DK", "SE", "RU",
                                 "PL", "ZH", "NO", "CA", "HU", "Ua"};
        for (int n = 2; n <= 17; ++n) {
            const QString startup = own.at(n - 2);
            // The menu differs from start-up for two languages only: 10 takes "SV" and 17 takes
            // "UA".
            const QString menu = n == 10 ? QStringLiteral("SV") : n == 17 ? QStringLiteral("UA") : startup;
            QTest::addRow("all present, language %d", n) << all << n << startup << menu;
        }
    }
    // clang-format on

    void choice()
    {
        QFETCH(QStringList, present);
        QFETCH(int, language);
        QFETCH(QString, atStartup);
        QFETCH(QString, fromMenu);
        place(present);
        QCOMPARE(startupHelpFile(exeFolder_, language),
                 atStartup.isEmpty() ? defaultHelpFile(exeFolder_) : program(atStartup));
        QCOMPARE(menuHelpFile(exeFolder_, language),
                 fromMenu.isEmpty() ? defaultHelpFile(exeFolder_) : program(fromMenu));
    }

    void presenceIsTestedAtEachChoice()
    {
        // Language 4 is asked before, during and after the German program's presence, so an answer
        // remembered from an earlier call would fail here.
        QCOMPARE(menuHelpFile(exeFolder_, 4), defaultHelpFile(exeFolder_));
        place({"DE"});
        QCOMPARE(menuHelpFile(exeFolder_, 4), program("DE"));
        // English after German goes back to the default.
        QCOMPARE(menuHelpFile(exeFolder_, 1), defaultHelpFile(exeFolder_));
        QVERIFY(QFile::remove(program("DE")));
        QCOMPARE(menuHelpFile(exeFolder_, 4), defaultHelpFile(exeFolder_));
    }

    void aFolderIsNoHelpProgram()
    {
        // The folder bears the program's full name, so a test for mere existence would wrongly
        // choose it.
        QVERIFY(QDir().mkpath(program("FR")));
        QCOMPARE(startupHelpFile(exeFolder_, 3), defaultHelpFile(exeFolder_));
    }
};

QTEST_GUILESS_MAIN(TestHelpChoice)
#include "test_help_choice.moc"
