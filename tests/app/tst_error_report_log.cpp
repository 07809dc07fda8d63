// The error report's file: appended, capped by dropping the oldest reports,
// repeats recognised, no key digits in what is saved.

#include "app/error_report_log.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel::app;

namespace {
// Time, version and trace are fixed, so two reports differ only in the error and event passed in;
// repeatsAreRecognised relies on that.
ErrorReport report(const QString& error, const QString& event = "COMPorts")
{
    return ErrorReport{QDateTime(QDate(2026, 12, 16), QTime(10, 0)), "7.0.7.4", error, event,
                       {"Enter AT mode\r", "OK\r"}};
}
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
        ErrorReport r = report("refused ATKY00112233445566778899AABBCCDDEEFF0011");
        // The same key in lower case, in the trace instead of the error. The digits searched for
        // below stop before the first letter, so one check covers both spellings.
        r.trace.append("ATKY00112233445566778899aabbccddeeff0011\r");
        const QString text = r.text();
        QVERIFY(text.contains("Version: 7.0.7.4"));
        QVERIFY(text.contains("Event: COMPorts"));
        QVERIFY(text.contains("  Enter AT mode\r\n"));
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
        QVERIFY(log.isNew(report("a")));
        QVERIFY(!log.isNew(report("a")));
        // The same error under another event is new: both count in the comparison.
        QVERIFY(log.isNew(report("a", "TestingTimer")));
        QVERIFY(log.isNew(report("b")));
    }

    void fileStaysUnderItsCapDroppingTheOldest()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bugreport.txt");
        ErrorReportLog log(path, 2000);
        // Heading, version, event, error and trace take more than 50 bytes a report, so forty of
        // them exceed 2000.
        for (int i = 0; i < 40; ++i)
            QVERIFY(log.append(report(QString("error number %1").arg(i))));
        const QByteArray text = contents(path);
        QVERIFY(text.size() <= 2000);
        QVERIFY(text.contains("error number 39"));
        QVERIFY(!text.contains("error number 0\r"));
        // Dropping must end at a report boundary, or the file would begin in the middle of one.
        QVERIFY(text.startsWith("==== Vandrel error report"));
    }

    void oversizedReportIsCut()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("bugreport.txt");
        ErrorReportLog log(path, 500);
        QVERIFY(log.append(report(QString(5000, 'x'))));
        // The report is cut to exactly the cap, and append still returns true.
        QCOMPARE(contents(path).size(), 500);
    }

    void unwritableFolderIsReportedNotThrown()
    {
        ErrorReportLog log("/nonexistent/folder/bugreport.txt");
        QVERIFY(!log.append(report("x")));
    }
};

QTEST_APPLESS_MAIN(TestErrorReportLog)
#include "tst_error_report_log.moc"
