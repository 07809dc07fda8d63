#include "link/one_shot_timer.h"

#include <algorithm>

namespace vandrel::link {

OneShotTimer::OneShotTimer(int intervalMs, QObject* parent) : QObject(parent), interval_(intervalMs)
{
    timer_.setSingleShot(true);
    // The handshake's pauses frame the modem's guard time, so a coarse timer's
    // few percent of slack is not wanted here.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &OneShotTimer::fire);
}

void OneShotTimer::setEnabled(bool enabled)
{
    if (!enabled) {
        timer_.stop();
        return;
    }
    if (timer_.isActive())
        return;
    timer_.start(interval_);
}

void OneShotTimer::start(int ms)
{
    timer_.start(std::max(0, ms));
}

void OneShotTimer::fire()
{
    if (OnTimer)
        OnTimer();
}

} // namespace vandrel::link
