// An executable file opened for reading at checked offsets, for the finders of its version resource.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace vandrel::version {

class ImageFile {
public:
    // `fileName` is UTF-8. A file that cannot be opened leaves openError() at
    // the Windows code that CreateFile would give (no such file, access
    // denied, ...); anything but a regular file is refused.
    explicit ImageFile(const std::string& fileName);

    std::uint32_t openError() const { return openError_; }
    std::uint64_t size() const { return size_; }

    // The `count` bytes at `offset`, or nothing when any of them lies outside
    // the file, `count` exceeds `cap`, or the file cannot be read (it may have
    // shrunk since it was opened).
    std::optional<std::vector<std::byte>> read(std::uint64_t offset, std::uint64_t count, std::uint64_t cap);

private:
    std::ifstream stream_;
    std::uint64_t size_ = 0;
    std::uint32_t openError_ = 0;
};

} // namespace vandrel::version
