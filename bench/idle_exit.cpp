#include "idle_exit.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <time.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vandrel::bench {

namespace {

// The moment the event loop idles, as the measuring side reads its clock: on
// Linux the monotonic clock; for the Windows programs, timed under Wine by a
// Linux shell, the system time in nanoseconds since 1970, which Wine takes
// from the same clock as `date +%s%N` (its monotonic clock is not Linux's).
long long idleStampNs()
{
#ifdef _WIN32
    FILETIME now{};
    ::GetSystemTimePreciseAsFileTime(&now);
    const long long ticks = (static_cast<long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    constexpr long long TicksFrom1601To1970 = 116444736000000000LL;
    return (ticks - TicksFrom1601To1970) * 100;
#else
    return monotonicNs();
#endif
}

} // namespace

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
        std::printf("%lld\n", idleStampNs());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    QObject::connect(&window, &QObject::destroyed, [done] { delete done; });
}

} // namespace vandrel::bench
