#include "link/port_watcher.h"

#include "link/device_change_platform.h"
#include "link/port_map.h"
#include "link/port_map_platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace vandrel::link {

namespace {

// `path` when it is a folder, else the nearest folder above it: a folder
// that does not exist yet is seen coming by the one that will hold it.
QString nearestFolder(const QString& path)
{
    QString folder = QDir::cleanPath(path);
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

} // namespace

PortWatcher::PortWatcher(QObject* parent) : QObject(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(SettleMs);
    connect(&settle_, &QTimer::timeout, this, &PortWatcher::settled);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PortWatcher::deviceChanged);
    if (auto* app = QCoreApplication::instance())
        app->installNativeEventFilter(this);
}

PortWatcher::~PortWatcher()
{
    if (auto* app = QCoreApplication::instance())
        app->removeNativeEventFilter(this);
}

void PortWatcher::watch(const QString& dataFolder)
{
    dataFolder_ = dataFolder;
    watching_ = true;
    followMap();
}

void PortWatcher::deviceChanged()
{
    // Not restarted by later changes: a steady stream of them must not
    // hold the list back for longer than SettleMs.
    if (watching_ && !settle_.isActive())
        settle_.start();
}

bool PortWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (platform::isDeviceChangeMessage(std::string_view(eventType.constData(), std::size_t(eventType.size())),
                                        message))
        deviceChanged();
    return false;
}

void PortWatcher::settled()
{
    // A link added to the map may lead into a folder not watched yet.
    followMap();
    emit portsChanged();
}

void PortWatcher::followMap()
{
    // Windows tells of its devices by message; its port names are no files.
    if (!platform::portMapInUse())
        return;
    QSet<QString> wanted{nearestFolder(QStringLiteral("/dev"))};
    if (!dataFolder_.isEmpty())
        wanted.insert(nearestFolder(QDir(dataFolder_).filePath(QStringLiteral("ports"))));
    // Most devices share a folder (/dev): each folder is looked for once.
    QSet<QString> deviceFolders;
    for (const QString& device : devicePathsForComs(dataFolder_))
        if (!device.isEmpty())
            deviceFolders.insert(QFileInfo(device).path());
    for (const QString& folder : std::as_const(deviceFolders))
        wanted.insert(nearestFolder(folder));
    wanted.remove(QString());
    const QStringList watched = watcher_.directories();
    QStringList gone;
    for (const QString& folder : watched)
        if (!wanted.contains(folder))
            gone.append(folder);
    if (!gone.isEmpty())
        watcher_.removePaths(gone);
    for (const QString& folder : std::as_const(wanted))
        if (!watched.contains(folder))
            watcher_.addPath(folder);
}

} // namespace vandrel::link
