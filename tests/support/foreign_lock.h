#pragma once
// Other programs' UUCP lock files for the tests: a process that runs while
// the test does and one that has ended, the forms the lock files are written
// in, and a lock file that tells whether anyone touched it (POSIX only).

#include "link/serial_lock_platform.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vandrel::test {

// Another program that runs while the test does (and not a moment longer).
struct RunningProcess {
    pid_t pid = ::fork();
    RunningProcess()
    {
        if (pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            for (;;)
                ::pause();
        }
    }
    ~RunningProcess()
    {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
};

inline pid_t endedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

enum class Form { Ascii, Minicom, Qt, Binary, Garbage };

// The lock file's content in the form of the programs that write it.
inline QByteArray lockContent(Form form, qint64 pid)
{
    switch (form) {
    case Form::Ascii: return QString::asprintf("%10lld\n", pid).toLatin1();
    case Form::Minicom: return QString::asprintf("%10lld minicom root\n", pid).toLatin1();
    case Form::Qt: {
        // What QLockFile itself writes, for that process.
        QTemporaryDir folder;
        QLockFile lock(folder.filePath("LCK..ttyUSB0"));
        if (!lock.tryLock(0))
            return {};
        QFile file(folder.filePath("LCK..ttyUSB0"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QByteArray content = file.readAll();
        return QByteArray::number(pid) + content.mid(content.indexOf('\n'));
    }
    case Form::Binary: {
        const qint32 number = qint32(pid);
        return QByteArray(reinterpret_cast<const char*>(&number), sizeof number);
    }
    case Form::Garbage: return "not a process\n";
    }
    return {};
}

// A lock file of another program; gone again with the test.
struct ForeignLock {
    QString path;
    QByteArray content;
    struct stat before {};

    ForeignLock(const QString& lockPath, const QByteArray& lockContent, qint64 ageSeconds)
        : path(lockPath), content(lockContent)
    {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        QCOMPARE(file.write(content), content.size());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        file.close();
        QCOMPARE(::stat(path.toLocal8Bit().constData(), &before), 0);
    }
    ~ForeignLock() { QFile::remove(path); }
    ForeignLock(const ForeignLock&) = delete;
    ForeignLock& operator=(const ForeignLock&) = delete;

    // Neither removed nor written, nor made anew.
    bool untouched() const
    {
        QFile file(path);
        struct stat now {};
        return file.open(QIODevice::ReadOnly) && file.readAll() == content &&
            ::stat(path.toLocal8Bit().constData(), &now) == 0 && now.st_ino == before.st_ino &&
            now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    }
};

// Where other programs lock `device`: the folder that our own lock would go
// into, named after the device.
inline QString lockPathOf(const QString& device)
{
    return QString::fromStdString(link::platform::serialLockPath(device.toStdString()));
}

} // namespace vandrel::test
