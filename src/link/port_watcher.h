#pragma once
// Tells when the set of serial ports may have changed: devices that came or
// went, links added to or removed from the port map.

#include <QAbstractNativeEventFilter>
#include <QFileSystemWatcher>
#include <QObject>
#include <QStringList>
#include <QTimer>

namespace vandrel::link {

// On Linux it watches the device folder /dev, the port map folder below the
// data folder and the folders that the map's links lead into (through
// inotify: nothing runs while nothing changes). On Windows the system's
// device-change notification to the program's windows does it. A burst of
// changes (a USB adapter brings a device node and then its links) is told
// once, SettleMs after its first change.
class PortWatcher final : public QObject, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    static constexpr int SettleMs = 250;

    explicit PortWatcher(QObject* parent = nullptr);
    ~PortWatcher() override;

    // Starts watching for the port map below dataFolder (ending in the path
    // delimiter, as DataFolder does); a later call moves the watch there.
    void watch(const QString& dataFolder);
    // A change known from elsewhere (a port that failed, a device message):
    // told like any other, after the burst settled.
    void deviceChanged();

    // The folders watched now.
    QStringList watchedFolders() const { return watcher_.directories(); }

signals:
    // The ports may have changed: list them again.
    void portsChanged();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    void settled();
    void followMap();

    QFileSystemWatcher watcher_;
    QTimer settle_;
    QString dataFolder_;
    bool watching_ = false;
};

} // namespace vandrel::link
