// The one-shot timer that paces the modem dialogue, as the link sees it.
#pragma once

#include <functional>

namespace vandrel::link {

class HandshakeTimer {
public:
    virtual ~HandshakeTimer() = default;
    virtual void setEnabled(bool) = 0;
    virtual bool enabled() const = 0;
    // Stops a running count and starts one of `ms`: OnTimer runs once then.
    virtual void start(int ms) = 0;
    std::function<void()> OnTimer;
};

} // namespace vandrel::link
