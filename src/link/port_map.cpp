#include "link/port_map.h"

#include "link/port_map_platform.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

namespace vandrel::link {

namespace {

QString standardDevice(int n)
{
    return QString::fromStdString(platform::standardComDevice(n));
}

QString mapFolderOf(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QStringLiteral("ports"));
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
int comNumberOf(const QString& name)
{
    if (name.size() < 4 || !name.startsWith(QLatin1String("com")) || name.at(3) < u'1' || name.at(3) > u'9')
        return 0;
    int n = 0;
    for (qsizetype i = 3; i < name.size(); ++i) {
        const QChar digit = name.at(i);
        if (digit < u'0' || digit > u'9')
            return 0;
        n = n * 10 + (digit.unicode() - u'0');
        if (n > kMaxComNumber)
            return 0;
    }
    return n;
}

} // namespace

QString devicePathForCom(int n, const QString& dataFolder)
{
    if (n < 1 || n > kMaxComNumber)
        return {};
    if (platform::portMapInUse() && !dataFolder.isEmpty()) {
        if (std::optional<QString> device = mappedDevice(mapFolderOf(dataFolder), n))
            return *std::move(device);
    }
    return standardDevice(n);
}

QStringList devicePathsForComs(const QString& dataFolder)
{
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
    if (!platform::portMapInUse() || dataFolder.isEmpty())
        return paths;
    const QString mapFolder = mapFolderOf(dataFolder);
    const QFileInfo folder(mapFolder);
    // No map (the usual case): the standard devices.
    if (!folder.isDir())
        return paths;
    // Read once for all ports, where asking port by port looks for every
    // link on its own; a map that cannot be listed but may still be passed
    // through is asked link by link.
    QList<int> numbers;
    if (folder.isReadable()) {
        const QStringList names = QDir(mapFolder).entryList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (const QString& name : names)
            if (const int n = comNumberOf(name))
                numbers.append(n);
    } else {
        for (int n = 1; n <= kMaxComNumber; ++n)
            numbers.append(n);
    }
    for (const int n : std::as_const(numbers))
        if (std::optional<QString> device = mappedDevice(mapFolder, n))
            paths[n - 1] = *std::move(device);
    return paths;
}

} // namespace vandrel::link
