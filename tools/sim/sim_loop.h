#pragma once
// The simulator's event loop: carries bytes between the pseudo-terminal and the modem, on time.

#include "air_text.h"
#include "modem.h"
#include "radio_traffic.h"
#include "sim_options.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vandrel::tools::sim {

class PseudoTerminal;
class RecordFile;

struct LoopSettings {
    bool split = false;     // replies one byte at a time
    bool noise = false;     // random bytes now and then while idle
    std::uint64_t seed = 0; // of the noise
    int vanishAfter = 0;    // commands until the port disappears; 0 = never
    bool paced = false;     // every byte takes 10 bit times at the line rate
    std::size_t rxFifo = 0; // paced: the client's receiver hands on this many bytes at a time; 0 = each
    AirFlood airFlood = AirFlood::None;
    std::chrono::milliseconds airStart{0};   // from the start of run() to the flood
    std::chrono::milliseconds radioLines{0}; // period of the data lines from other stations; 0 = none
    std::vector<std::string> radioTexts;     // the lines' texts in turn; empty = made up
    std::optional<UnplugAfter> unplugAfter;  // pull the plug this long after a command
    // Pull the plug once the modem has left command mode after an ATWR and
    // the client has sent nothing for this long; 0 = never.
    std::chrono::milliseconds unplugIdle{0};
    // Begins every line of the records, naming the modem of a fleet; empty
    // for a single modem, whose records keep their short form.
    std::string modemTag;
};

enum class LoopEnd {
    Stopped,   // by a signal to end
    Vanished,  // after vanishAfter commands, their answers read
    Unplugged, // the plug pulled: by SIGUSR1, unplugAfter or unplugIdle
    Failed,
};

struct LoopResult {
    LoopEnd end = LoopEnd::Stopped;
    std::string error; // not empty when the loop failed
};

class SimLoop {
public:
    using Clock = Modem::Clock;
    using TimePoint = Modem::TimePoint;

    // Gap between the bytes of a split reply.
    static constexpr std::chrono::milliseconds kSplitGap{4};

    // `timing`, when open, gets one line per answer sent and command
    // received: "<nanoseconds> reply|command <recordable text>". `air`, when
    // open, one line per packet the modem transmits: "<nanoseconds> data
    // <text>" (see AirText) and "<nanoseconds> garbled <count>".
    SimLoop(PseudoTerminal& port, Modem& modem, RecordFile& record, RecordFile& timing, RecordFile& air,
            const LoopSettings& settings);

    // Runs until a signal arrives on signalFd (SIGUSR1 pulls the plug), the
    // modem goes away, or an error. Sleeps in poll until the next byte,
    // reply byte, modem deadline or noise.
    LoopResult run(int signalFd);

private:
    // Switches the modem off now: nothing more goes to the client.
    void pullPlug();
    bool idleLongEnough(TimePoint now) const;
    std::optional<TimePoint> idleDeadline() const;
    void collect(TimePoint now);
    void enqueue(Modem::Output item, TimePoint now);
    void readInput(TimePoint now, std::string& error);
    void sendPending(TimePoint now, std::string& error);
    void deliver(TimePoint now, std::string& error);
    void makeNoise(TimePoint now);
    void makeFlood(TimePoint now);
    void makeRadioLine(TimePoint now);
    void recordAir(const Modem::AirPacket& packet);
    Clock::duration byteTime() const;
    // `text` is recordable already (see recordableText).
    void writeTiming(TimePoint at, const char* what, const std::string& text);
    std::string stamp(TimePoint at) const;
    // Appends a line to an open record; says once on stderr when that fails.
    void append(RecordFile& file, const std::string& line, const char* name);
    // How long to sleep until something falls due; empty for "until a byte comes".
    std::optional<Clock::duration> pollTimeout(TimePoint now) const;
    void letClientRead(int signalFd) const;

    PseudoTerminal& port_;
    Modem& modem_;
    RecordFile& record_;
    RecordFile& timing_;
    RecordFile& air_;
    LoopSettings settings_;
    unsigned baudCode_;               // the rate of the bytes now going out and coming in
    std::deque<Modem::Output> queue_; // still to send
    std::size_t sentOfFront_ = 0;     // bytes of queue_.front() already sent
    bool blocked_ = false;            // the client's input buffer is full
    TimePoint nextSplitByte_{};
    TimePoint nextNoise_{};
    TimePoint wireClock_{};       // when the last byte sent has left the wire
    TimePoint lastArrival_{};     // when the last byte reached the client's receiver
    std::string received_;        // in the client's receiver, not handed on yet
    std::uint64_t delivered_ = 0; // bytes handed to the client so far
    // An answer whose last byte is byte number `end` (counted like delivered_).
    struct ReplyEnd {
        std::uint64_t end;
        std::string text;
    };
    std::deque<ReplyEnd> replyEnds_;
    TimePoint airStartAt_{};
    unsigned floodCount_ = 0;
    std::mt19937_64 random_;
    RadioTraffic radio_;
    TimePoint nextRadioLine_{};
    AirText airText_;
    int handledCount_ = 0;
    bool vanishing_ = false;
    bool unplugged_ = false;
    std::optional<TimePoint> unplugAt_;
    bool writeSeen_ = false;     // the modem has received an ATWR
    TimePoint lastClientByte_{}; // when the client last sent anything
    bool recordFailed_ = false;
};

} // namespace vandrel::tools::sim
