#pragma once
// The serial port over QSerialPort: COMn resolved through the port map,
// 8N1 without flow control, DTR and RTS raised, errors reported once per
// open port.

#include "link/device_access_platform.h"
#include "link/serial_port.h"

#include <QSerialPort>
#include <QTimer>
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
    QString devicePath() const override { return port_.isOpen() ? device_ : QString(); }

    void flushOutBuffer() override;
    void flushInBuffer() override;
    void putString(const QByteArray& bytes) override;
    void setInputGathering(bool gather) override;

private:
    void handleError(QSerialPort::SerialPortError error);
    void bytesArrived();
    // Hands over what QSerialPort holds and what waits behind it in the system.
    void handOver();

    std::function<QString(int)> devicePath_;
    QSerialPort port_;
    QString device_;
    int comNumber_ = 0;
    int baud_ = 19200;
    bool settingUp_ = false;
    bool gather_ = false;
    bool handingOver_ = false;
    // Runs while gathered bytes wait; its end hands them over.
    QTimer gatherTimer_;
};

// The reason behind QSerialPort's error for `device`, from what the system
// says about the device right after the failed open. Qt reports a refused
// device and a port locked by another program alike as a permission error;
// the user's own rights tell them apart.
PortOpenFailure classifyOpenFailure(QSerialPort::SerialPortError error, const QString& device,
                                    const platform::DeviceAccess& access, const QString& systemText);

} // namespace vandrel::link
