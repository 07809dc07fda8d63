#pragma once
// The record of what the modem received: one line per command, appended to a file as it is handled.

#include <string>

namespace vandrel::tools::sim {

class RecordFile {
public:
    RecordFile() = default;
    RecordFile(const RecordFile&) = delete;
    RecordFile& operator=(const RecordFile&) = delete;
    ~RecordFile();

    // Opens `path` for appending, creating it; empty on success, else why not.
    std::string open(const std::string& path);

    bool isOpen() const { return fd_ >= 0; }

    // Appends `line` and a newline in one write, so that a reader never sees
    // half a line. Returns false when the write failed.
    bool append(const std::string& line);

private:
    int fd_ = -1;
};

} // namespace vandrel::tools::sim
