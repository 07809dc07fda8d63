// The settings file and the error report on a full file system: the write fails, the user can be told, and the old
// file stays byte for byte.
#include "files/error_report_log.h"
#include "files/settings.h"
#include "support/file_content.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>
#endif

using namespace vandrel::files;
using vandrel::test::contentOf;

class FullDiskTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;
    QString mountPoint_;
    QString skipReason_;

#ifdef Q_OS_LINUX
    // Writes to a filler file until the file system has no room left.
    static bool fill(const QString& path)
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(512, 'f');
        ssize_t n = 0;
        do {
            n = ::write(fd, block.constData(), size_t(block.size()));
        } while (n > 0);
        const bool full = n < 0 && errno == ENOSPC;
        // Smaller writes take the last free bytes of a partly used page.
        char byte = 'f';
        while (::write(fd, &byte, 1) == 1) {
        }
        ::close(fd);
        return full;
    }
#endif

private slots:
    // A file system of two pages, in a mount namespace of this process alone,
    // so that nothing is left mounted whatever happens to the test.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
#ifdef Q_OS_LINUX
        mountPoint_ = dir_.filePath("small");
        QVERIFY(QDir().mkpath(mountPoint_));
        if (::unshare(CLONE_NEWNS) != 0) {
            skipReason_ = QStringLiteral("no mount namespace may be made here (%1)")
                              .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(mountPoint_).constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=8k") !=
                0) {
            skipReason_ = QStringLiteral("no small file system may be mounted here (%1)")
                              .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
#else
        skipReason_ = QStringLiteral("needs a small Linux file system");
#endif
    }

    void cleanupTestCase()
    {
#ifdef Q_OS_LINUX
        if (skipReason_.isEmpty())
            ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
#endif
    }

    void init()
    {
        if (!skipReason_.isEmpty())
            QSKIP(qPrintable(skipReason_));
        for (const QString& name : QDir(mountPoint_).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::remove(QDir(mountPoint_).filePath(name)));
    }

    void settingsWriteFailsAndKeepsTheFile()
    {
#ifdef Q_OS_LINUX
        const QString path = QDir(mountPoint_).filePath("Vandrel.ini");
        const QByteArray before =
            "[General]\r\nLanguage=5\r\nLanguages=10001100001101000\r\n\r\n[Other]\r\nKept=yes\r\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), before.size());
        }
        QVERIFY(fill(QDir(mountPoint_).filePath("filler")));

        Settings settings(path);
        try {
            settings.writeInteger("General", "Language", 11);
            QFAIL("the write on a full file system did not fail");
        } catch (const SettingsWriteError& error) {
            QCOMPARE(QString::fromUtf8(error.what()), "Unable to write to " + path);
        }
        QCOMPARE(contentOf(path), before);
        QCOMPARE(QDir(mountPoint_).entryList(QDir::Files | QDir::Hidden), QStringList({"filler", "Vandrel.ini"}));
        // Reads still give what the file holds.
        QCOMPARE(settings.readInteger("General", "Language", 0), 5);

        // Once there is room again, the same write goes through.
        QVERIFY(QFile::remove(QDir(mountPoint_).filePath("filler")));
        settings.writeInteger("General", "Language", 11);
        settings.release();
        QCOMPARE(contentOf(path), QByteArray(before).replace("Language=5", "Language=11"));
#endif
    }

    void errorReportIsNotSavedAndTheOldOneStays()
    {
#ifdef Q_OS_LINUX
        const QString path = QDir(mountPoint_).filePath("bugreport.txt");
        ErrorReportLog log(path);
        ErrorReport first;
        first.error = "first error";
        first.event = "SpTBXSaveClick";
        QVERIFY(log.append(first));
        const QByteArray before = contentOf(path);
        QVERIFY(before.contains("first error"));
        QVERIFY(fill(QDir(mountPoint_).filePath("filler")));

        ErrorReport second;
        second.error = "second error";
        second.event = "COMPortsClick";
        second.trace = QStringList(20, QString(100, u'x'));
        QVERIFY(!log.append(second));
        QCOMPARE(contentOf(path), before);
        QCOMPARE(QDir(mountPoint_).entryList(QDir::Files | QDir::Hidden), QStringList({"bugreport.txt", "filler"}));
#endif
    }
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "test_full_disk.moc"
