#include "modem.h"

#include "command_line.h"
#include "hex_text.h"

#include <algorithm>
#include <utility>

namespace vandrel::tools::sim {

namespace {

// Longer command lines are answered "ERROR"; the module's buffer is small too.
constexpr std::size_t kMaxLineLength = 80;
constexpr std::size_t kMaxKeyDigits = 32;
// The most RF data one packet of the module carries; a longer stream of
// serial data goes out in packets of this size.
constexpr std::size_t kMaxPacketBytes = 100;
// The module's factory packetization time-out RO, in character times: data in
// transparent mode goes on the air after this much silence on the serial line.
constexpr long long kPacketizationCharacters = 3;

const std::string kOk = "OK\r";

} // namespace

Modem::Modem(const ModemParameters& start, Faults faults, StoreFunction store, TimePoint powerOn)
    : parameters_(start), faults_(std::move(faults)), store_(std::move(store)), lineBaudCode_(start.bd),
      lastInput_(powerOn)
{
}

std::chrono::milliseconds Modem::guardTime() const
{
    return std::chrono::milliseconds(parameters_.gt);
}

void Modem::receive(std::string_view bytes, bool atLineRate, TimePoint now)
{
    advance(now);
    if (bytes.empty())
        return;
    if (!atLineRate) {
        // The module's receiver turns them into other bytes: in transparent
        // mode those are data like any other, and break an escape sequence.
        if (!commandMode_) {
            releaseHeldPlusses(now);
            pendingAir_.garbled += bytes.size();
        }
        lastInput_ = now;
        return;
    }
    for (char c : bytes) {
        if (commandMode_)
            commandByte(c, now);
        else
            dataByte(c, now);
        lastInput_ = now;
    }
}

void Modem::advance(TimePoint now)
{
    if (!commandMode_ && plusCount_ == 3 && now - lastInput_ >= guardTime())
        enterCommandMode(lastInput_ + guardTime());
    // One or two '+' whose sequence can no longer be complete in time are data.
    if (!commandMode_ && plusCount_ > 0 && plusCount_ < 3 && now - firstPlus_ >= guardTime())
        releaseHeldPlusses(now);
    if (airPending() && now - lastInput_ >= packetizationTimeout())
        sendAirPacket(lastInput_ + packetizationTimeout());
    if (commandMode_ && now >= commandDeadline_)
        leaveCommandMode();
}

std::optional<Modem::TimePoint> Modem::nextDeadline() const
{
    if (commandMode_)
        return commandDeadline_;
    std::optional<TimePoint> next;
    const auto earliest = [&next](TimePoint at) { next = next ? std::min(*next, at) : at; };
    if (plusCount_ == 3)
        earliest(lastInput_ + guardTime());
    else if (plusCount_ > 0)
        earliest(firstPlus_ + guardTime());
    if (airPending())
        earliest(lastInput_ + packetizationTimeout());
    return next;
}

std::vector<Modem::Output> Modem::takeOutput()
{
    return std::exchange(output_, {});
}

std::vector<Modem::Handled> Modem::takeHandled()
{
    return std::exchange(handled_, {});
}

std::vector<Modem::AirPacket> Modem::takeAir()
{
    return std::exchange(air_, {});
}

// In data mode every byte goes to the radio; only "+++" with silence of the
// guard time before it, its three characters within the guard time, and then
// silence again (checked by advance) opens command mode. The module holds the
// '+' of a sequence in the making back and sends them only once the sequence
// has failed; a valid sequence never reaches the air.
void Modem::dataByte(char c, TimePoint now)
{
    if (c == '+') {
        if (plusCount_ > 0 && plusCount_ < 3 && now - firstPlus_ < guardTime()) {
            ++plusCount_;
            return;
        }
        if (now - lastInput_ >= guardTime()) {
            releaseHeldPlusses(now);
            plusCount_ = 1;
            firstPlus_ = now;
            return;
        }
    }
    releaseHeldPlusses(now);
    toAir(std::string_view(&c, 1), now);
}

void Modem::commandByte(char c, TimePoint now)
{
    if (c == '\r') {
        handleLine(now);
        line_.clear();
        lineOverflow_ = false;
    } else if (line_.size() < kMaxLineLength) {
        line_ += c;
    } else {
        lineOverflow_ = true;
    }
}

void Modem::handleLine(TimePoint now)
{
    handled_.push_back(Handled{recordableText(line_), now});
    const std::optional<CommandLine> command = parseCommandLine(line_);
    if (command && faults_.silentOn.contains(command->name))
        return;
    std::optional<std::string> reply;
    if (command && !lineOverflow_ && !faults_.errorOn.contains(command->name))
        reply = execute(command->name, command->value);
    const TimePoint answerAt = answerTime(command ? command->name : std::string(), now);
    if (!reply) {
        send("ERROR\r", answerAt);
        return;
    }
    send(*reply, answerAt);
    // Only a valid command keeps the module in command mode.
    commandDeadline_ = now + std::chrono::milliseconds(parameters_.ct * 100ULL);
    if (command->name == "CN")
        leaveCommandMode();
    else if (command->name == "AC")
        applyBaudCode();
}

// The answer to a valid command, or empty for "ERROR".
std::optional<std::string> Modem::execute(const std::string& name, const std::string& value)
{
    if (const ParameterSpec* spec = findParameter(name)) {
        unsigned& field = parameters_.*(spec->field);
        if (value.empty())
            return formatHex(field) + "\r";
        const std::optional<unsigned> number = parseHex(value);
        if (!number || *number < spec->min || *number > spec->max)
            return std::nullopt;
        field = *number;
        return kOk;
    }
    if (name == "KY") {
        // Write-only: a query says nothing about the key.
        if (value.empty() || (value.size() <= kMaxKeyDigits && isHexDigits(value)))
            return kOk;
        return std::nullopt;
    }
    if (!value.empty())
        return std::nullopt;
    if (name.empty() || name == "CN" || name == "AC")
        return kOk;
    if (name == "RE") {
        parameters_ = ModemParameters{};
        return kOk;
    }
    if (name == "WR")
        return store_ && store_(parameters_) ? std::optional(kOk) : std::nullopt;
    return std::nullopt;
}

void Modem::enterCommandMode(TimePoint at)
{
    // Data that came before the sequence goes out; the sequence itself does not.
    if (airPending())
        sendAirPacket(at);
    plusCount_ = 0;
    commandMode_ = true;
    line_.clear();
    lineOverflow_ = false;
    // The third '+' was the last byte before the guard time.
    handled_.push_back(Handled{"+++", lastInput_});
    send(kOk, answerTime("+++", at));
    commandDeadline_ = at + std::chrono::milliseconds(parameters_.ct * 100ULL);
}

// Leaving command mode, by ATCN or by the time-out, puts changed settings to
// work; for the baud code that means after the last answer at the old rate.
void Modem::leaveCommandMode()
{
    commandMode_ = false;
    line_.clear();
    lineOverflow_ = false;
    plusCount_ = 0;
    applyBaudCode();
}

void Modem::applyBaudCode()
{
    if (parameters_.bd == lineBaudCode_)
        return;
    lineBaudCode_ = parameters_.bd;
    output_.push_back(Output{{}, static_cast<int>(lineBaudCode_)});
}

void Modem::send(std::string bytes, TimePoint notBefore)
{
    output_.push_back(Output{std::move(bytes), -1, false, notBefore});
}

// A command named in lateOn is carried out when it arrives, like any other;
// only its answer waits.
Modem::TimePoint Modem::answerTime(const std::string& name, TimePoint now) const
{
    const auto late = faults_.lateOn.find(name);
    return late == faults_.lateOn.end() ? now : now + late->second;
}

std::chrono::nanoseconds Modem::packetizationTimeout() const
{
    // Start bit, 8 data bits, stop bit per character.
    return std::chrono::nanoseconds(kPacketizationCharacters * 10'000'000'000LL / bitsPerSecond(lineBaudCode_));
}

void Modem::toAir(std::string_view bytes, TimePoint now)
{
    pendingAir_.bytes += bytes;
    while (pendingAir_.bytes.size() >= kMaxPacketBytes) {
        AirPacket full{pendingAir_.bytes.substr(0, kMaxPacketBytes), pendingAir_.garbled, now};
        pendingAir_.bytes.erase(0, kMaxPacketBytes);
        pendingAir_.garbled = 0;
        air_.push_back(std::move(full));
    }
}

void Modem::releaseHeldPlusses(TimePoint now)
{
    if (plusCount_ > 0)
        toAir(std::string(static_cast<std::size_t>(plusCount_), '+'), now);
    plusCount_ = 0;
}

void Modem::sendAirPacket(TimePoint at)
{
    pendingAir_.at = at;
    air_.push_back(std::exchange(pendingAir_, {}));
}

} // namespace vandrel::tools::sim
