// The serial port over the system's serial line and its reader thread, here
// over POSIX calls on a pseudo-terminal (the Windows program runs the same
// class over Win32; scripts/test-windows.sh tests that under Wine).

#include "link/system_serial_port.h"
#include "support/pseudo_terminal.h"

#include "input_gathering_check.h"

#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

using namespace vandrel;
using test::Pty;

namespace {

// A port on the pseudo-terminal, recording what it hands over and where.
struct PortFixture {
    Pty pty;
    link::SystemSerialPort port{[this](int) { return pty.slave; }};
    QByteArray received;
    QStringList errors;
    int flushes = 0;
    bool onOtherThread = false;
    PortFixture()
    {
        port.onData = [this](const QByteArray& b) {
            onOtherThread |= QThread::currentThread() != qApp->thread();
            received += b;
        };
        port.onError = [this](const QString& reason) {
            errors << reason;
            port.close();
        };
        port.onInputFlushed = [this] { ++flushes; };
        port.setComNumber(1);
    }
    void send(const char* bytes) { QCOMPARE(::write(pty.master, bytes, strlen(bytes)), ssize_t(strlen(bytes))); }
};

} // namespace

class TestSystemSerialPort : public QObject {
    Q_OBJECT
private slots:
    void exchangesBytesOnTheUserInterfaceThread()
    {
        PortFixture f;
        f.port.open();
        QVERIFY(f.port.isOpen());
        f.port.flushOutBuffer();
        f.port.flushInBuffer();
        QCOMPARE(f.flushes, 1);
        f.port.putString("+++");
        QCOMPARE(f.pty.receive(3), QByteArray("+++"));
        f.send("OK\r");
        QTRY_COMPARE(f.received, QByteArray("OK\r"));
        // A change of speed keeps the port open and working.
        f.port.setBaud(9600);
        QCOMPARE(f.port.baud(), 9600);
        f.port.putString("ATCH\r");
        QCOMPARE(f.pty.receive(5), QByteArray("ATCH\r"));
        f.send("C\r");
        QTRY_COMPARE(f.received, QByteArray("OK\rC\r"));
        QVERIFY(!f.onOtherThread);
        QVERIFY(f.errors.isEmpty());
    }

    void inputFlushDropsWhatWasNotHandedOver()
    {
        PortFixture f;
        f.port.open();
        f.send("stale\r");
        // The reader may have taken the bytes already; they are not handed
        // over after the flush either way.
        QThread::msleep(150);
        f.port.flushInBuffer();
        QTest::qWait(200);
        QCOMPARE(f.received, QByteArray());
        f.send("OK\r");
        QTRY_COMPARE(f.received, QByteArray("OK\r"));
    }

    void gathersInputWhileAsked()
    {
        PortFixture f;
        f.port.open();
        test::checkInputGathering(f.port, [&](const char* bytes) { f.send(bytes); });
        QVERIFY(f.errors.isEmpty());
    }

    void nothingArrivesAfterClose()
    {
        PortFixture f;
        f.port.open();
        f.send("late\r");
        QThread::msleep(150); // read and queued, not yet handed over
        f.port.close();
        QVERIFY(!f.port.isOpen());
        QTest::qWait(200);
        QCOMPARE(f.received, QByteArray());
        QVERIFY_THROWS_EXCEPTION(link::PortNotOpenError, f.port.putString("+++"));
        // Open again: the new open's bytes arrive.
        f.port.open();
        f.send("OK\r");
        QTRY_COMPARE(f.received, QByteArray("OK\r"));
    }

    void vanishedDeviceIsReportedOnce()
    {
        auto f = std::make_unique<PortFixture>();
        f->port.open();
        ::close(f->pty.master); // the far end goes away
        f->pty.master = -1;
        QTRY_VERIFY(!f->port.isOpen());
        QTest::qWait(300);
        QCOMPARE(f->errors.size(), 1);
        QVERIFY(!f->errors.first().isEmpty());
    }

    // The line itself tells a hang-up (the far end closed) from other
    // failures, whatever error the program met last elsewhere.
    void lineTellsAHangUp()
    {
        Pty pty;
        link::platform::SerialLineFailure failure;
        const auto line = link::platform::openSerialLine(pty.slave.toStdString(), 19200, failure);
        QVERIFY(line);
        pty.hangUp();
        errno = ENOSPC;
        std::string bytes;
        link::platform::SerialLine::ReadResult result = link::platform::SerialLine::ReadResult::Nothing;
        for (int i = 0; i < 20 && result != link::platform::SerialLine::ReadResult::Failed; ++i)
            result = line->read(bytes);
        QVERIFY(result == link::platform::SerialLine::ReadResult::Failed);
        QCOMPARE(line->failure().kind, link::platform::SerialLineFailure::Kind::HungUp);
        QCOMPARE(line->failure().systemText, std::string(std::strerror(EIO)));
    }

    void openFailuresSayWhy()
    {
        {
            link::SystemSerialPort port([](int) { return QStringLiteral("/nonexistent/ttyUSB7"); });
            try {
                port.open();
                QFAIL("opened a missing device");
            } catch (const link::PortOpenError& e) {
                QVERIFY(e.failure().has_value());
                QCOMPARE(e.failure()->reason, link::PortOpenFailure::Reason::DeviceMissing);
                QCOMPARE(e.failure()->device, QStringLiteral("/nonexistent/ttyUSB7"));
            }
            QVERIFY(!port.isOpen());
        }
        {
            link::SystemSerialPort port([](int) { return QString(); });
            try {
                port.open();
                QFAIL("opened without a device");
            } catch (const link::PortOpenError& e) {
                QCOMPARE(e.failure()->reason, link::PortOpenFailure::Reason::NoDevice);
            }
        }
        // (A device held by another program cannot be made here: root, as
        // the tests run in CI, passes an exclusive open.)
    }

    void windowsDeviceIsShownByItsPortName()
    {
        link::platform::SerialLineFailure failure{link::platform::SerialLineFailure::Kind::Missing, "gone"};
        const link::PortOpenFailure f = link::classifyOpenFailure(failure, QStringLiteral("\\\\.\\COM12"));
        QCOMPARE(f.device, QStringLiteral("COM12"));
        QCOMPARE(f.systemText, QStringLiteral("gone"));
    }
};

QTEST_GUILESS_MAIN(TestSystemSerialPort)
#include "test_system_serial_port.moc"
