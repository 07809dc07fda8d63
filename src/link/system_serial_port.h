#pragma once
// The serial port over the system's own serial line (POSIX or Win32): a reader thread hands the bytes to the
// user-interface thread. On Linux the port is claimed with a UUCP lock file too, as serial programs there do.

#include "link/device_access_platform.h"
#include "link/serial_line_platform.h"
#include "link/serial_lock_platform.h"
#include "link/serial_port.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vandrel::link {

class SystemSerialPort final : public SerialPort {
public:
    // `devicePath` turns a port number into the device to open.
    explicit SystemSerialPort(std::function<QString(int)> devicePath);
    ~SystemSerialPort() override;
    SystemSerialPort(const SystemSerialPort&) = delete;
    SystemSerialPort& operator=(const SystemSerialPort&) = delete;

    void setComNumber(int n) override { comNumber_ = n; }
    int comNumber() const override { return comNumber_; }
    void setBaud(int baud) override;
    int baud() const override { return baud_; }

    void open() override;
    void close() override;
    bool isOpen() const override { return line_ != nullptr; }
    QString devicePath() const override { return line_ ? device_ : QString(); }

    void flushOutBuffer() override;
    void flushInBuffer() override;
    void putString(const QByteArray& bytes) override;
    void setInputGathering(bool gather) override;

private:
    void readLoop(platform::SerialLine* line, quint64 session);
    // On the user-interface thread, for what the reader found.
    void deliver(quint64 session, quint64 epoch, const QByteArray& bytes);
    void fail(quint64 session, const platform::SerialLineFailure& failure);
    // Hands a failure to the user-interface thread's next pass, so that the
    // error handler never runs inside a call of the link.
    void postFailure(quint64 session, const platform::SerialLineFailure& failure);

    std::function<QString(int)> devicePath_;
    QString device_;
    std::unique_ptr<platform::SerialLine> line_;
    std::unique_ptr<platform::SerialLock> lock_;
    std::thread reader_;
    std::atomic<bool> stopReading_{false};
    // While gathering, the reader waits out kGatherMs after the first byte
    // before it posts; the end of gathering or of the port ends the wait.
    std::atomic<bool> gather_{false};
    std::mutex gatherLock_;
    std::condition_variable gatherWake_;
    // Raised by each input flush: bytes from a read that began before it are
    // dropped (the flush ends a read that is waiting, so the next one begins
    // after it).
    std::atomic<quint64> inputEpoch_{0};
    // Counts the opens, so that nothing of an earlier open reaches the link.
    quint64 session_ = 0;
    bool failureReported_ = false;
    int comNumber_ = 0;
    int baud_ = 19200;
    // Lives on the user-interface thread and receives what the reader posts;
    // what is still queued when the port goes away goes with it.
    QObject receiver_;
};

// The user's reason for a failed open of `device`, from what the system said.
PortOpenFailure classifyOpenFailure(const platform::SerialLineFailure& failure, const QString& device);

// What happened to the open port on `device`, from its failure and what the
// system says of the device right after it: a device that is gone was
// removed, whatever the call that met it saw.
PortLoss classifyPortLoss(const platform::SerialLineFailure& failure, const QString& device,
                          const platform::DeviceAccess& access);

} // namespace vandrel::link
