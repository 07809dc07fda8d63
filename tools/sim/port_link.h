#pragma once
// The link comN in the ports folder that tells the program which device is COMn.

#include <string>

namespace vandrel::tools::sim {

// Owns the link while the simulator runs and removes it on destruction. A
// lock file ".comN.lock" beside the link, held for the whole run, tells a
// link of a running simulator from one left behind by a killed one: only the
// latter is replaced.
class PortLink {
public:
    // Links comN in `folder` (created as needed) to `device`. With n = 0 the
    // first number from 1 to maxNumber that no running simulator holds. On
    // failure the link is not valid and `error` says why.
    PortLink(const std::string& folder, int n, int maxNumber, const std::string& device, std::string& error);
    PortLink(const PortLink&) = delete;
    PortLink& operator=(const PortLink&) = delete;
    ~PortLink();

    bool valid() const { return number_ > 0; }
    int number() const { return number_; }
    const std::string& path() const { return path_; }

    // Removes the link if it still names our device, and releases the number.
    void remove();

    // Removes the link if it still names our device but keeps the number,
    // as a port that is unplugged for a while.
    void hide();
    // Links the number to another device, as a port plugged in again; an
    // error text, empty on success.
    std::string show(const std::string& device);

private:
    enum class Attempt { Linked, Taken, Failed };
    // Makes `path` a link to `device`, replacing a link but nothing else.
    static Attempt link(const std::string& path, const std::string& device, std::string& error);
    // Taken and Failed set `error`; Taken means another number may do.
    Attempt tryNumber(const std::string& folder, int n, const std::string& device, std::string& error);

    int number_ = 0;
    int lockFd_ = -1;
    std::string path_;
    std::string device_;
};

} // namespace vandrel::tools::sim
