#pragma once
// The input gathering that every serial port must show, checked on an open port over a pseudo-terminal.

#include "link/serial_port.h"

#include <QElapsedTimer>
#include <QTest>
#include <functional>

namespace vandrel::test {

// `port` is open; `send` writes bytes at the far end of its device. Takes
// over the port's onData while it runs.
inline void checkInputGathering(link::SerialPort& port, const std::function<void(const char*)>& send)
{
    QByteArray received;
    qint64 firstAt = -1;
    QElapsedTimer clock;
    port.onData = [&](const QByteArray& bytes) {
        if (firstAt < 0)
            firstAt = clock.elapsed();
        received += bytes;
    };
    struct Restore {
        link::SerialPort& port;
        ~Restore() { port.onData = nullptr; }
    } restore{port};

    // Held back from the first byte for the gathering time, then all in order.
    port.setInputGathering(true);
    clock.start();
    send("one\r");
    QTest::qWait(20);
    send("two\r");
    QTRY_COMPARE(received, QByteArray("one\rtwo\r"));
    QVERIFY2(firstAt >= link::SerialPort::kGatherMs * 8 / 10, qPrintable(QString::number(firstAt)));

    // A flush drops what is held, and the port reads on after it. (On a slow
    // machine the bytes may have been handed over before the flush.)
    send("stale\r");
    QTest::qWait(20);
    port.flushInBuffer();
    const QByteArray kept = received;
    port.setInputGathering(false);
    send("OK\r");
    QTRY_COMPARE(received, kept + "OK\r");

    // The end of gathering hands over what gathered, yet never within
    // the call: the dialogue may be amid a step when it asks.
    port.setInputGathering(true);
    received.clear();
    send("late\r");
    QTest::qWait(20);
    const QByteArray beforeTheEnd = received;
    port.setInputGathering(false);
    QCOMPARE(received, beforeTheEnd);
    QTRY_COMPARE(received, QByteArray("late\r"));
}

} // namespace vandrel::test
