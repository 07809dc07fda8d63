/*
 * Keeps the parameters of a simulated modem in a text file of name=value lines. Loading and
 * storing both go through the parameter table: each spec holds a name, a range and a pointer to
 * the member of ModemParameters it stands for. Loading begins with default parameters and
 * overwrites those that the file names, stopping at the first line it cannot use. Storing writes
 * every parameter to a second file and renames that over the first.
 */
#include "state_file.h"

#include "hex_text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

namespace vandrel::tools::sim {

namespace {

constexpr const char* kSection = "[Stored]";

// Carriage returns go too, so a file with CR LF line ends reads the same.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Reads errno, so call it before anything else that may change errno, such as unlink().
std::string systemError(const std::string& what, const std::string& path)
{
    return what + " " + path + ": " + std::strerror(errno);
}

// write() may take fewer bytes than asked for, so the loop goes on from where it stopped, and
// starts again after a signal.
bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

LoadedState loadState(const std::string& path)
{
    LoadedState state;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Tested before ec, which can be set for a missing path as well.
    if (status.type() == std::filesystem::file_type::not_found)
        return state;
    std::ifstream file(path);
    if (ec || status.type() != std::filesystem::file_type::regular || !file) {
        state.error = "cannot read " + path + (ec ? ": " + ec.message() : std::string());
        return state;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#' || line == kSection)
            continue;
        const auto equals = line.find('=');
        // Without '=' the spec stays null, which also keeps the next statement from using equals +
        // 1.
        const ParameterSpec* spec = equals == std::string::npos ? nullptr
                                                                : findParameter(trimmed(line.substr(0, equals)));
        const std::optional<unsigned> value = spec ? parseHex(trimmed(line.substr(equals + 1))) : std::nullopt;
        // Both limits are allowed values. Earlier lines are already in state.parameters by now, so
        // callers must look at the error first.
        if (!spec || !value || *value < spec->min || *value > spec->max) {
            state.error = path + ":" + std::to_string(number) + ": not a stored parameter: " + line;
            return state;
        }
        state.parameters.*(spec->field) = *value;
    }
    // getline() ends the loop at the end of the file and on a read error alike; bad() tells them
    // apart.
    if (file.bad())
        state.error = systemError("cannot read", path);
    return state;
}

std::string storeState(const std::string& path, const ModemParameters& parameters)
{
    std::ostringstream text;
    text << "; Non-volatile memory of a simulated XBee-PRO, written by ATWR. Values in hexadecimal.\n"
         << kSection << "\n";
    for (const ParameterSpec& spec : parameterSpecs())
        text << spec.name << "=" << formatHex(parameters.*(spec.field)) << "\n";

    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A bare file name has an empty parent, and there is then no folder to create.
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    if (ec)
        return "cannot create " + parent.string() + ": " + ec.message();

    // The temporary file lies in the same folder, since rename() cannot cross file systems.
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return systemError("cannot write", temporary);
    std::string error;
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (!writeAll(fd, text.str()) || ::fsync(fd) != 0)
        error = systemError("cannot write", temporary);
    if (::close(fd) != 0 && error.empty())
        error = systemError("cannot write", temporary);
    if (!error.empty()) {
        ::unlink(temporary.c_str());
        return error;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = systemError("cannot replace", path);
        ::unlink(temporary.c_str());
        return error;
    }
    return {};
}

} // namespace vandrel::tools::sim
