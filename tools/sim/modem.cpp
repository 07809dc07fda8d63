#include "modem.h"

#include "command_line.h"
#include "hex_text.h"

#include <utility>

namespace vandrel::tools::sim {

namespace {

// Longer command lines are answered "ERROR"; the module's buffer is small too.
constexpr std::size_t kMaxLineLength = 80;
constexpr std::size_t kMaxKeyDigits = 32;

const std::string kOk = "OK\r";

} // namespace

Modem::Modem(const ModemParameters& start, Faults faults, StoreFunction store, TimePoint powerOn)
    : parameters_(start)
    , faults_(std::move(faults))
    , store_(std::move(store))
    , lineBaudCode_(start.bd)
    , lastInput_(powerOn)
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
        plusCount_ = 0;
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
    if (commandMode_ && now >= commandDeadline_)
        leaveCommandMode();
}

std::optional<Modem::TimePoint> Modem::nextDeadline() const
{
    if (commandMode_)
        return commandDeadline_;
    if (plusCount_ == 3)
        return lastInput_ + guardTime();
    return std::nullopt;
}

std::vector<Modem::Output> Modem::takeOutput()
{
    return std::exchange(output_, {});
}

std::vector<Modem::Handled> Modem::takeHandled()
{
    return std::exchange(handled_, {});
}

// In data mode every byte goes to the radio; only "+++" with silence of the
// guard time before it, its three characters within the guard time, and then
// silence again (checked by advance) opens command mode.
void Modem::dataByte(char c, TimePoint now)
{
    if (c == '+') {
        if (plusCount_ > 0 && plusCount_ < 3 && now - firstPlus_ < guardTime()) {
            ++plusCount_;
            return;
        }
        if (now - lastInput_ >= guardTime()) {
            plusCount_ = 1;
            firstPlus_ = now;
            return;
        }
    }
    plusCount_ = 0;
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
    if (!reply) {
        send("ERROR\r");
        return;
    }
    send(*reply);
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
    plusCount_ = 0;
    commandMode_ = true;
    line_.clear();
    lineOverflow_ = false;
    // The third '+' was the last byte before the guard time.
    handled_.push_back(Handled{"+++", lastInput_});
    send(kOk);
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

void Modem::send(std::string bytes)
{
    output_.push_back(Output{std::move(bytes), -1});
}

} // namespace vandrel::tools::sim
