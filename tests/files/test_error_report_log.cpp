// The error report's file: appended, capped by dropping the oldest reports,
// repeats recognised, no key digits in what is saved.

#include "files/error_report_log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using namespace vandrel::files;

namespace {
// Builds sample error reports and checks both the text they produce and what ErrorReportLog does
// with them on disk. The report() helper fixes the time, version and trace, so that tests vary
// just the part they are about, and contents() reads the saved file back. The disk tests choose a
// path, usually in a temporary folder and with a small cap, then call append() and look at its
// result and at what is on disk. A false result is the expected outcome where the path cannot be
// used.
ErrorReport report(const QString& error, const QString& event = "COMPorts")
{
    return ErrorReport{
        QDateTime(QDate(2026, 12, 16), QTime(10, 0)), "7.0.7.4", error, event, {"Enter AT mode\r", "OK\r"}};
}
// A file that cannot be opened reads as empty. A size limit alone would therefore pass on a
// missing file; the callers also look for text or an exact size.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TestErrorReportLog : public QObject {
    Q_OBJECT
private slots:
    void reportCarriesWhatHappenedWithoutKeys()
    {
        // The key appears twice, in the error with uppercase digits and in the trace with
        // lowercase ones, so both places and both spellings must be masked.
        ErrorReport r = report("refused ATKY00112233445566778899AABBCCDDEEFF0011");
        r.trace.append("ATKY00112233445566778899aabbccddeeff0011\r");
        const QString text = r.text();
        QVERIFY(text.contains("Version: 7.0.7.4"));
        QVERIFY(text.contains("Event: COMPorts"));
        // The trace line arrives ending in a bare CR and is written indented by two spaces and
        // ended with CR LF.
        QVERIFY(text.contains("  Enter AT mode\r\n"));
        // These leading digits are common to both spellings of the key, so one check covers the
        // error and the trace.
        QVERIFY(!text.contains("00112233445566778899"));
        QVERIFY(text.contains("ATKY<hidden>"));
    }

    void onlyTheLastTraceLinesGoIn()
    {
        ErrorReport r = report("x");
        r.trace.clear();
        for (int i = 0; i < 50; ++i)
            r.trace.append(QString("line %1").arg(i));
        const QString text = r.text();
        QVERIFY(!text.contains("line 29\r\n"));
        QVERIFY(text.contains("line 30\r\n"));
        QVERIFY(text.contains("line 49\r\n"));
    }

    void repeatsAreRecognised()
    {
        ErrorReportLog log("unused");
        // isNew() also remembers what it is asked about, so the order of these calls matters: the
        // second "a" is a repeat because of the first. Error and event count together, so the same
        // error from another event is new.
        QVERIFY(log.isNew(report("a")));
        QVERIFY(!log.isNew(report("a")));
        QVERIFY(log.isNew(report("a", "TestingTimer")));
        QVERIFY(log.isNew(report("b")));
    }

    void fileStaysUnderItsCapDroppingTheOldest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bugreport.txt");
        ErrorReportLog log(path, 2000);
        // Forty reports of well over 50 bytes each cannot fit into 2000 bytes, so the early ones
        // have to make room while append() keeps succeeding.
        for (int i = 0; i < 40; ++i)
            QVERIFY(log.append(report(QString("error number %1").arg(i))));
        const QByteArray text = contents(path);
        QVERIFY(text.size() <= 2000);
        QVERIFY(text.contains("error number 39"));
        QVERIFY(!text.contains("error number 0\r"));
        // The file must begin with a report's heading: dropping removes whole reports and leaves
        // no tail of an older one in front.
        QVERIFY(text.startsWith("==== Vandrel error report"));
    }

    void oversizedReportIsCut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bugreport.txt");
        // The error text alone is ten times the cap, so dropping older reports cannot help. The
        // report itself is cut to exactly 500 bytes and still counts as saved.
        ErrorReportLog log(path, 500);
        QVERIFY(log.append(report(QString(5000, 'x'))));
        QCOMPARE(contents(path).size(), 500);
    }

    // A bugreport.txt that is no regular file, or larger than the cap, is
    // left exactly as it is: a FIFO is never waited on (the test's time-out
    // would catch that), a device never written through.
    void fileThatCannotBeUsedIsLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to a device") << "device";
        QTest::newRow("folder") << "folder";
        QTest::newRow("larger than the cap") << "large";
    }

    void fileThatCannotBeUsedIsLeftAlone()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("bugreport.txt");
        const QByteArray name = QFile::encodeName(path);
        if (kind == "fifo") {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == "device") {
            // As root a device node of the test's own, so that a fault could
            // never replace the system's /dev/null.
            QString device = "/dev/null";
            if (::geteuid() == 0) {
                device = dir.filePath("null-device");
                // Major 1, minor 3 is the null device on Linux. Creating a device node needs
                // privileges, which is why other users link to the system's own.
                QCOMPARE(::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)), 0);
            }
            QVERIFY(QFile::link(device, path));
        } else if (kind == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("bugreport.txt"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One byte more than the cap of 1000 given to the log below. The file is closed at the
            // end of this block, so lstat sees its full size.
            file.write(QByteArray(1001, 'r'));
        }
        struct stat before {};
        // lstat does not follow links, so in the device case it records the link itself. A
        // replacement put in its place by renaming would normally show up as another inode.
        QCOMPARE(::lstat(name.constData(), &before), 0);

        ErrorReportLog log(path, 1000);
        QVERIFY(!log.append(report("x")));

        struct stat after {};
        QCOMPARE(::lstat(name.constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_size, before.st_size);
        // This time the link is followed: its target must still be a character device and not have
        // become a regular file.
        if (kind == "device") {
            QCOMPARE(::stat(name.constData(), &after), 0);
            QVERIFY(S_ISCHR(after.st_mode));
        }
        // The dot at the end of the filter passes over bugreport.txt itself and finds leftovers
        // named after it, such as a temporary file from an abandoned save.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter("bugreport.txt.").size(), 0);
#else
        QSKIP("needs FIFOs and devices");
#endif
    }

    void unwritableFolderIsReportedNotThrown()
    {
        // The parent folder is missing here, so there is nowhere to create the file. append() must
        // answer false; an exception would fail the test.
        ErrorReportLog log("/nonexistent/folder/bugreport.txt");
        QVERIFY(!log.append(report("x")));
    }
};

QTEST_APPLESS_MAIN(TestErrorReportLog)
#include "test_error_report_log.moc"
