#include "link/qt_serial_port.h"

#include <QDir>

namespace vandrel::link {

QtSerialPort::QtSerialPort(std::function<QString(int)> devicePath) : devicePath_(std::move(devicePath))
{
    QObject::connect(&port_, &QSerialPort::readyRead, [this] {
        const QByteArray bytes = port_.readAll();
        if (!bytes.isEmpty() && onData)
            onData(bytes);
    });
    QObject::connect(&port_, &QSerialPort::errorOccurred,
                     [this](QSerialPort::SerialPortError error) { handleError(error); });
}

QtSerialPort::~QtSerialPort()
{
    // No error report from a port that closes with the program.
    QObject::disconnect(&port_, nullptr, nullptr, nullptr);
    if (port_.isOpen())
        port_.close();
}

void QtSerialPort::setBaud(int baud)
{
    baud_ = baud;
    if (port_.isOpen())
        port_.setBaudRate(baud);
}

void QtSerialPort::open()
{
    const QString device = devicePath_(comNumber_);
    if (device.isEmpty())
        throw PortOpenError("No device is known for this port number.");
    port_.setPortName(device);
    port_.setBaudRate(baud_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // The input buffer is unbounded in QSerialPort; we read everything at
    // once and the framer bounds what is kept.
    if (!port_.open(QIODevice::ReadWrite))
        throw PortOpenError(describeOpenFailure(port_.error(), QDir::toNativeSeparators(device)).toStdString());
    port_.clearError();
}

void QtSerialPort::close()
{
    if (port_.isOpen())
        port_.close();
    port_.clearError();
}

void QtSerialPort::flushOutBuffer()
{
    port_.clear(QSerialPort::Output);
}

void QtSerialPort::flushInBuffer()
{
    port_.clear(QSerialPort::Input);
    if (onInputFlushed)
        onInputFlushed();
}

void QtSerialPort::putString(const QByteArray& bytes)
{
    if (!port_.isOpen())
        throw PortNotOpenError();
    port_.write(bytes);
}

void QtSerialPort::handleError(QSerialPort::SerialPortError error)
{
    // QSerialPort repeats a read error as long as the port stays open (on a
    // pseudo-terminal whose far end closed, tens of thousands of times a
    // second). Only an open port's failure is reported; the handler closes
    // the port, which ends the stream.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port_.isOpen())
        return;
    const QString reason = port_.errorString();
    if (onError)
        onError(reason);
    else
        close();
}

QString describeOpenFailure(QSerialPort::SerialPortError error, const QString& device)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("The device %1 does not exist (is the modem plugged in?).").arg(device);
    case QSerialPort::PermissionError:
        return QStringLiteral("Permission denied for %1: it is in use by another program, or your user must "
                              "belong to the group that owns the device (often \"dialout\").")
            .arg(device);
    default:
        return QStringLiteral("%1 could not be opened.").arg(device);
    }
}

} // namespace vandrel::link
