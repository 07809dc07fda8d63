#pragma once
// The simulator's event loop: carries bytes between the pseudo-terminal and the modem, on time.

#include "modem.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <random>
#include <string>

namespace vandrel::tools::sim {

class PseudoTerminal;
class RecordFile;

struct LoopSettings {
    bool split = false;        // replies one byte at a time
    bool noise = false;        // random bytes now and then while idle
    std::uint64_t seed = 0;    // of the noise
    int vanishAfter = 0;       // commands until the port disappears; 0 = never
};

struct LoopResult {
    bool vanished = false;     // ended by vanishAfter rather than by a signal
    std::string error;         // not empty when the loop failed
};

class SimLoop {
public:
    using Clock = Modem::Clock;
    using TimePoint = Modem::TimePoint;

    // Gap between the bytes of a split reply.
    static constexpr std::chrono::milliseconds kSplitGap{4};

    SimLoop(PseudoTerminal& port, Modem& modem, RecordFile& record, const LoopSettings& settings);

    // Runs until a byte arrives on signalFd, the port vanishes, or an error.
    // Sleeps in poll until the next byte, reply byte, modem deadline or noise.
    LoopResult run(int signalFd);

private:
    void collect();
    void readInput(TimePoint now, std::string& error);
    void sendPending(TimePoint now, std::string& error);
    void makeNoise(TimePoint now);
    int pollTimeout(TimePoint now) const;
    void letClientRead(int signalFd) const;

    PseudoTerminal& port_;
    Modem& modem_;
    RecordFile& record_;
    LoopSettings settings_;
    unsigned baudCode_;               // the rate of the bytes now going out and coming in
    std::deque<Modem::Output> queue_; // still to send
    std::size_t sentOfFront_ = 0;     // bytes of queue_.front() already sent
    bool blocked_ = false;            // the client's input buffer is full
    TimePoint nextSplitByte_{};
    TimePoint nextNoise_{};
    std::mt19937_64 random_;
    int handledCount_ = 0;
    bool vanishing_ = false;
    bool recordFailed_ = false;
};

} // namespace vandrel::tools::sim
