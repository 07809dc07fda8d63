#include "sim_options.h"

#include "hex_text.h"
#include "modem_parameters.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <functional>
#include <map>

namespace vandrel::tools::sim {

namespace {

constexpr int kMaxCom = 50;         // the program lists no port above COM50
constexpr int kMaxLateMs = 3600000; // an hour: as good as never

std::optional<std::uint64_t> parseDecimal(const std::string& text)
{
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

// Reads a value into `target` when it lies in [min, max]; returns an error text.
std::string takeNumber(const std::string& text, bool hex, std::uint64_t min, std::uint64_t max, auto& target)
{
    const std::optional<std::uint64_t> value = hex ? std::optional<std::uint64_t>(parseHex(text)) : parseDecimal(text);
    if (!value || *value < min || *value > max)
        return "'" + text + "' is not " + (hex ? "a hexadecimal number" : "a number") + " in the range " +
            (hex ? formatHex(static_cast<unsigned>(min)) + ".." + formatHex(static_cast<unsigned>(max))
                 : std::to_string(min) + ".." + std::to_string(max));
    target = static_cast<std::remove_cvref_t<decltype(target)>>(*value);
    return {};
}

std::string takeCommandName(const std::string& text, std::set<std::string>& target)
{
    std::string name = text;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.size() != 2 || !std::isalnum(static_cast<unsigned char>(name[0])) ||
        !std::isalnum(static_cast<unsigned char>(name[1])))
        return "'" + text + "' is not a two-letter command such as CH";
    target.insert(name);
    return {};
}

// "CH:500" or "+++:1500": the answer to ATCH, or the "OK" to "+++", that many ms late.
std::string takeLateOn(const std::string& text, std::map<std::string, int>& target)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos)
        return "'" + text + "' is not COMMAND:MS such as CH:500 or +++:1500";
    const std::string name = text.substr(0, colon);
    std::set<std::string> names;
    if (name != "+++") {
        if (std::string error = takeCommandName(name, names); !error.empty())
            return error;
    } else {
        names.insert(name);
    }
    int ms = 0;
    if (std::string error = takeNumber(text.substr(colon + 1), false, 1, kMaxLateMs, ms); !error.empty())
        return error;
    if (!target.emplace(*names.begin(), ms).second)
        return *names.begin() + " is named twice";
    return {};
}

std::string takeAirFlood(const std::string& text, AirFlood& target)
{
    if (text == "lines")
        target = AirFlood::Lines;
    else if (text == "bytes")
        target = AirFlood::Bytes;
    else
        return "'" + text + "' is neither lines nor bytes";
    return {};
}

std::string takeText(const std::string& text, std::string& target)
{
    if (text.empty())
        return "an empty path";
    target = text;
    return {};
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    SimOptions& o = parsed.options;
    using Reader = std::function<std::string(const std::string&)>;
    const std::map<std::string, Reader> valued{
        {"--com", [&](const std::string& v) { return takeNumber(v, false, 1, kMaxCom, o.com); }},
        {"--ports-dir", [&](const std::string& v) { return takeText(v, o.portsDir); }},
        {"--state", [&](const std::string& v) { return takeText(v, o.statePath); }},
        {"--record", [&](const std::string& v) { return takeText(v, o.recordPath); }},
        {"--error-on", [&](const std::string& v) { return takeCommandName(v, o.errorOn); }},
        {"--silent-on", [&](const std::string& v) { return takeCommandName(v, o.silentOn); }},
        {"--seed", [&](const std::string& v) { return takeNumber(v, false, 0, UINT64_MAX, o.seed); }},
        {"--vanish-after", [&](const std::string& v) { return takeNumber(v, false, 1, INT32_MAX, o.vanishAfter); }},
        {"--baud-code", [&](const std::string& v) { return takeNumber(v, false, 0, kMaxBaudCode, o.baudCode); }},
        {"--channel", [&](const std::string& v) { return takeNumber(v, true, 0x0C, 0x17, o.channel); }},
        {"--power", [&](const std::string& v) { return takeNumber(v, false, 0, 4, o.power); }},
        {"--guard-ms", [&](const std::string& v) { return takeNumber(v, false, 2, 0xCE4, o.guardMs); }},
        {"--timing", [&](const std::string& v) { return takeText(v, o.timingPath); }},
        {"--air-flood", [&](const std::string& v) { return takeAirFlood(v, o.airFlood); }},
        {"--rx-fifo", [&](const std::string& v) { return takeNumber(v, false, 1, 64, o.rxFifo); }},
        {"--air-start-ms", [&](const std::string& v) { return takeNumber(v, false, 0, INT32_MAX, o.airStartMs); }},
        {"--radio-lines", [&](const std::string& v) { return takeNumber(v, false, 1, INT32_MAX, o.radioLinesMs); }},
        {"--late-on", [&](const std::string& v) { return takeLateOn(v, o.lateOnMs); }},
        {"--air", [&](const std::string& v) { return takeText(v, o.airPath); }},
    };
    const std::map<std::string, bool*> flags{
        {"--noise", &o.noise}, {"--split", &o.split}, {"--paced", &o.paced}, {"--help", &o.help}, {"-h", &o.help}};

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (const auto flag = flags.find(name); flag != flags.end() && !value) {
            *flag->second = true;
            continue;
        }
        const auto reader = valued.find(name);
        if (reader == valued.end()) {
            parsed.error = "unknown option " + args[i];
            return parsed;
        }
        if (!value) {
            if (i + 1 == args.size()) {
                parsed.error = name + " needs a value";
                return parsed;
            }
            value = args[++i];
        }
        if (std::string error = reader->second(*value); !error.empty()) {
            parsed.error = name + ": " + error;
            return parsed;
        }
    }
    for (const std::string& name : o.errorOn)
        if (o.silentOn.contains(name))
            parsed.error = "--error-on and --silent-on both name " + name;
    for (const auto& [name, ms] : o.lateOnMs)
        if (o.silentOn.contains(name))
            parsed.error = "--late-on and --silent-on both name " + name;
    return parsed;
}

std::string usageText()
{
    return R"(Usage: vandrel-sim [options]
Simulates an XBee-PRO 802.15.4 modem in AT command mode on a pseudo-terminal
and prints "COM<n> <device>" when it is ready.

  --com N            map the modem to COMN (1..50); default: the first free number
  --ports-dir DIR    folder of the port links (default DataFolder/ports/)
  --state FILE       the modem's stored parameters (default DataFolder/sim/com<N>.ini)
  --record FILE      append every command received, one per line (keys hidden)
  --baud-code N      start baud code 0..7 (1200..115200), instead of the stored one
  --channel HEX      start channel C..17
  --power N          start power level 0..4
  --guard-ms N       start guard time GT in ms (2..3300)
  --error-on XX      answer ERROR to command ATXX (repeatable)
  --silent-on XX     never answer command ATXX (repeatable)
  --late-on XX:MS    carry out ATXX at once but answer it MS ms late; "+++:MS" delays the
                     "OK" to "+++" (repeatable)
  --noise            now and then send a few random bytes (never CR) while idle
  --seed N           seed of the noise and the radio lines
  --split            send replies one byte at a time, a few ms apart
  --vanish-after N   after N commands ("+++" included) close the port and exit
  --paced            send every byte in its time on the wire (10 bits at the line rate)
  --rx-fifo N        the client's serial port hands on received bytes N at a time, or after
                     4 byte times of quiet, like a UART's receive FIFO (1..64); implies --paced
  --air-flood KIND   in data mode, data from the air at the line's full rate:
                     "lines" (numbered, CR-terminated) or "bytes" (no CR); implies --paced
  --air-start-ms MS  begin the flood MS after start (default 0)
  --radio-lines MS   in transparent mode, a data line from other stations every MS ms
                     (scores, now and then an empty line; seeded by --seed)
  --air FILE         append what the modem transmits: "<ns> data <text>" per packet of
                     bytes received at its rate in transparent mode (keys hidden), and
                     "<ns> garbled <count>" for bytes received at another rate
  --timing FILE      append "<ns> reply|command <text>" per answer sent and command
                     received, on the CLOCK_MONOTONIC clock (keys hidden)
  -h, --help         show this text
DataFolder is $XDG_DATA_HOME/Hollin/Tarnfield/ or ~/.local/share/Hollin/Tarnfield/.
)";
}

} // namespace vandrel::tools::sim
