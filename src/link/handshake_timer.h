// The one-shot timer that paces the command-mode handshake, as the link sees it.
#pragma once

#include <functional>

namespace vandrel::link {

class HandshakeTimer {
public:
    virtual ~HandshakeTimer() = default;
    virtual void setEnabled(bool) = 0;
    virtual bool enabled() const = 0;
    std::function<void()> OnTimer;
};

} // namespace vandrel::link
