/*
 * Opens one regular file and hands out byte ranges checked against the size taken at opening. The
 * constructor turns each failure into a Windows error code and keeps it; while that code is set,
 * read() returns nothing, so a caller that forgets openError() still gets no bytes. The stream is
 * shared by successive reads, so each one resets its state and seeks before reading.
 */
#include "version/image_file.h"

#include "version/win_error.h"

#include <filesystem>
#include <system_error>

namespace vandrel::version {

namespace {

std::filesystem::path PathFromUtf8(const std::string& fileName)
{
    // The char8_t string makes the path take the bytes as UTF-8; a plain std::string would be
    // taken in the platform's narrow encoding.
    return std::filesystem::path(std::u8string(fileName.begin(), fileName.end()));
}

std::uint32_t WindowsCodeOf(const std::error_code& error)
{
    if (error == std::errc::no_such_file_or_directory)
        return kErrorFileNotFound;
    if (error == std::errc::not_a_directory)
        return kErrorPathNotFound;
    if (error == std::errc::permission_denied || error == std::errc::operation_not_permitted)
        return kErrorAccessDenied;
    if (error == std::errc::filename_too_long)
        return kErrorFilenameTooLong;
    if (error == std::errc::not_enough_memory)
        return kErrorNotEnoughMemory;
    return kErrorReadFault;
}

} // namespace

ImageFile::ImageFile(const std::string& fileName)
{
    if (fileName.empty()) {
        openError_ = kErrorFileNotFound;
        return;
    }
    const std::filesystem::path path = PathFromUtf8(fileName);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status)) {
        openError_ = error ? WindowsCodeOf(error) : kErrorFileNotFound;
        return;
    }
    // Windows refuses to open a folder as a file; a pipe or a device could
    // block the read for ever, so those are no executables either.
    if (std::filesystem::is_directory(status)) {
        openError_ = kErrorAccessDenied;
        return;
    }
    if (!std::filesystem::is_regular_file(status)) {
        openError_ = kErrorBadExeFormat;
        return;
    }
    // On failure file_size yields the largest value of its type, so size_ is meaningful only while
    // openError_ is 0.
    size_ = std::filesystem::file_size(path, error);
    if (error) {
        openError_ = WindowsCodeOf(error);
        return;
    }
    stream_.open(path, std::ios::binary);
    if (!stream_.is_open())
        openError_ = kErrorAccessDenied;
}

std::optional<std::vector<std::byte>> ImageFile::read(std::uint64_t offset, std::uint64_t count, std::uint64_t cap)
{
    // Testing offset against size_ first keeps the subtraction from wrapping. In a file of 100
    // bytes, offset 90 allows a count of 10 but not 11.
    if (openError_ != 0 || count > cap || offset > size_ || count > size_ - offset)
        return std::nullopt;
    std::vector<std::byte> bytes(static_cast<std::size_t>(count));
    // An earlier short read leaves the fail bit set, and the seek would then fail too.
    stream_.clear();
    stream_.seekg(static_cast<std::streamoff>(offset));
    stream_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    if (!stream_ || static_cast<std::uint64_t>(stream_.gcount()) != count)
        return std::nullopt;
    return bytes;
}

} // namespace vandrel::version
