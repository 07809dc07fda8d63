#pragma once
// The AT command interpreter of one XBee-PRO module, driven by received bytes and the clock.

#include "modem_parameters.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vandrel::tools::sim {

// What a module is and cannot change: its 64-bit serial number (ATSH answers
// the upper, ATSL the lower 32 bits) and its firmware version (ATVR).
struct ModemIdentity {
    std::uint64_t serial = 0x0013A20040000000ULL;
    unsigned firmware = 0x10EC;
};

class Modem {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    // How long ATWR takes to write the non-volatile memory: its answer comes
    // when the values are stored, and input waits in the module's buffer
    // until then.
    static constexpr std::chrono::milliseconds kStoringTime{40};
    // ATFR answers at once and resets this much later; the restart after it
    // takes kRestartTime, during which the module takes no input.
    static constexpr std::chrono::milliseconds kResetDelay{100};
    static constexpr std::chrono::milliseconds kRestartTime{50};

    // Commands (two upper-case letters) that misbehave on purpose, for tests.
    struct Faults {
        std::set<std::string> errorOn;  // answered "ERROR\r", not carried out
        std::set<std::string> silentOn; // not carried out and not answered
        // Carried out at once but answered this much later; "+++" names the
        // escape sequence, whose "OK" then comes this long after the guard time.
        std::map<std::string, std::chrono::milliseconds> lateOn;
    };

    // Called by ATWR with the values to keep; false makes ATWR answer "ERROR".
    using StoreFunction = std::function<bool(const ModemParameters&)>;

    // What the modem sends, in order. An item either carries bytes, sent at
    // the serial rate in effect, or (newBaudCode >= 0) switches that rate once
    // everything before it has gone out.
    struct Output {
        std::string bytes;
        int newBaudCode = -1;
        bool fromAir = false;  // data from the radio (noise, a flood), not an answer
        TimePoint notBefore{}; // a late answer: nothing of it goes out before this time
    };

    // What the modem transmits on the air, one packet at a time: the bytes
    // that came at its own rate in transparent mode and were no part of a
    // valid escape sequence, and apart from them how many came at another
    // rate (the module's receiver makes noise of them, and sends that).
    struct AirPacket {
        std::string bytes;
        std::size_t garbled = 0;
        TimePoint at{}; // when the packet went out
    };

    // A command the modem handled: its recordable text (see recordableText)
    // and when its last byte arrived (the CR, or the third '+' of "+++").
    struct Handled {
        std::string text;
        TimePoint receivedAt;
    };

    // Everything about a module at power-on.
    struct Setup {
        ModemParameters stored;               // its non-volatile memory, which ATFR brings back
        std::optional<ModemParameters> start; // the working values, when not the stored ones
        ModemIdentity identity;
        Faults faults;
        std::chrono::milliseconds storingTime = kStoringTime;
    };

    Modem(Setup setup, StoreFunction store, TimePoint powerOn);
    // A module whose memory holds `start`, with the default identity.
    Modem(const ModemParameters& start, Faults faults, StoreFunction store, TimePoint powerOn);

    // Bytes that arrived at `now`. With atLineRate false they came at another
    // speed than the modem's: they carry no command but still break the
    // silence that "+++" needs around it.
    void receive(std::string_view bytes, bool atLineRate, TimePoint now);

    // Runs what falls due by `now`: the entry into command mode once the
    // guard time after "+++" has passed, and the command-mode time-out.
    void advance(TimePoint now);

    // When advance next has something to do; empty when only bytes can wake it.
    // Besides command mode, that is a "+++" waiting for its guard time, a
    // started escape sequence that can no longer complete, and a packet
    // waiting for the packetization time-out.
    std::optional<TimePoint> nextDeadline() const;

    std::vector<Output> takeOutput();
    // Every command handled since the last call, "+++" included.
    std::vector<Handled> takeHandled();
    // The packets sent on the air since the last call.
    std::vector<AirPacket> takeAir();

    // Pulls the plug: from now on the module takes nothing, answers nothing
    // and stores nothing. A store under way is lost, the memory keeps what it
    // held before; so are answers not yet taken and data not yet on the air.
    void powerOff();

    bool poweredOn() const { return poweredOn_; }
    bool inCommandMode() const { return commandMode_; }
    const ModemParameters& parameters() const { return parameters_; }
    // What the non-volatile memory holds: the values at power-on, or of the last ATWR.
    const ModemParameters& stored() const { return stored_; }
    const ModemIdentity& identity() const { return identity_; }

private:
    // Bytes that came while ATWR was storing, taken up once it is done.
    struct HeldInput {
        std::string bytes;
        bool atLineRate;
        TimePoint at;
    };
    struct Storing {
        TimePoint doneAt;
        ModemParameters values;
    };

    std::chrono::milliseconds guardTime() const;
    void take(std::string_view bytes, bool atLineRate, TimePoint now, TimePoint arrived);
    void dataByte(char c, TimePoint now);
    void commandByte(char c, TimePoint now, TimePoint arrived);
    void handleLine(TimePoint now, TimePoint arrived);
    std::optional<std::string> execute(const std::string& name, const std::string& value, TimePoint now);
    void finishStoring();
    void reset();
    bool restarting(TimePoint now) const { return restartUntil_ && now < *restartUntil_; }
    void enterCommandMode(TimePoint at);
    void leaveCommandMode();
    void applyBaudCode();
    void send(std::string bytes, TimePoint notBefore = {});
    TimePoint answerTime(const std::string& name, TimePoint now) const;
    std::chrono::nanoseconds packetizationTimeout() const;
    void toAir(std::string_view bytes, TimePoint now);
    void releaseHeldPlusses(TimePoint now);
    bool airPending() const { return !pendingAir_.bytes.empty() || pendingAir_.garbled > 0; }
    void sendAirPacket(TimePoint at);

    ModemParameters parameters_;
    ModemParameters stored_;
    ModemIdentity identity_;
    Faults faults_;
    std::chrono::milliseconds storingTime_;
    StoreFunction store_;
    bool poweredOn_ = true;
    std::optional<Storing> storing_;
    std::deque<HeldInput> held_;
    std::optional<TimePoint> resetAt_;      // ATFR's reset is due
    std::optional<TimePoint> restartUntil_; // the module restarts after a reset and takes no input
    unsigned lineBaudCode_;                 // the rate the serial side runs at, once queued output has gone
    TimePoint lastInput_;                   // the last byte received at any speed
    TimePoint firstPlus_{};
    int plusCount_ = 0; // '+' held back as a possible escape sequence; 3: waiting for the guard time after it
    bool commandMode_ = false;
    TimePoint commandDeadline_{};
    std::string line_; // the command line typed so far
    bool lineOverflow_ = false;
    std::vector<Output> output_;
    std::vector<Handled> handled_;
    AirPacket pendingAir_; // collected for the next packet
    std::vector<AirPacket> air_;
};

} // namespace vandrel::tools::sim
