// vandrel-sim: a simulated XBee-PRO 802.15.4 modem in AT command mode on a pseudo-terminal.

#include "files/data_folder_path.h"
#include "fleet_file.h"
#include "modem.h"
#include "port_link.h"
#include "pseudo_terminal.h"
#include "record_file.h"
#include "signal_pipe.h"
#include "sim_loop.h"
#include "sim_options.h"
#include "state_file.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <poll.h>
#include <unistd.h>

using namespace vandrel::tools::sim;

namespace {

constexpr int kMaxComNumber = 50;
// A fleet's modem is unplugged this long after the client went quiet, beyond
// its guard time: the pause before a "+++" that reads it back must not count.
constexpr int kIdleBeyondGuardMs = 2000;

// Returns the exit status for run-time failures, so that main can report and leave in one
// statement. Bad options and bad fleet files end with 2 instead.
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
    // The error is written only on failure and never cleared here, so several calls can share one
    // string and be checked once afterwards.
    if (data.empty())
        error = "no data folder: set HOME or XDG_DATA_HOME to an absolute path, or give --ports-dir and --state";
    return data.empty() ? std::string() : data + below;
}

// 16 hexadecimal digits, as the records and the ready line name a modem.
std::string serialText(std::uint64_t serial)
{
    char text[20];
    std::snprintf(text, sizeof text, "%016" PRIX64, serial);
    return text;
}

// Lays the options that were given over the loaded values. The tests ask whether an option is
// present, not whether it is nonzero, so a given 0 also replaces the loaded value.
ModemParameters withStartValues(ModemParameters values, const ModemOptions& modem)
{
    if (modem.baudCode)
        values.bd = *modem.baudCode;
    if (modem.channel)
        values.ch = *modem.channel;
    if (modem.power)
        values.pl = *modem.power;
    if (modem.guardMs)
        values.gt = *modem.guardMs;
    if (modem.ct)
        values.ct = *modem.ct;
    return values;
}

// Joins the settings shared by the whole run with those of one modem. The idle time before
// unplugging and the modem's tag are not set here; main adds them, since they depend on the start
// values and the serial number.
LoopSettings loopSettings(const SimOptions& options, const ModemOptions& modem, std::uint64_t seed)
{
    LoopSettings settings;
    settings.split = modem.split;
    settings.noise = options.noise;
    settings.seed = seed;
    settings.vanishAfter = modem.vanishAfter;
    // A flood at the line's full rate, and a receive FIFO, need the line's pace.
    settings.paced = options.paced || options.airFlood != AirFlood::None || options.rxFifo > 0;
    settings.rxFifo = static_cast<std::size_t>(options.rxFifo);
    settings.airFlood = options.airFlood;
    settings.airStart = std::chrono::milliseconds(options.airStartMs);
    settings.radioLines = std::chrono::milliseconds(options.radioLinesMs);
    settings.radioTexts = options.radioTexts;
    settings.unplugAfter = modem.unplugAfter;
    return settings;
}

enum class GapEnd { Next, Stop };

// The time between two modems of a fleet, or less when SIGUSR1 plugs the
// next one in. What the client sends into a port with no modem behind it
// (`drainFd`, or -1 when the port is gone too) is lost.
GapEnd waitGap(int signalFd, int drainFd, std::chrono::milliseconds gap)
{
    using Clock = std::chrono::steady_clock;
    // The end is fixed once, so client data or an interrupted poll does not lengthen the gap.
    const Clock::time_point end = Clock::now() + gap;
    for (;;) {
        // Rounded up, because a remainder of 0.4 ms cut to 0 would end the gap too early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
        if (left.count() <= 0)
            return GapEnd::Next;
        // poll ignores a negative descriptor and leaves its revents at 0, so a drainFd of -1 needs
        // no case of its own.
        pollfd fds[2] = {{signalFd, POLLIN, 0}, {drainFd, POLLIN, 0}};
        // A time-out and an interrupted call both go back to the top, where the time left is
        // worked out again.
        if (::poll(fds, 2, static_cast<int>(left.count())) <= 0)
            continue;
        if (fds[0].revents != 0) {
            const int signal = takeSignal(signalFd);
            if (signal == SIGUSR1)
                return GapEnd::Next;
            // Any signal but SIGUSR1 ends the run; 0 means there was none to take, and the wait
            // goes on.
            if (signal != 0)
                return GapEnd::Stop;
        }
        if (fds[1].revents & POLLIN) {
            char buffer[256];
            // The loop ends only when read returns 0 or fails, so drainFd has to be non-blocking.
            while (::read(drainFd, buffer, sizeof buffer) > 0) {
            }
        }
    }
}

} // namespace

// Runs the modems one after another on one COM number. Each pass makes sure there is a port, loads
// the modem's state, runs the loop until it ends, and unplugs the modem before the next one comes.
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
    const bool fleet = !options.fleetPath.empty();
    // Without a fleet file the list holds just the command line's modem, so both cases go through
    // the same loop below.
    std::vector<ModemOptions> modems{options.modem};
    if (fleet) {
        LoadedFleet loaded = loadFleet(options.fleetPath, options.modem);
        if (!loaded.error.empty()) {
            std::fprintf(stderr, "vandrel-sim: %s\n", loaded.error.c_str());
            return 2;
        }
        modems = std::move(loaded.modems);
    }

    // Done before the port and its link are created, so that signals already go through this
    // descriptor while those exist.
    const int signalFd = installSignalPipe();
    if (signalFd < 0)
        return fail("cannot install the signal handlers");

    std::string error;
    const std::string portsDir = folderOrData(options.portsDir, "ports/", error);
    const std::string stateDir = fleet ? folderOrData(options.stateDir, "sim/", error) : std::string();
    if (!error.empty())
        return fail(error);

    RecordFile record;
    RecordFile timing;
    RecordFile air;
    for (const auto& [file, path] : {std::pair{&record, &options.recordPath}, std::pair{&timing, &options.timingPath},
                                     std::pair{&air, &options.airPath}}) {
        if (path->empty())
            continue;
        if (const std::string openError = file->open(*path); !openError.empty())
            return fail(openError);
    }
    // Modem i runs with seed + i: a given seed repeats its values, yet the modems of a fleet
    // differ from each other.
    const std::uint64_t seed = options.seed ? *options.seed : std::random_device{}();

    // Both outlive a single pass: the port may be kept for the next modem, and the link keeps its
    // number for the whole run.
    std::unique_ptr<PseudoTerminal> port;
    std::unique_ptr<PortLink> link;
    for (std::size_t i = 0; i < modems.size(); ++i) {
        const ModemOptions& modemOptions = modems[i];
        // Empty on the first pass, and again after each unplugging unless the port is to stay.
        if (!port) {
            // The serial side of a PC starts at 9600 whatever the modem's rate is.
            port = std::make_unique<PseudoTerminal>(9600, error);
            if (!port->valid())
                return fail(error);
            // Only the first port picks the number. Later ports are shown under the same link, so
            // the client finds the next modem where the last one was.
            if (!link) {
                link = std::make_unique<PortLink>(portsDir, options.com, kMaxComNumber, port->slavePath(), error);
                if (!link->valid())
                    return fail(error);
            } else if (const std::string linkError = link->show(port->slavePath()); !linkError.empty()) {
                return fail(linkError);
            }
        }
        const int com = link->number();
        // The second argument is the modem's place in the fleet counted from 1, or 0 for a single
        // modem.
        const std::uint64_t serial = modemOptions.serial.value_or(
            defaultSerial(com, fleet ? static_cast<int>(i) + 1 : 0));
        // A path given for the modem wins. Otherwise a fleet's modem has a file named after its
        // serial number, and a single modem one named after its port, such as "sim/com5.ini" for
        // port 5.
        std::string statePath = modemOptions.statePath;
        if (statePath.empty())
            statePath = fleet ? (std::filesystem::path(stateDir) / (serialText(serial) + ".ini")).string()
                              : folderOrData({}, "sim/com" + std::to_string(com) + ".ini", error);
        if (!error.empty())
            return fail(error);

        const LoadedState loaded = loadState(statePath);
        if (!loaded.error.empty())
            return fail(loaded.error);
        const ModemParameters values = withStartValues(loaded.parameters, modemOptions);
        Modem::Setup setup;
        if (fleet) {
            // A fleet's modem comes with the values of its line in its memory.
            setup.stored = values;
            if (const std::string storeError = storeState(statePath, values); !storeError.empty())
                return fail(storeError);
        } else {
            // Here the options change only the working values. The file stays as it was until
            // ATWR, and ATFR brings back what it held.
            setup.stored = loaded.parameters;
            setup.start = values;
        }
        setup.identity = ModemIdentity{serial, modemOptions.firmware.value_or(ModemIdentity{}.firmware)};
        setup.faults = Modem::Faults{modemOptions.errorOn, modemOptions.silentOn, {}};
        for (const auto& [name, ms] : modemOptions.lateOnMs)
            setup.faults.lateOn[name] = std::chrono::milliseconds(ms);
        // When not given, the modem's own default time stays. With 0 the store finishes within the
        // ATWR command itself.
        if (modemOptions.storeMs)
            setup.storingTime = std::chrono::milliseconds(*modemOptions.storeMs);
        // A failed write does not end the simulator: the reason goes to stderr and the false
        // result makes ATWR answer "ERROR".
        auto store = [statePath](const ModemParameters& parameters) {
            const std::string storeError = storeState(statePath, parameters);
            if (!storeError.empty())
                std::fprintf(stderr, "vandrel-sim: ATWR failed: %s\n", storeError.c_str());
            return storeError.empty();
        };
        Modem modem(std::move(setup), store, Modem::Clock::now());

        LoopSettings settings = loopSettings(options, modemOptions, seed + i);
        // For a fleet's modem with a guard time of 1000 ms the default is 1000 + 2000 = 3000 ms; a
        // single modem gets 0.
        settings.unplugIdle = std::chrono::milliseconds(
            modemOptions.unplugIdleMs.value_or(fleet ? values.gt + kIdleBeyondGuardMs : 0));
        if (fleet) {
            settings.modemTag = serialText(serial);
            std::printf("COM%d %s %s\n", com, port->slavePath().c_str(), settings.modemTag.c_str());
        } else {
            std::printf("COM%d %s\n", com, port->slavePath().c_str());
        }
        // Output to a pipe is buffered in full, so without the flush a program waiting for this
        // line would not see it while the loop runs.
        std::fflush(stdout);

        SimLoop loop(*port, modem, record, timing, air, settings);
        const LoopResult result = loop.run(signalFd);
        if (result.end == LoopEnd::Failed)
            return fail(result.error);
        // Stopping ends the whole run, with the rest of the fleet left out. The other results go
        // on to the unplugging below.
        if (result.end == LoopEnd::Stopped)
            return 0;
        if (result.end == LoopEnd::Vanished && !fleet)
            std::fprintf(stderr, "vandrel-sim: port closed after %d commands\n", modemOptions.vanishAfter);
        if (!options.samePort) {
            // Unplugged with its adapter: the client sees its port hang up.
            port->close();
            // The empty pointer makes the next pass create a new port and show it under the link.
            port.reset();
            link->hide();
        }
        std::printf("COM%d unplugged %s\n", com, serialText(serial).c_str());
        std::fflush(stdout);
        // There is no gap after the last modem. A port that was kept is drained meanwhile, so the
        // next modem does not read what was sent into the gap.
        if (i + 1 < modems.size() &&
            waitGap(signalFd, port ? port->masterFd() : -1, std::chrono::milliseconds(options.gapMs)) == GapEnd::Stop)
            return 0;
    }
    return 0;
}
