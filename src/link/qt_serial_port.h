#pragma once
// The serial port over QSerialPort: COMn resolved through the port map,
// 8N1 without flow control, errors reported once per open port.

#include "link/serial_port.h"

#include <QSerialPort>
#include <functional>

namespace vandrel::link {

class QtSerialPort final : public SerialPort {
public:
    // `devicePath` turns a port number into the device to open.
    explicit QtSerialPort(std::function<QString(int)> devicePath);
    ~QtSerialPort() override;

    void setComNumber(int n) override { comNumber_ = n; }
    int comNumber() const override { return comNumber_; }
    void setBaud(int baud) override;
    int baud() const override { return baud_; }

    void open() override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }

    void flushOutBuffer() override;
    void flushInBuffer() override;
    void putString(const QByteArray& bytes) override;

private:
    void handleError(QSerialPort::SerialPortError error);

    std::function<QString(int)> devicePath_;
    QSerialPort port_;
    int comNumber_ = 0;
    int baud_ = 19200;
};

// The reason an open failed, in words a user can act on.
QString describeOpenFailure(QSerialPort::SerialPortError error, const QString& device);

} // namespace vandrel::link
