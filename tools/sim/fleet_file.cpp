/*
 * Turns fleet text into modem options, one line at a time. loadFleet reads the whole file into
 * memory and hands it to parseFleet, which stops at the first bad line. Modems read before that
 * line stay in the result, so callers must test the error first.
 */
#include "fleet_file.h"

#include <fstream>
#include <sstream>

namespace vandrel::tools::sim {

LoadedFleet parseFleet(std::string_view text, const std::string& name, const ModemOptions& defaults)
{
    LoadedFleet fleet;
    std::istringstream lines{std::string(text)};
    std::string line;
    // Skipped lines are counted too, so the number in an error matches the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        line = line.substr(0, line.find('#'));
        std::istringstream wordStream(line);
        std::vector<std::string> words;
        for (std::string word; wordStream >> word;)
            words.push_back(word);
        if (words.empty())
            continue;
        ModemOptions modem;
        std::string error = parseModemWords(words, modem);
        if (error.empty()) {
            // The conflict check needs the merged options, because a word on this line can clash
            // with a default.
            modem = mergedModemOptions(defaults, modem);
            error = conflictingModemOptions(modem);
        }
        if (!error.empty()) {
            fleet.error = name + ":" + std::to_string(number) + ": " + error;
            return fleet;
        }
        fleet.modems.push_back(std::move(modem));
    }
    if (fleet.modems.empty())
        fleet.error = name + ": no modem in the fleet";
    return fleet;
}

LoadedFleet loadFleet(const std::string& path, const ModemOptions& defaults)
{
    std::ifstream file(path);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    // An empty file passes this test and is reported by parseFleet as having no modem.
    if (!file.is_open() || file.bad()) {
        LoadedFleet fleet;
        fleet.error = "cannot read the fleet file " + path;
        return fleet;
    }
    return parseFleet(text.str(), path, defaults);
}

} // namespace vandrel::tools::sim
