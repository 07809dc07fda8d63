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

constexpr char kOk[] = "OK\r";

} // namespace

Modem::Modem(Setup setup, StoreFunction store, TimePoint powerOn)
    : parameters_(setup.start.value_or(setup.stored)), stored_(setup.stored), identity_(setup.identity),
      faults_(std::move(setup.faults)), storingTime_(setup.storingTime), store_(std::move(store)),
      lineBaudCode_(parameters_.bd), lastInput_(powerOn)
{
}

Modem::Modem(const ModemParameters& start, Faults faults, StoreFunction store, TimePoint powerOn)
    : Modem(Setup{start, std::nullopt, {}, std::move(faults)}, std::move(store), powerOn)
{
}

std::chrono::milliseconds Modem::guardTime() const
{
    return std::chrono::milliseconds(parameters_.gt);
}

void Modem::receive(std::string_view bytes, bool atLineRate, TimePoint now)
{
    if (!poweredOn_)
        return;
    advance(now);
    if (bytes.empty() || restarting(now))
        return;
    // While ATWR writes its memory the module reads no input; the bytes wait
    // in its receive buffer.
    if (storing_) {
        held_.push_back(HeldInput{std::string(bytes), atLineRate, now});
        return;
    }
    take(bytes, atLineRate, now, now);
}

// Bytes read at `now` that came in at `arrived` (earlier when they waited for a store).
void Modem::take(std::string_view bytes, bool atLineRate, TimePoint now, TimePoint arrived)
{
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
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (storing_) {
            // An ATWR among them: the rest waits for its store.
            held_.push_front(HeldInput{std::string(bytes.substr(i)), atLineRate, arrived});
            return;
        }
        if (commandMode_)
            commandByte(bytes[i], now, arrived);
        else
            dataByte(bytes[i], now);
        lastInput_ = now;
    }
}

void Modem::advance(TimePoint now)
{
    if (!poweredOn_)
        return;
    // The end of a store and ATFR's reset, in the order they fall due.
    for (;;) {
        const bool storeDue = storing_ && storing_->doneAt <= now;
        const bool resetDue = resetAt_ && *resetAt_ <= now;
        if (storeDue && (!resetDue || storing_->doneAt <= *resetAt_))
            finishStoring();
        else if (resetDue)
            reset();
        else
            break;
    }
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
    if (!poweredOn_)
        return std::nullopt;
    std::optional<TimePoint> next;
    const auto earliest = [&next](TimePoint at) { next = next ? std::min(*next, at) : at; };
    if (storing_)
        earliest(storing_->doneAt);
    if (resetAt_)
        earliest(*resetAt_);
    if (commandMode_) {
        earliest(commandDeadline_);
        return next;
    }
    if (plusCount_ == 3)
        earliest(lastInput_ + guardTime());
    else if (plusCount_ > 0)
        earliest(firstPlus_ + guardTime());
    if (airPending())
        earliest(lastInput_ + packetizationTimeout());
    return next;
}

void Modem::powerOff()
{
    poweredOn_ = false;
    storing_.reset();
    held_.clear();
    resetAt_.reset();
    output_.clear();
    pendingAir_ = {};
    plusCount_ = 0;
    commandMode_ = false;
    line_.clear();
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

void Modem::commandByte(char c, TimePoint now, TimePoint arrived)
{
    if (c == '\r') {
        handleLine(now, arrived);
        line_.clear();
        lineOverflow_ = false;
    } else if (line_.size() < kMaxLineLength) {
        line_ += c;
    } else {
        lineOverflow_ = true;
    }
}

void Modem::handleLine(TimePoint now, TimePoint arrived)
{
    handled_.push_back(Handled{recordableText(line_), arrived});
    const std::optional<CommandLine> command = parseCommandLine(line_);
    if (command && faults_.silentOn.contains(command->name))
        return;
    const bool refused = !command || lineOverflow_ || faults_.errorOn.contains(command->name);
    // ATWR answers once its values are stored (see finishStoring).
    if (!refused && command->name == "WR" && command->value.empty()) {
        commandDeadline_ = now + std::chrono::milliseconds(parameters_.ct * 100ULL);
        storing_ = Storing{now + storingTime_, parameters_};
        if (storingTime_.count() == 0)
            finishStoring();
        return;
    }
    std::optional<std::string> reply;
    if (!refused)
        reply = execute(command->name, command->value, now);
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
std::optional<std::string> Modem::execute(const std::string& name, const std::string& value, TimePoint now)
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
    // The rest are queries of read-only values and actions: none takes a value.
    if (!value.empty())
        return std::nullopt;
    if (name.empty() || name == "CN" || name == "AC")
        return kOk;
    if (name == "SH")
        return formatHex(identity_.serial >> 32) + "\r";
    if (name == "SL")
        return formatHex(identity_.serial & 0xFFFFFFFFULL) + "\r";
    if (name == "VR")
        return formatHex(identity_.firmware) + "\r";
    if (name == "RE") {
        parameters_ = ModemParameters{};
        return kOk;
    }
    if (name == "FR") {
        resetAt_ = now + kResetDelay;
        return kOk;
    }
    return std::nullopt;
}

// The values are in the memory now; the input that waited meanwhile is read
// as the module reads its buffer, all at once.
void Modem::finishStoring()
{
    const Storing done = *std::exchange(storing_, std::nullopt);
    const bool stored = store_ && store_(done.values);
    if (stored)
        stored_ = done.values;
    send(stored ? kOk : "ERROR\r", answerTime("WR", done.doneAt));
    while (!held_.empty() && !storing_) {
        const HeldInput input = std::move(held_.front());
        held_.pop_front();
        take(input.bytes, input.atLineRate, done.doneAt, input.at);
    }
}

// ATFR's software reset: out of command mode, the stored values back in the
// working memory and the line at the stored rate; whatever waited for the
// air is lost, and the module takes no input until it has restarted.
void Modem::reset()
{
    const TimePoint at = *std::exchange(resetAt_, std::nullopt);
    storing_.reset();
    held_.clear();
    parameters_ = stored_;
    commandMode_ = false;
    line_.clear();
    lineOverflow_ = false;
    plusCount_ = 0;
    pendingAir_ = {};
    applyBaudCode();
    restartUntil_ = at + kRestartTime;
    // Silence before "+++" counts from the end of the restart.
    lastInput_ = *restartUntil_;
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
