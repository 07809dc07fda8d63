#include "link/qt_serial_port.h"

#include <QDir>

#include <cerrno>

#include <unistd.h>

namespace vandrel::link {

namespace {

// While bytes gather, QSerialPort may hold only this many: holding a byte
// that nobody has taken, it stops watching the device, so that what follows
// waits in the system's buffer (4 KiB, two seconds at 19200 baud) and wakes
// nobody until the gathering time is over.
constexpr qint64 kGatheringBufferSize = 1;

} // namespace

QtSerialPort::QtSerialPort(std::function<QString(int)> devicePath) : devicePath_(std::move(devicePath))
{
    gatherTimer_.setSingleShot(true);
    QObject::connect(&gatherTimer_, &QTimer::timeout, [this] { handOver(); });
    QObject::connect(&port_, &QSerialPort::readyRead, [this] { bytesArrived(); });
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
        throw PortOpenError(PortOpenFailure{
            PortOpenFailure::Reason::NoDevice, {}, {}, QStringLiteral("No device is known for this port number.")});
    port_.setPortName(device);
    port_.setBaudRate(baud_);
    port_.setDataBits(QSerialPort::Data8);
    port_.setParity(QSerialPort::NoParity);
    port_.setStopBits(QSerialPort::OneStop);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    // The input buffer is unbounded in QSerialPort; we read everything at
    // once and the framer bounds what is kept.
    if (!port_.open(QIODevice::ReadWrite)) {
        // Asked at once, while the device is as the open found it.
        const platform::DeviceAccess access = platform::deviceAccess(device.toStdString());
        throw PortOpenError(
            classifyOpenFailure(port_.error(), QDir::toNativeSeparators(device), access, port_.errorString()));
    }
    device_ = device;
    // DTR and RTS raised while the port is open, as a terminal does: a modem
    // set to hardware flow control sends nothing without them. A device
    // without these lines (a pseudo-terminal) refuses them; that is no
    // failure of the port.
    settingUp_ = true;
    port_.setDataTerminalReady(true);
    port_.setRequestToSend(true);
    settingUp_ = false;
    port_.clearError();
}

void QtSerialPort::close()
{
    gatherTimer_.stop();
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
    gatherTimer_.stop();
    port_.clear(QSerialPort::Input);
    // The flush took what QSerialPort held; a read, of nothing now, has it
    // watch the device again.
    if (port_.isOpen())
        port_.readAll();
    if (onInputFlushed)
        onInputFlushed();
}

void QtSerialPort::putString(const QByteArray& bytes)
{
    if (!port_.isOpen())
        throw PortNotOpenError();
    port_.write(bytes);
    // Hand the bytes to the system now rather than on the next pass of the
    // event loop: the modem's answer, and so the next step, comes sooner.
    port_.flush();
}

void QtSerialPort::setInputGathering(bool gather)
{
    if (gather == gather_)
        return;
    gather_ = gather;
    port_.setReadBufferSize(gather ? kGatheringBufferSize : 0);
    // The caller may be amid a step of the dialogue: what has gathered comes
    // on the next pass of the event loop.
    if (!gather && gatherTimer_.isActive())
        gatherTimer_.start(0);
}

void QtSerialPort::bytesArrived()
{
    if (handingOver_)
        return;
    if (!gather_) {
        handOver();
        return;
    }
    if (!gatherTimer_.isActive())
        gatherTimer_.start(kGatherMs);
}

void QtSerialPort::handOver()
{
    gatherTimer_.stop();
    if (!port_.isOpen())
        return;
    handingOver_ = true;
    // Taking what QSerialPort holds has it watch the device again; what waits
    // behind it in the system is taken here too, in the same wake. A failed
    // read is left to QSerialPort, which meets it next and reports it.
    QByteArray bytes = port_.readAll();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(port_.handle(), buffer, sizeof buffer);
        if (n > 0)
            bytes.append(buffer, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    handingOver_ = false;
    if (!bytes.isEmpty() && onData)
        onData(bytes);
}

void QtSerialPort::handleError(QSerialPort::SerialPortError error)
{
    // QSerialPort repeats a read error as long as the port stays open (on a
    // pseudo-terminal whose far end closed, tens of thousands of times a
    // second). Only an open port's failure is reported; the handler closes
    // the port, which ends the stream.
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError || !port_.isOpen() || settingUp_)
        return;
    const QString reason = port_.errorString();
    if (onError)
        onError(reason);
    else
        close();
}

PortOpenFailure classifyOpenFailure(QSerialPort::SerialPortError error, const QString& device,
                                    const platform::DeviceAccess& access, const QString& systemText)
{
    PortOpenFailure failure;
    failure.device = device;
    failure.systemText = systemText;
    const bool gone = access.known && !access.exists;
    switch (error) {
    case QSerialPort::DeviceNotFoundError: failure.reason = PortOpenFailure::Reason::DeviceMissing; break;
    case QSerialPort::PermissionError:
        if (gone) {
            failure.reason = PortOpenFailure::Reason::DeviceMissing;
        } else if (access.known && !access.readWrite) {
            failure.reason = PortOpenFailure::Reason::PermissionDenied;
            failure.group = QString::fromStdString(access.group);
        } else {
            // Open to us, yet refused: another program has it (its lock file
            // or an exclusive open), or on Windows the port is taken.
            failure.reason = PortOpenFailure::Reason::InUse;
        }
        break;
    default: failure.reason = gone ? PortOpenFailure::Reason::DeviceMissing : PortOpenFailure::Reason::Other; break;
    }
    return failure;
}

} // namespace vandrel::link
