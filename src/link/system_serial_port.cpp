/*
 * Runs one open serial line with a reader thread beside it. open() claims the lock file, opens the
 * line and starts readLoop(); close() undoes this in reverse. Bytes and failures travel as queued
 * calls on receiver_ to deliver() and fail(), which call onData and onError. Two counters weed out
 * stale calls: session_ rises with each successful open, inputEpoch_ with each input flush of an
 * open port. Failures of reading, writing and speed changes share one path, and the first of a
 * session is the one reported.
 */
#include "link/system_serial_port.h"

#include <QDir>
#include <QMetaObject>

#include <chrono>

namespace vandrel::link {

namespace {

// The device as the user knows it: "\\.\COM3" is COM3.
QString shownDevice(const QString& device)
{
    // On Windows this also turns "//./COM3" into the backslash form, so one prefix test covers
    // both spellings; elsewhere the path stays as it is.
    QString shown = QDir::toNativeSeparators(device);
    if (shown.startsWith(QLatin1String("\\\\.\\")))
        shown.remove(0, 4);
    return shown;
}

} // namespace

SystemSerialPort::SystemSerialPort(std::function<QString(int)> devicePath) : devicePath_(std::move(devicePath))
{
}

SystemSerialPort::~SystemSerialPort()
{
    // No error report from a port that closes with the program: the queued
    // calls go with receiver_.
    close();
}

void SystemSerialPort::setBaud(int baud)
{
    // Kept even while the port is closed, because open() passes it to openSerialLine().
    baud_ = baud;
    if (line_ && !line_->setBaud(baud))
        postFailure(session_, line_->failure());
}

void SystemSerialPort::open()
{
    if (line_)
        return;
    const QString device = devicePath_(comNumber_);
    if (device.isEmpty())
        throw PortOpenError(PortOpenFailure{
            PortOpenFailure::Reason::NoDevice, {}, {}, QStringLiteral("No device is known for this port number.")});
    const std::string path = device.toStdString();
    // The lock first: a port that another program has claimed is not opened
    // at all.
    std::unique_ptr<platform::SerialLock> lock;
    if (!platform::takeSerialLock(path, lock))
        throw PortOpenError(PortOpenFailure{PortOpenFailure::Reason::InUse,
                                            shownDevice(device),
                                            {},
                                            QStringLiteral("Another program holds the port's lock file.")});
    // Until the line is open the lock belongs to this call, so a throw below releases it, and
    // line_ stays null, leaving the port closed.
    platform::SerialLineFailure failure;
    line_ = platform::openSerialLine(path, baud_, failure);
    if (!line_)
        throw PortOpenError(classifyOpenFailure(failure, device));
    lock_ = std::move(lock);
    device_ = device;
    ++session_;
    failureReported_ = false;
    // Cleared before the thread starts; left over from the last close(), it would end the new
    // reader's loop at once.
    stopReading_ = false;
    reader_ = std::thread(&SystemSerialPort::readLoop, this, line_.get(), session_);
}

void SystemSerialPort::close()
{
    if (!line_)
        return;
    {
        // Set under the mutex, so that the reader cannot test the flag, miss the notification and
        // then sleep out its gathering time.
        const std::lock_guard lock(gatherLock_);
        stopReading_ = true;
    }
    gatherWake_.notify_all();
    line_->interruptRead();
    // The reader uses the line through a raw pointer, so it must have ended before line_ is reset.
    // The lock goes last, keeping the claim until the line is closed.
    if (reader_.joinable())
        reader_.join();
    line_.reset();
    lock_.reset();
}

void SystemSerialPort::flushOutBuffer()
{
    if (line_)
        line_->purgeOutput();
}

void SystemSerialPort::flushInBuffer()
{
    if (line_) {
        // A read already under way carries the old number, so its bytes are dropped although they
        // may arrive after the purge.
        ++inputEpoch_;
        line_->purgeInput();
    }
    if (onInputFlushed)
        onInputFlushed();
}

void SystemSerialPort::putString(const QByteArray& bytes)
{
    if (!line_)
        throw PortNotOpenError();
    // A failed write does not throw: it reaches onError later, through the event loop.
    if (!line_->write(bytes.constData(), std::size_t(bytes.size())))
        postFailure(session_, line_->failure());
}

void SystemSerialPort::setInputGathering(bool gather)
{
    {
        const std::lock_guard lock(gatherLock_);
        gather_ = gather;
    }
    gatherWake_.notify_all();
}

void SystemSerialPort::readLoop(platform::SerialLine* line, quint64 session)
{
    using Result = platform::SerialLine::ReadResult;
    using Clock = std::chrono::steady_clock;
    const auto gatherTime = std::chrono::milliseconds(kGatherMs);
    // What was read and not posted yet, and the input epoch of its first read.
    std::string pending;
    quint64 pendingEpoch = 0;
    Clock::time_point pendingSince;
    const auto post = [&] {
        if (pending.empty())
            return;
        // The bytes are copied into the call before pending is cleared, so the reader can go on
        // filling it.
        QMetaObject::invokeMethod(
            &receiver_,
            [this, session, epoch = pendingEpoch, data = QByteArray(pending.data(), qsizetype(pending.size()))] {
                deliver(session, epoch, data);
            },
            Qt::QueuedConnection);
        pending.clear();
    };
    while (!stopReading_) {
        // Taken before the read: taken after it, bytes that a flush was meant to discard would
        // pass as new.
        const quint64 epoch = inputEpoch_;
        if (epoch != pendingEpoch)
            pending.clear(); // flushed while it gathered
        std::string bytes;
        const Result result = line->read(bytes);
        if (result == Result::Failed) {
            // Posted ahead of the failure, so the last bytes reach onData before onError is
            // called.
            post();
            // One report per open; the link closes the port.
            postFailure(session, line->failure());
            // The thread ends here, but line_ stays set and isOpen() true until close() joins it.
            return;
        }
        if (result == Result::Data) {
            if (pending.empty()) {
                pendingEpoch = epoch;
                pendingSince = Clock::now();
            }
            pending += bytes;
        }
        // Posted at once unless gathering; gathered bytes when the line falls
        // silent or their time is over.
        if (pending.empty())
            continue;
        // While gathering, a first read at 0 ms waits until 100 ms; the loop then reads once more,
        // adds those bytes and posts both together.
        if (!gather_ || result == Result::Nothing || Clock::now() - pendingSince >= gatherTime) {
            post();
            continue;
        }
        std::unique_lock lock(gatherLock_);
        gatherWake_.wait_until(lock, pendingSince + gatherTime, [this] { return stopReading_ || !gather_; });
    }
}

void SystemSerialPort::deliver(quint64 session, quint64 epoch, const QByteArray& bytes)
{
    // If session 4 was closed and 5 opened meanwhile, bytes queued by 4 stop here.
    if (session != session_ || !line_ || epoch != inputEpoch_)
        return;
    if (onData)
        onData(bytes);
}

void SystemSerialPort::postFailure(quint64 session, const platform::SerialLineFailure& failure)
{
    // The failure is captured by value, since the line it came from may be gone when the call
    // runs.
    QMetaObject::invokeMethod(
        &receiver_, [this, session, failure] { fail(session, failure); }, Qt::QueuedConnection);
}

void SystemSerialPort::fail(quint64 session, const platform::SerialLineFailure& failure)
{
    // A vanished device can fail both a write and the reader's read; the second report ends here.
    if (session != session_ || !line_ || failureReported_)
        return;
    failureReported_ = true;
    // With no handler to close the port, it is closed here.
    if (!onError) {
        close();
        return;
    }
    // Asked now, while the device is as the failure left it.
    const PortLoss loss = classifyPortLoss(failure, device_, platform::deviceAccess(device_.toStdString()));
    onError(describePortLoss(loss, texts));
}

PortOpenFailure classifyOpenFailure(const platform::SerialLineFailure& failure, const QString& device)
{
    using Kind = platform::SerialLineFailure::Kind;
    PortOpenFailure result;
    result.device = shownDevice(device);
    result.systemText = QString::fromStdString(failure.systemText);
    switch (failure.kind) {
    case Kind::Missing: result.reason = PortOpenFailure::Reason::DeviceMissing; break;
    case Kind::InUse: result.reason = PortOpenFailure::Reason::InUse; break;
    case Kind::Refused: {
        result.reason = PortOpenFailure::Reason::PermissionDenied;
        // Asked with the path as opened, not its shown form; the group stays unset when the
        // system's answer is not known.
        const platform::DeviceAccess access = platform::deviceAccess(device.toStdString());
        if (access.known)
            result.group = QString::fromStdString(access.group);
        break;
    }
    case Kind::HungUp:
    case Kind::Stalled:
    case Kind::Other: result.reason = PortOpenFailure::Reason::Other; break;
    }
    return result;
}

PortLoss classifyPortLoss(const platform::SerialLineFailure& failure, const QString& device,
                          const platform::DeviceAccess& access)
{
    using Kind = platform::SerialLineFailure::Kind;
    PortLoss loss;
    loss.device = shownDevice(device);
    loss.systemText = QString::fromStdString(failure.systemText);
    // Checked before the kind: a hang-up on a device that no longer exists counts as removed. When
    // access is not known, the kind alone decides.
    if (access.known && !access.exists) {
        loss.reason = PortLoss::Reason::DeviceRemoved;
        return loss;
    }
    switch (failure.kind) {
    case Kind::Missing: loss.reason = PortLoss::Reason::DeviceRemoved; break;
    case Kind::HungUp: loss.reason = PortLoss::Reason::HungUp; break;
    case Kind::Stalled: loss.reason = PortLoss::Reason::Stalled; break;
    case Kind::InUse:
    case Kind::Refused:
    case Kind::Other: loss.reason = PortLoss::Reason::Other; break;
    }
    return loss;
}

} // namespace vandrel::link
