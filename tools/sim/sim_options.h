#pragma once
// The command line of vandrel-sim.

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

struct SimOptions {
    int com = 0;            // the port number to map; 0 = the first free one
    std::string portsDir;   // empty = DataFolder + "ports/"
    std::string statePath;  // empty = DataFolder + "sim/com<N>.ini"
    std::string recordPath; // empty = no record
    std::set<std::string> errorOn;
    std::set<std::string> silentOn;
    std::map<std::string, int> lateOnMs; // command (or "+++") -> how late its answer comes
    bool noise = false;
    std::optional<std::uint64_t> seed;
    bool split = false;
    int vanishAfter = 0;    // 0 = never
    std::string timingPath; // empty = no timing record
    bool paced = false;     // every byte takes its time on the wire
    int rxFifo = 0;         // paced: bytes handed to the client at a time; 0 = each at once
    AirFlood airFlood = AirFlood::None;
    int airStartMs = 0;   // the flood begins this long after start
    int radioLinesMs = 0; // a data line from the air this often in transparent mode; 0 = none
    std::string airPath;  // empty = no record of what goes on the air
    // Start values that win over the stored ones.
    std::optional<unsigned> baudCode;
    std::optional<unsigned> channel;
    std::optional<unsigned> power;
    std::optional<unsigned> guardMs;
    bool help = false;
};

struct ParsedOptions {
    SimOptions options;
    std::string error; // not empty when the command line is not usable
};

// Reads the arguments after the program name. Options take their value as the
// next argument or after "=" ("--com 3", "--com=3").
ParsedOptions parseOptions(const std::vector<std::string>& args);

std::string usageText();

} // namespace vandrel::tools::sim
