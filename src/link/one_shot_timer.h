// A one-shot timer: each enabling fires OnTimer once after the interval.
#pragma once

#include "link/handshake_timer.h"

#include <QObject>
#include <QTimer>

namespace vandrel::link {

// Enabling the timer while it already runs leaves its count alone (unlike
// QTimer::start, which would restart it); disabling it stops the count. The
// timer is disabled again before OnTimer runs, so the handler may enable it
// for the next shot.
class OneShotTimer final : public QObject, public HandshakeTimer {
    Q_OBJECT
public:
    explicit OneShotTimer(int intervalMs, QObject* parent = nullptr);

    int interval() const { return interval_; }
    // Takes effect at the next enabling; a running count keeps its interval.
    void setInterval(int ms) { interval_ = ms; }

    void setEnabled(bool enabled) override;
    bool enabled() const override { return timer_.isActive(); }
    // Restarts the count with `ms`; the interval for later enablings stays.
    void start(int ms) override;

private:
    void fire();

    QTimer timer_;
    int interval_;
};

} // namespace vandrel::link
