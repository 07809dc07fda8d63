// Tests of the program's folders: where the executable and the data folder are, and creating the data folder.
#include "files/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel::files;

namespace {

// The environment as a test found it, put back afterwards.
struct SavedVariable {
    // The pointer is kept without copying the text, so the name must outlive this object, as a
    // string literal does.
    const char* name;
    // Kept apart from value because qgetenv gives an empty array both for an unset variable and
    // for an empty one, and restore() has to tell them apart.
    bool set;
    QByteArray value;

    // The snapshot is taken on construction, so the object must exist before a test changes the
    // variable.
    explicit SavedVariable(const char* n) : name(n), set(qEnvironmentVariableIsSet(n)), value(qgetenv(n)) {}
    void restore() const
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
};

} // namespace

// The tests steer the folder functions through the process's own environment, then compare the
// names they return or look at the disk. As that environment is shared by all tests in the run, a
// test may change just the variables saved here, or cleanup() will not undo the change.
class FoldersTest : public QObject {
    Q_OBJECT

private:
    // Both are filled when the test object is made, before a test function runs, so they hold the
    // values the program was started with.
    SavedVariable dataHome_{"XDG_DATA_HOME"};
    SavedVariable home_{"HOME"};

private slots:
    // Qt Test calls this after each test function and each data row, also after a failed one, so
    // no row sees the variables of the row before.
    void cleanup()
    {
        dataHome_.restore();
        home_.restore();
    }

    void exeFolderHoldsTheExecutable()
    {
        const QString folder = exeFolder();
        // The trailing separator is part of the result: callers, like the next lines, append a
        // file name directly.
        QVERIFY(folder.endsWith(QDir::separator()));
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        QVERIFY(QFileInfo::exists(folder + exe.fileName()));
        // Canonical paths resolve symbolic links, so the comparison holds even if the program was
        // reached through one.
        QCOMPARE(QFileInfo(folder + exe.fileName()).canonicalFilePath(), exe.canonicalFilePath());
    }

#ifdef Q_OS_UNIX
    // clang-format off
    void dataFolder_data()
    {
        QTest::addColumn<QByteArray>("dataHome"); // "<unset>" for no variable
        QTest::addColumn<QByteArray>("home");
        QTest::addColumn<QString>("expected");
        // An unset variable and an empty one are separate cases, so a marker stands for the first
        // and an empty array for the second.
        const QByteArray unset = "<unset>";
        QTest::newRow("data home set") << QByteArray("/srv/data") << QByteArray("/home/ann")
                                       << "/srv/data/Hollin/Tarnfield/";
        // A delimiter already at the end must not be doubled. The same goes for the root below,
        // where "/" gives "/Hollin/Tarnfield/".
        QTest::newRow("data home with trailing delimiter") << QByteArray("/srv/data/") << QByteArray("/home/ann")
                                                           << "/srv/data/Hollin/Tarnfield/";
        QTest::newRow("data home is the root") << QByteArray("/") << QByteArray("/home/ann")
                                               << "/Hollin/Tarnfield/";
        // A relative XDG_DATA_HOME is passed over as if it were unset, and so is an empty one; the
        // result then comes from HOME with .local/share added.
        QTest::newRow("data home relative") << QByteArray("data") << QByteArray("/home/ann")
                                            << "/home/ann/.local/share/Hollin/Tarnfield/";
        QTest::newRow("data home empty") << QByteArray("") << QByteArray("/home/ann")
                                         << "/home/ann/.local/share/Hollin/Tarnfield/";
        QTest::newRow("data home unset") << unset << QByteArray("/home/ann")
                                         << "/home/ann/.local/share/Hollin/Tarnfield/";
        QTest::newRow("data home set, home unset") << QByteArray("/srv/data") << unset
                                                   << "/srv/data/Hollin/Tarnfield/";
        // With no usable variable the result is an empty string. HOME must be absolute too: "ann"
        // is refused just like a missing value.
        QTest::newRow("neither set") << unset << unset << "";
        QTest::newRow("home empty") << unset << QByteArray("") << "";
        QTest::newRow("home relative") << QByteArray("data") << QByteArray("ann") << "";
        QTest::newRow("data home in UTF-8") << QByteArray("/srv/j\xC3\xBCrgen") << QByteArray("/home/ann")
                                            << QString::fromUtf8("/srv/j\u00FCrgen/Hollin/Tarnfield/");
        // Latin-1 bytes: Qt would name another folder.
        QTest::newRow("data home not UTF-8") << QByteArray("/srv/j\xFCrgen") << QByteArray("/home/ann") << "";
        QTest::newRow("home not UTF-8") << unset << QByteArray("/home/j\xFCrgen") << "";
    }
    // clang-format on

    void dataFolder()
    {
        QFETCH(QByteArray, dataHome);
        QFETCH(QByteArray, home);
        QFETCH(QString, expected);
        const auto setOrUnset = [](const char* name, const QByteArray& value) {
            if (value == "<unset>")
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        setOrUnset("XDG_DATA_HOME", dataHome);
        setOrUnset("HOME", home);
        // The namespace is needed because this slot has the same name and would be found first.
        QCOMPARE(vandrel::files::dataFolder(), expected);
    }

    // A start without data folder says why: a name Qt cannot keep is named
    // (its stray byte shown as U+FFFD), no name at all is the system's lack.
    void dataFolderRefusal()
    {
        // Stands in for the text lookup by returning the key itself, so the results show which
        // messages were chosen. IDS_280 also gets a %1, the place where the folder name goes.
        const auto text = [](const char* key) {
            return QString::fromLatin1(key) + (QByteArray(key) == "IDS_280" ? " %1" : "");
        };
        // An undecodable XDG_DATA_HOME does not fall back to HOME, as the rows above show, so HOME
        // can stay as it was found.
        qputenv("XDG_DATA_HOME", "/srv/j\xFCrgen");
        QCOMPARE(vandrel::files::dataFolderRefusal(text),
                 QString::fromUtf8("IDS_280 /srv/j\uFFFDrgen/Hollin/Tarnfield/"));
        // With both variables gone there is no name to show, and two messages are joined by a line
        // break.
        qunsetenv("XDG_DATA_HOME");
        qunsetenv("HOME");
        QCOMPARE(vandrel::files::dataFolderRefusal(text), "IDS_3\r\nIDS_4");
    }
#endif

#ifdef Q_OS_WIN
    // The common application-data folder is the system's; only its end is ours.
    void dataFolderIsTheCommonApplicationDataOne()
    {
        const QString folder = vandrel::files::dataFolder();
        QVERIFY2(folder.endsWith(QStringLiteral("\\Hollin\\Tarnfield\\")), qPrintable(folder));
        QVERIFY2(QFileInfo(folder).isAbsolute(), qPrintable(folder));
    }
#else
    void dataFolderIsNotCreated()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Both variables point into the temporary folder, so the result lies there whichever of
        // them is used, and the user's real data folder is not involved.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        qputenv("HOME", QFile::encodeName(dir.path()));
        const QString folder = vandrel::files::dataFolder();
        QVERIFY(folder.startsWith(QDir::toNativeSeparators(dir.path())));
        // Asking for the name must have no effect on the disk; creating the folder is left to
        // ensureFolder().
        QVERIFY(!QFileInfo::exists(folder));
    }
#endif

    void ensureFolder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // Neither level exists yet, so the parent has to be created along with the folder itself.
        const QString nested = dir.filePath("Hollin/Tarnfield/");
        QVERIFY(vandrel::files::ensureFolder(nested));
        QVERIFY(QFileInfo(nested).isDir());
        QVERIFY(vandrel::files::ensureFolder(nested)); // already there

        // An empty name, which is what dataFolder() returns when it finds no folder, must fail.
        QVERIFY(!vandrel::files::ensureFolder(QString()));

        // A regular file stands where a parent folder is needed. This blocks creation for root as
        // well, which missing permissions would not.
        QFile blocker(dir.filePath("file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QVERIFY(!vandrel::files::ensureFolder(dir.filePath("file/sub")));
    }
};

// This main creates a QCoreApplication, which applicationFilePath() needs, but no GUI.
QTEST_GUILESS_MAIN(FoldersTest)
#include "test_folders.moc"
