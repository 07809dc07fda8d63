#include "link/port_map.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <dirent.h>

#include <cerrno>
#include <optional>
#endif

namespace vandrel::link {

namespace {

#ifdef Q_OS_WIN
QString windowsName(int n)
{
    return QStringLiteral("\\\\.\\COM%1").arg(n);
}
#else
// The device of COMn when the map has no link for it.
QString standardDevice(int n)
{
    static constexpr const char* kFamilies[] = {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"};
    const int family = (n - 1) / 16;
    if (family >= 3)
        return {};
    return QString::fromLatin1(kFamilies[family]) + QString::number((n - 1) % 16);
}

// The target of the link `com<n>` in mapFolder; nullopt when there is no
// such link.
std::optional<QString> mappedDevice(const QString& mapFolder, int n)
{
    const QFileInfo link(mapFolder + QStringLiteral("/com") + QString::number(n));
    if (!link.isSymLink())
        return std::nullopt;
    return link.symLinkTarget();
}

// The port number a name of the map folder stands for: n for "com<n>"
// written as QString::number writes it, else 0.
int comNumberOf(const char* name)
{
    if (name[0] != 'c' || name[1] != 'o' || name[2] != 'm' || name[3] < '1' || name[3] > '9')
        return 0;
    int n = 0;
    for (const char* digit = name + 3; *digit; ++digit) {
        if (*digit < '0' || *digit > '9')
            return 0;
        n = n * 10 + (*digit - '0');
        if (n > kMaxComNumber)
            return 0;
    }
    return n;
}
#endif

} // namespace

QString devicePathForCom(int n, const QString& dataFolder)
{
    if (n < 1 || n > kMaxComNumber)
        return {};
#ifdef Q_OS_WIN
    Q_UNUSED(dataFolder);
    return windowsName(n);
#else
    if (!dataFolder.isEmpty()) {
        if (std::optional<QString> device = mappedDevice(QDir(dataFolder).filePath(QStringLiteral("ports")), n))
            return *std::move(device);
    }
    return standardDevice(n);
#endif
}

QStringList devicePathsForComs(const QString& dataFolder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(dataFolder);
    QStringList paths;
    paths.reserve(kMaxComNumber);
    for (int n = 1; n <= kMaxComNumber; ++n)
        paths.append(windowsName(n));
    return paths;
#else
    // Built once: the list is asked for at start-up and at every change of
    // the devices, and a copy of it shares these strings.
    static const QStringList standard = [] {
        QStringList paths;
        paths.reserve(kMaxComNumber);
        for (int n = 1; n <= kMaxComNumber; ++n)
            paths.append(standardDevice(n));
        return paths;
    }();
    QStringList paths = standard;
    if (dataFolder.isEmpty())
        return paths;
    const QString mapFolder = QDir(dataFolder).filePath(QStringLiteral("ports"));
    const QByteArray nativeMapFolder = QFile::encodeName(mapFolder);
    DIR* folder = ::opendir(nativeMapFolder.constData());
    if (!folder) {
        const int why = errno;
        // No map (the usual case): the standard devices. A map that cannot
        // be listed but may still be passed through is asked link by link.
        if (why != ENOENT && why != ENOTDIR) {
            for (int n = 1; n <= kMaxComNumber; ++n) {
                if (std::optional<QString> device = mappedDevice(mapFolder, n))
                    paths[n - 1] = *std::move(device);
            }
        }
        return paths;
    }
    while (const dirent* entry = ::readdir(folder)) {
        const int n = comNumberOf(entry->d_name);
        if (n == 0)
            continue;
        if (std::optional<QString> device = mappedDevice(mapFolder, n))
            paths[n - 1] = *std::move(device);
    }
    ::closedir(folder);
    return paths;
#endif
}

} // namespace vandrel::link
