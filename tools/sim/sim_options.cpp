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
constexpr int kMaxStoreMs = 10000;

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
    const std::optional<std::uint64_t> value = hex ? parseHex64(text) : parseDecimal(text);
    if (!value || *value < min || *value > max)
        return "'" + text + "' is not " + (hex ? "a hexadecimal number" : "a number") + " in the range " +
            (hex ? formatHex(min) + ".." + formatHex(max) : std::to_string(min) + ".." + std::to_string(max));
    target = static_cast<std::remove_cvref_t<decltype(target)>>(*value);
    return {};
}

// "CH" in any letter case, or "+++" where `escapeToo`; upper case into `name`.
std::string takeCommandName(const std::string& text, std::string& name, bool escapeToo = false)
{
    name = text;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (escapeToo && name == "+++")
        return {};
    if (name.size() != 2 || !std::isalnum(static_cast<unsigned char>(name[0])) ||
        !std::isalnum(static_cast<unsigned char>(name[1])))
        return "'" + text + "' is not a two-letter command such as CH";
    return {};
}

std::string takeCommandName(const std::string& text, std::set<std::string>& target)
{
    std::string name;
    if (std::string error = takeCommandName(text, name); !error.empty())
        return error;
    target.insert(name);
    return {};
}

// "CH:500" or "+++:1500": a command (or the escape sequence) and a time in
// ms from `minMs`; with `msOptional` a bare "CH" means 0 ms.
std::string takeCommandAndTime(const std::string& text, int minMs, bool msOptional, std::string& name, int& ms)
{
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos && !msOptional)
        return "'" + text + "' is not COMMAND:MS such as CH:500 or +++:1500";
    if (std::string error = takeCommandName(text.substr(0, colon), name, true); !error.empty())
        return error;
    ms = 0;
    if (colon == std::string::npos)
        return {};
    return takeNumber(text.substr(colon + 1), false, minMs, kMaxLateMs, ms);
}

std::string takeLateOn(const std::string& text, std::map<std::string, int>& target)
{
    std::string name;
    int ms = 0;
    if (std::string error = takeCommandAndTime(text, 1, false, name, ms); !error.empty())
        return error;
    if (!target.emplace(name, ms).second)
        return name + " is named twice";
    return {};
}

std::string takeUnplugAfter(const std::string& text, std::optional<UnplugAfter>& target)
{
    UnplugAfter unplug;
    if (std::string error = takeCommandAndTime(text, 0, true, unplug.command, unplug.ms); !error.empty())
        return error;
    target = unplug;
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

// Any text but a CR, which would make two lines of it.
std::string takeRadioText(const std::string& text, std::vector<std::string>& target)
{
    if (text.find('\r') != std::string::npos)
        return "a radio text holds no CR";
    target.push_back(text);
    return {};
}

using Reader = std::function<std::string(const std::string&)>;

struct OptionTable {
    std::map<std::string, Reader> valued;
    std::map<std::string, bool*> flags;
};

OptionTable modemOptionTable(ModemOptions& m)
{
    return OptionTable{
        {
            {"--baud-code", [&](const std::string& v) { return takeNumber(v, false, 0, kMaxBaudCode, m.baudCode); }},
            {"--channel", [&](const std::string& v) { return takeNumber(v, true, 0x0C, 0x17, m.channel); }},
            {"--power", [&](const std::string& v) { return takeNumber(v, false, 0, 4, m.power); }},
            {"--guard-ms", [&](const std::string& v) { return takeNumber(v, false, 2, 0xCE4, m.guardMs); }},
            {"--ct", [&](const std::string& v) { return takeNumber(v, true, 2, 0xFFFF, m.ct); }},
            {"--serial", [&](const std::string& v) { return takeNumber(v, true, 1, UINT64_MAX, m.serial); }},
            {"--firmware", [&](const std::string& v) { return takeNumber(v, true, 0, 0xFFFF, m.firmware); }},
            {"--store-ms", [&](const std::string& v) { return takeNumber(v, false, 0, kMaxStoreMs, m.storeMs); }},
            {"--state", [&](const std::string& v) { return takeText(v, m.statePath); }},
            {"--error-on", [&](const std::string& v) { return takeCommandName(v, m.errorOn); }},
            {"--silent-on", [&](const std::string& v) { return takeCommandName(v, m.silentOn); }},
            {"--late-on", [&](const std::string& v) { return takeLateOn(v, m.lateOnMs); }},
            {"--vanish-after", [&](const std::string& v) { return takeNumber(v, false, 1, INT32_MAX, m.vanishAfter); }},
            {"--unplug-after", [&](const std::string& v) { return takeUnplugAfter(v, m.unplugAfter); }},
            {"--unplug-idle-ms",
             [&](const std::string& v) { return takeNumber(v, false, 0, INT32_MAX, m.unplugIdleMs); }},
        },
        {{"--split", &m.split}},
    };
}

OptionTable globalOptionTable(SimOptions& o)
{
    return OptionTable{
        {
            {"--com", [&](const std::string& v) { return takeNumber(v, false, 1, kMaxCom, o.com); }},
            {"--ports-dir", [&](const std::string& v) { return takeText(v, o.portsDir); }},
            {"--record", [&](const std::string& v) { return takeText(v, o.recordPath); }},
            {"--seed", [&](const std::string& v) { return takeNumber(v, false, 0, UINT64_MAX, o.seed); }},
            {"--timing", [&](const std::string& v) { return takeText(v, o.timingPath); }},
            {"--air-flood", [&](const std::string& v) { return takeAirFlood(v, o.airFlood); }},
            {"--rx-fifo", [&](const std::string& v) { return takeNumber(v, false, 1, 64, o.rxFifo); }},
            {"--air-start-ms", [&](const std::string& v) { return takeNumber(v, false, 0, INT32_MAX, o.airStartMs); }},
            {"--radio-lines", [&](const std::string& v) { return takeNumber(v, false, 1, INT32_MAX, o.radioLinesMs); }},
            {"--radio-text", [&](const std::string& v) { return takeRadioText(v, o.radioTexts); }},
            {"--air", [&](const std::string& v) { return takeText(v, o.airPath); }},
            {"--fleet", [&](const std::string& v) { return takeText(v, o.fleetPath); }},
            {"--gap-ms", [&](const std::string& v) { return takeNumber(v, false, 0, kMaxLateMs, o.gapMs); }},
            {"--state-dir", [&](const std::string& v) { return takeText(v, o.stateDir); }},
        },
        {{"--noise", &o.noise},
         {"--paced", &o.paced},
         {"--same-port", &o.samePort},
         {"--help", &o.help},
         {"-h", &o.help}},
    };
}

// Reads "--name value", "--name=value" and flags through `table`; returns an error text.
std::string parseArgs(const std::vector<std::string>& args, const OptionTable& table)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (const auto flag = table.flags.find(name); flag != table.flags.end() && !value) {
            *flag->second = true;
            continue;
        }
        const auto reader = table.valued.find(name);
        if (reader == table.valued.end())
            return "unknown option " + args[i];
        if (!value) {
            if (i + 1 == args.size())
                return name + " needs a value";
            value = args[++i];
        }
        if (std::string error = reader->second(*value); !error.empty())
            return name + ": " + error;
    }
    return {};
}

} // namespace

ParsedOptions parseOptions(const std::vector<std::string>& args)
{
    ParsedOptions parsed;
    SimOptions& o = parsed.options;
    OptionTable table = globalOptionTable(o);
    OptionTable modem = modemOptionTable(o.modem);
    table.valued.merge(modem.valued);
    table.flags.merge(modem.flags);
    parsed.error = parseArgs(args, table);
    if (!parsed.error.empty())
        return parsed;
    if (!o.radioTexts.empty() && o.radioLinesMs == 0)
        parsed.error = "--radio-text needs --radio-lines";
    else if (o.fleetPath.empty() && (o.samePort || !o.stateDir.empty()))
        parsed.error = "--same-port and --state-dir go with --fleet";
    else if (!o.fleetPath.empty() && !o.modem.statePath.empty())
        parsed.error = "--state names the file of one modem; a fleet takes --state-dir, or state= on a modem's line";
    else
        parsed.error = conflictingModemOptions(o.modem);
    return parsed;
}

std::string parseModemWords(const std::vector<std::string>& words, ModemOptions& options)
{
    SimOptions unused;
    const OptionTable global = globalOptionTable(unused);
    std::vector<std::string> args;
    for (const std::string& word : words) {
        const std::string name = "--" + word.substr(0, word.find('='));
        if (global.valued.contains(name) || global.flags.contains(name))
            return name.substr(2) + " is for the whole fleet, on the command line";
        args.push_back("--" + word);
    }
    std::string error = parseArgs(args, modemOptionTable(options));
    if (error.starts_with("--"))
        error.erase(0, 2);
    return error;
}

ModemOptions mergedModemOptions(const ModemOptions& base, const ModemOptions& line)
{
    ModemOptions merged = line;
    const auto inherit = [](auto& value, const auto& fallback) {
        if (!value)
            value = fallback;
    };
    inherit(merged.baudCode, base.baudCode);
    inherit(merged.channel, base.channel);
    inherit(merged.power, base.power);
    inherit(merged.guardMs, base.guardMs);
    inherit(merged.ct, base.ct);
    inherit(merged.serial, base.serial);
    inherit(merged.firmware, base.firmware);
    inherit(merged.storeMs, base.storeMs);
    inherit(merged.unplugAfter, base.unplugAfter);
    inherit(merged.unplugIdleMs, base.unplugIdleMs);
    inherit(merged.vanishAfter, base.vanishAfter);
    if (merged.statePath.empty())
        merged.statePath = base.statePath;
    merged.errorOn.insert(base.errorOn.begin(), base.errorOn.end());
    merged.silentOn.insert(base.silentOn.begin(), base.silentOn.end());
    merged.lateOnMs.insert(base.lateOnMs.begin(), base.lateOnMs.end()); // the line's times stay
    merged.split = line.split || base.split;
    return merged;
}

std::string conflictingModemOptions(const ModemOptions& options)
{
    for (const std::string& name : options.errorOn)
        if (options.silentOn.contains(name))
            return "--error-on and --silent-on both name " + name;
    for (const auto& [name, ms] : options.lateOnMs)
        if (options.silentOn.contains(name))
            return "--late-on and --silent-on both name " + name;
    return {};
}

std::uint64_t defaultSerial(int com, int index)
{
    return 0x0013A20040000000ULL + (static_cast<std::uint64_t>(com & 0xFF) << 16) +
        static_cast<std::uint64_t>(index & 0xFFFF);
}

std::string usageText()
{
    return R"(Usage: vandrel-sim [options]
       vandrel-sim --fleet FILE [options]
Simulates an XBee-PRO 802.15.4 modem in AT command mode on a pseudo-terminal
and prints "COM<n> <device>" when it is ready. With --fleet, a sequence of
modems, one after another, on one COM number.

The modem:
  --com N            map the modem to COMN (1..50); default: the first free number
  --ports-dir DIR    folder of the port links (default DataFolder/ports/)
  --state FILE       the modem's stored parameters (default DataFolder/sim/com<N>.ini;
                     not for a fleet)
  --baud-code N      start baud code 0..7 (1200..115200), instead of the stored one
  --channel HEX      start channel C..17
  --power N          start power level 0..4
  --guard-ms N       start guard time GT in ms (2..3300)
  --ct HEX           start command-mode time-out CT in units of 100 ms (2..FFFF)
  --serial HEX       serial number, up to 16 hex digits (ATSH, ATSL); default from the
                     COM number
  --firmware HEX     firmware version (ATVR, 0..FFFF, default 10EC)
  --store-ms MS      how long ATWR takes to store before its answer (0..10000, default 40)
Faults:
  --error-on XX      answer ERROR to command ATXX (repeatable)
  --silent-on XX     neither carry out nor answer command ATXX (repeatable)
  --late-on XX:MS    carry out ATXX at once but answer it MS ms late; "+++:MS" delays the
                     "OK" to "+++" (repeatable)
  --split            send replies one byte at a time, a few ms apart
  --vanish-after N   after N commands ("+++" included) and the last answer, close the port
                     and exit (a fleet's modem is unplugged so)
  --unplug-after XX[:MS]  pull the plug MS ms (default 0) after ATXX (or "+++") arrived
  --unplug-idle-ms MS     pull the plug once the modem has left command mode after an
                     ATWR and the line has been quiet for MS ms (0 = never; in a fleet
                     the default is the guard time + 2000 ms)
The line and the air:
  --noise            now and then send a few random bytes (never CR) while idle
  --seed N           seed of the noise and the radio lines
  --paced            send every byte in its time on the wire (10 bits at the line rate)
  --rx-fifo N        the client's serial port hands on received bytes N at a time, or after
                     4 byte times of quiet, like a UART's receive FIFO (1..64); implies --paced
  --air-flood KIND   in data mode, data from the air at the line's full rate:
                     "lines" (numbered, CR-terminated) or "bytes" (no CR); implies --paced
  --air-start-ms MS  begin the flood MS after start (default 0)
  --radio-lines MS   in transparent mode, a data line from other stations every MS ms
                     (scores, now and then an empty line; seeded by --seed)
  --radio-text TEXT  the radio lines carry these texts in turn (repeatable), such as OK
Records:
  --record FILE      append every command received, one per line (keys hidden)
  --air FILE         append what the modem transmits: "<ns> data <text>" per packet of
                     bytes received at its rate in transparent mode (keys hidden), and
                     "<ns> garbled <count>" for bytes received at another rate
  --timing FILE      append "<ns> reply|command <text>" per answer sent and command
                     received, on the CLOCK_MONOTONIC clock (keys hidden)
A fleet:
  --fleet FILE       the modems, one a line, each with its options as name=value words
                     ("serial=0013A20040000001 baud-code=4 error-on=WR"); the modem options
                     above are every modem's defaults
  --same-port        the port stays; only the modem behind it changes
  --gap-ms MS        between one modem's unplugging and the next one's (default 500)
  --state-dir DIR    the modems' state files <serial>.ini (default DataFolder/sim/)
  -h, --help         show this text
SIGUSR1 pulls the plug of the modem now (or plugs the next one in during a gap).
DataFolder is $XDG_DATA_HOME/Hollin/Tarnfield/ or ~/.local/share/Hollin/Tarnfield/.
)";
}

} // namespace vandrel::tools::sim
