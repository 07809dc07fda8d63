/*
 * Waits inside a local event loop, so that timers and other events are still served, and reads the
 * monotonic clock when the condition is met.
 */
#include "event_wait.h"

#include "idle_exit.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QTimer>

namespace vandrel::bench {

long long runUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return monotonicNs();
    QEventLoop loop;
    long long at = -1;
    const QMetaObject::Connection idle = QObject::connect(QAbstractEventDispatcher::instance(),
                                                          &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
                                                              // The signal can come again before exec returns;
                                                              // `at` keeps the first time.
                                                              if (at < 0 && done()) {
                                                                  at = monotonicNs();
                                                                  loop.quit();
                                                              }
                                                          });
    // On timeout the loop quits with `at` still -1.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(idle);
    return at;
}

void runFor(int ms)
{
    QEventLoop loop;
    // A coarse timer may fire 5% early, which would cut a wait of 60 s by 3 s.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace vandrel::bench
