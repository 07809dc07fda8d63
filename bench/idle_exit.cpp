#include "idle_exit.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <time.h>

namespace vandrel::bench {

long long monotonicNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

void exitWhenIdle(QWidget& window)
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    auto* done = new bool(false);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, &window, [&window, done] {
        if (*done || !window.isVisible() || !window.windowHandle() || !window.windowHandle()->isExposed())
            return;
        *done = true;
        std::printf("%lld\n", monotonicNs());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QObject::connect(&window, &QObject::destroyed, [done] { delete done; });
}

} // namespace vandrel::bench
