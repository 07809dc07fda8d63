#pragma once
// The simulated serial port: a pseudo-terminal whose slave end the client opens as its COM port.

#include <string>

namespace vandrel::tools::sim {

class PseudoTerminal {
public:
    // Opens a pseudo-terminal with its slave in raw mode at `bitsPerSecond`,
    // the way a serial port is found after power-up. The simulator keeps a
    // slave descriptor of its own, so the master never sees the client's close
    // as a hang-up and the slave's line settings can be read at any time. On
    // failure the terminal is not valid and `error` says why.
    PseudoTerminal(unsigned bitsPerSecond, std::string& error);
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal();

    bool valid() const { return master_ >= 0; }
    int masterFd() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

    // The line speed the client has set, in bits per second; 0 when its input
    // and output speeds differ or cannot be read.
    unsigned lineBitsPerSecond() const;

    // Bytes sent to the client that it has not read yet.
    int unreadByClient() const;

    // Closes both ends: the client sees its port hang up.
    void close();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

} // namespace vandrel::tools::sim
