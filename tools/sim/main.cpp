// vandrel-sim: a simulated XBee-PRO 802.15.4 modem in AT command mode on a pseudo-terminal.

#include "files/data_folder_path.h"
#include "modem.h"
#include "port_link.h"
#include "pseudo_terminal.h"
#include "record_file.h"
#include "signal_pipe.h"
#include "sim_loop.h"
#include "sim_options.h"
#include "state_file.h"

#include <cstdio>
#include <chrono>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace vandrel::tools::sim;

namespace {

constexpr int kMaxComNumber = 50;

int fail(const std::string& message)
{
    std::fprintf(stderr, "vandrel-sim: %s\n", message.c_str());
    return 1;
}

// A folder given on the command line, or one below DataFolder.
std::string folderOrData(const std::string& given, const std::string& below, std::string& error)
{
    if (!given.empty())
        return given;
    // The program's own rule, so that both find the same port map.
    const std::string data = vandrel::files::dataFolderPath().value_or(std::string());
    if (data.empty())
        error = "no data folder: set HOME or XDG_DATA_HOME to an absolute path, or give --ports-dir and --state";
    return data.empty() ? std::string() : data + below;
}

} // namespace

int main(int argc, char* argv[])
{
    const ParsedOptions parsed = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "vandrel-sim: %s\n%s", parsed.error.c_str(), usageText().c_str());
        return 2;
    }
    const SimOptions& options = parsed.options;
    if (options.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }

    const int signalFd = installSignalPipe();
    if (signalFd < 0)
        return fail("cannot install the signal handlers");

    std::string error;
    const std::string portsDir = folderOrData(options.portsDir, "ports/", error);
    if (!error.empty())
        return fail(error);
    // The serial side of a PC starts at 9600 whatever the modem's rate is.
    PseudoTerminal port(9600, error);
    if (!port.valid())
        return fail(error);
    PortLink link(portsDir, options.com, kMaxComNumber, port.slavePath(), error);
    if (!link.valid())
        return fail(error);
    const std::string statePath = folderOrData(options.statePath, "sim/com" + std::to_string(link.number()) + ".ini",
                                               error);
    if (!error.empty())
        return fail(error);

    const LoadedState loaded = loadState(statePath);
    if (!loaded.error.empty())
        return fail(loaded.error);
    ModemParameters start = loaded.parameters;
    if (options.baudCode)
        start.bd = *options.baudCode;
    if (options.channel)
        start.ch = *options.channel;
    if (options.power)
        start.pl = *options.power;
    if (options.guardMs)
        start.gt = *options.guardMs;

    RecordFile record;
    if (!options.recordPath.empty()) {
        if (const std::string recordError = record.open(options.recordPath); !recordError.empty())
            return fail(recordError);
    }
    RecordFile timing;
    if (!options.timingPath.empty()) {
        if (const std::string timingError = timing.open(options.timingPath); !timingError.empty())
            return fail(timingError);
    }
    RecordFile air;
    if (!options.airPath.empty()) {
        if (const std::string airError = air.open(options.airPath); !airError.empty())
            return fail(airError);
    }

    auto store = [statePath](const ModemParameters& parameters) {
        const std::string storeError = storeState(statePath, parameters);
        if (!storeError.empty())
            std::fprintf(stderr, "vandrel-sim: ATWR failed: %s\n", storeError.c_str());
        return storeError.empty();
    };
    Modem::Faults faults{options.errorOn, options.silentOn, {}};
    for (const auto& [name, ms] : options.lateOnMs)
        faults.lateOn[name] = std::chrono::milliseconds(ms);
    Modem modem(start, std::move(faults), store, Modem::Clock::now());

    LoopSettings settings;
    settings.split = options.split;
    settings.noise = options.noise;
    settings.seed = options.seed ? *options.seed : std::random_device{}();
    settings.vanishAfter = options.vanishAfter;
    // A flood at the line's full rate, and a receive FIFO, need the line's pace.
    settings.paced = options.paced || options.airFlood != AirFlood::None || options.rxFifo > 0;
    settings.rxFifo = static_cast<std::size_t>(options.rxFifo);
    settings.airFlood = options.airFlood;
    settings.airStart = std::chrono::milliseconds(options.airStartMs);
    settings.radioLines = std::chrono::milliseconds(options.radioLinesMs);

    std::printf("COM%d %s\n", link.number(), port.slavePath().c_str());
    std::fflush(stdout);

    SimLoop loop(port, modem, record, timing, air, settings);
    const LoopResult result = loop.run(signalFd);
    port.close();
    link.remove();
    if (!result.error.empty())
        return fail(result.error);
    if (result.vanished)
        std::fprintf(stderr, "vandrel-sim: port closed after %d commands\n", options.vanishAfter);
    return 0;
}
