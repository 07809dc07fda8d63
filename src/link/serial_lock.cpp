/*
 * Tells whether a serial device is free by briefly taking the lock file that a port open would
 * use. One function derives the file's path from the device path, the other tries the lock there;
 * on Windows there is no path and each port counts as free.
 */
#include "link/serial_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace vandrel::link {

QString serialLockFilePath(const QString& devicePath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(devicePath);
    return {};
#else
    // The folders and their order are those of the serial port's open, so
    // that a port listed here is a port the open can lock.
    const QStringList folders = {QStringLiteral("/var/lock"),
                                 QStringLiteral("/etc/locks"),
                                 QStringLiteral("/var/spool/locks"),
                                 QStringLiteral("/var/spool/uucp"),
                                 QStringLiteral("/tmp"),
                                 QStringLiteral("/var/tmp"),
                                 QStringLiteral("/var/lock/lockdev"),
                                 QStringLiteral("/run/lock"),
                                 QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
    // "/dev/pts/3" becomes "pts_3", giving "LCK..pts_3"; a slash left in would name a subfolder.
    QString name = devicePath.startsWith(QLatin1String("/dev/")) ? devicePath.mid(5) : devicePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString fileName = QStringLiteral("/LCK..") + name;
    for (const QString& folder : folders) {
        const QFileInfo info(folder);
        // An existing lock file is enough even in a read-only folder, so that a holder's lock is
        // not passed over for a later folder.
        if (info.isReadable() && (QFile::exists(folder + fileName) || info.isWritable()))
            return folder + fileName;
    }
    return {};
#endif
}

bool serialLockFree(const QString& devicePath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(devicePath);
    return true;
#else
    const QString path = serialLockFilePath(devicePath);
    // Without a usable folder no lock can be made, so the port counts as taken.
    if (path.isEmpty())
        return false;
    QLockFile lock(path);
    if (!lock.tryLock(0))
        return false;
    // The answer holds only for this moment: another program may lock the device right after.
    lock.unlock();
    return true;
#endif
}

} // namespace vandrel::link
