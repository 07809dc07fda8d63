#pragma once
// The command line of vandrel-sim, and the options of one modem of a fleet.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vandrel::tools::sim {

// Data arriving over the air while the modem is in data mode, sent on at the
// line's full rate: short numbered lines ("0000001" CR, ...) or printable
// bytes that never include a CR.
enum class AirFlood { None, Lines, Bytes };

// The plug is pulled this long after the command (or "+++") arrived.
struct UnplugAfter {
    std::string command;
    int ms = 0;
};

// What one modem is, holds and does wrong: the options that a line of a
// fleet file may give, and that the command line gives the single modem (or
// every modem of a fleet, unless its line says otherwise).
struct ModemOptions {
    // Values that win over the stored ones.
    std::optional<unsigned> baudCode;
    std::optional<unsigned> channel;
    std::optional<unsigned> power;
    std::optional<unsigned> guardMs;
    std::optional<unsigned> ct; // command-mode time-out, x 100 ms
    std::optional<std::uint64_t> serial;
    std::optional<unsigned> firmware;
    std::optional<int> storeMs; // ATWR's storing time
    std::string statePath;      // empty = the default state file
    std::set<std::string> errorOn;
    std::set<std::string> silentOn;
    std::map<std::string, int> lateOnMs; // command (or "+++") -> how late its answer comes
    bool split = false;
    int vanishAfter = 0; // 0 = never
    std::optional<UnplugAfter> unplugAfter;
    std::optional<int> unplugIdleMs; // 0 = never
};

struct SimOptions {
    int com = 0;            // the port number to map; 0 = the first free one
    std::string portsDir;   // empty = DataFolder + "ports/"
    std::string recordPath; // empty = no record
    bool noise = false;
    std::optional<std::uint64_t> seed;
    std::string timingPath; // empty = no timing record
    bool paced = false;     // every byte takes its time on the wire
    int rxFifo = 0;         // paced: bytes handed to the client at a time; 0 = each at once
    AirFlood airFlood = AirFlood::None;
    int airStartMs = 0;                  // the flood begins this long after start
    int radioLinesMs = 0;                // a data line from the air this often in transparent mode; 0 = none
    std::vector<std::string> radioTexts; // the lines' texts in turn; empty = made up
    std::string airPath;                 // empty = no record of what goes on the air
    std::string fleetPath;               // empty = one modem
    bool samePort = false;               // a fleet's modems come and go behind one port that stays
    int gapMs = 500;                     // between one modem of a fleet and the next
    std::string stateDir;                // a fleet's state files; empty = DataFolder + "sim/"
    ModemOptions modem;
    bool help = false;
};

struct ParsedOptions {
    SimOptions options;
    std::string error; // not empty when the command line is not usable
};

// Reads the arguments after the program name. Options take their value as the
// next argument or after "=" ("--com 3", "--com=3").
ParsedOptions parseOptions(const std::vector<std::string>& args);

// Reads the words of one line of a fleet file ("serial=0013A20040000001",
// "error-on=WR", "split"): the modem options without their "--", each value
// after "=". Returns an error text, empty on success.
std::string parseModemWords(const std::vector<std::string>& words, ModemOptions& options);

// `line` over `base`: a value the line gives wins, sets of commands join.
ModemOptions mergedModemOptions(const ModemOptions& base, const ModemOptions& line);

// Options of one modem that cannot go together; empty when there are none.
std::string conflictingModemOptions(const ModemOptions& options);

// The serial number of a modem given none: 0013A200 40CCIIII, with CC the
// COM number and IIII its place in a fleet (from 1; 0 for a single modem),
// so that modems on other ports or further down a fleet differ.
std::uint64_t defaultSerial(int com, int index);

std::string usageText();

} // namespace vandrel::tools::sim
