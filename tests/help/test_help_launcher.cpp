// Starting the help program: one new process per call, nothing passed, and a
// clear result when it cannot be started.

#include "help/help_launcher.h"

#include <QtTest>

using namespace vandrel::help;

class TestHelpLauncher : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    static QStringList linesOf(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

#ifndef Q_OS_WIN
    void everyCallStartsAnotherInstance()
    {
        // The help program writes how many arguments it got, one line per run.
        const QString log = dir_.filePath(QStringLiteral("runs.txt"));
        const QString helpFile = dir_.filePath(QStringLiteral("Vandrel_Help"));
        QFile script(helpFile);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho \"$#\" >> '%1'\n").arg(log).toUtf8());
        script.close();
        QVERIFY(script.setPermissions(script.permissions() | QFileDevice::ExeOwner));

        const LaunchResult first = launchHelp(helpFile);
        QVERIFY2(first.started(), qPrintable(first.message));
        QCOMPARE(first.helpFile, helpFile);
        QVERIFY(first.message.isEmpty());
        QVERIFY(launchHelp(helpFile).started());
        QTRY_COMPARE_WITH_TIMEOUT(linesOf(log), QStringList({"0", "0"}), 10000);
    }
#endif

    void missingProgramIsReportedWithItsPath()
    {
        const QString helpFile = dir_.filePath(QStringLiteral("VandrelDE_Help"));
        const LaunchResult result = launchHelp(helpFile);
        QCOMPARE(result.status, LaunchResult::Status::Missing);
        QVERIFY(!result.started());
        QCOMPARE(result.helpFile, helpFile);
        QVERIFY2(result.message.contains(QDir::toNativeSeparators(helpFile)), qPrintable(result.message));
    }

    void noProgramChosenYet()
    {
        const LaunchResult result = launchHelp(QString());
        QCOMPARE(result.status, LaunchResult::Status::Missing);
        QVERIFY(!result.message.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHelpLauncher)
#include "test_help_launcher.moc"
