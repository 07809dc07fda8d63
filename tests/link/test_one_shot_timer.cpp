#include "link/one_shot_timer.h"

#include <QTest>
#include <QTimer>

using vandrel::link::OneShotTimer;

class TestOneShotTimer : public QObject {
    Q_OBJECT
private slots:
    void firesOncePerEnabling()
    {
        OneShotTimer timer(20);
        int shots = 0;
        timer.OnTimer = [&] { ++shots; };
        QVERIFY(!timer.enabled());
        timer.setEnabled(true);
        QVERIFY(timer.enabled());
        QTRY_COMPARE(shots, 1);
        QVERIFY(!timer.enabled());
        // Well past several intervals: still one shot.
        QTest::qWait(200);
        QCOMPARE(shots, 1);
    }

    void handlerMayEnableTheNextShot()
    {
        OneShotTimer timer(10);
        int shots = 0;
        timer.OnTimer = [&] {
            if (++shots < 3)
                timer.setEnabled(true);
        };
        timer.setEnabled(true);
        QTRY_COMPARE(shots, 3);
        QVERIFY(!timer.enabled());
    }

    void disablingStopsTheCount()
    {
        OneShotTimer timer(50);
        int shots = 0;
        timer.OnTimer = [&] { ++shots; };
        timer.setEnabled(true);
        timer.setEnabled(false);
        QVERIFY(!timer.enabled());
        QTest::qWait(250);
        QCOMPARE(shots, 0);
    }

    // Enabled at 0 with a 400 ms interval and enabled again at 200: it must
    // fire at 400, before a reference timer due at 500; a restarted count
    // would fire at 600, after it. Qt runs overdue timers in the order they
    // fell due, so a busy machine does not change the order.
    void enablingWhileRunningKeepsTheCount()
    {
        OneShotTimer timer(400);
        QStringList events;
        timer.OnTimer = [&] { events << QStringLiteral("shot"); };
        timer.setEnabled(true);
        QTimer::singleShot(200, Qt::PreciseTimer, this, [&] {
            events << QStringLiteral("enabled again");
            timer.setEnabled(true);
        });
        QTimer::singleShot(500, Qt::PreciseTimer, this, [&] { events << QStringLiteral("reference"); });
        QTRY_COMPARE_WITH_TIMEOUT(events.size(), 3, 5000);
        QCOMPARE(events, (QStringList{"enabled again", "shot", "reference"}));
    }

    void intervalChangeAppliesToTheNextEnabling()
    {
        OneShotTimer timer(1200);
        QCOMPARE(timer.interval(), 1200);
        timer.setInterval(10);
        int shots = 0;
        timer.OnTimer = [&] { ++shots; };
        timer.setEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(shots, 1, 1000);
    }

    void usableThroughTheLinkInterface()
    {
        OneShotTimer concrete(10);
        vandrel::link::HandshakeTimer& timer = concrete;
        bool fired = false;
        timer.OnTimer = [&] { fired = true; };
        timer.setEnabled(true);
        QVERIFY(timer.enabled());
        QTRY_VERIFY(fired);
    }
};

QTEST_GUILESS_MAIN(TestOneShotTimer)
#include "test_one_shot_timer.moc"
