/*
 * Reads and replaces small files through the Windows API, turning its error codes into outcomes
 * with a text. A read checks the path, then the open handle, and hands the bytes to the shared
 * bounded loop. A replacement writes a new file beside the old one, flushes and closes it, and
 * only then renames it over the old name, so a failure before the rename leaves the old content in
 * place. Error codes are picked up before a later call can overwrite them.
 */
#include "files/file_access_platform.h"

#include "files/bounded_read.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace vandrel::files::platform {
namespace {

// The system allocates the message, so it is released with LocalFree once copied. Its closing line
// break and full stop are cut off; a code without a message gives "error " and the number.
std::string systemText(DWORD error)
{
    char* text = nullptr;
    const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                              FORMAT_MESSAGE_IGNORE_INSERTS,
                                          nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = length ? std::string(text, length) : std::string("error ") + std::to_string(error);
    if (text)
        ::LocalFree(text);
    while (!result.empty() && (result.back() == '\r' || result.back() == '\n' || result.back() == '.'))
        result.pop_back();
    return result;
}

FileAccess failure(DWORD error)
{
    FileOutcome outcome = FileOutcome::Failed;
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        outcome = FileOutcome::Missing;
    else if (error == ERROR_ACCESS_DENIED)
        outcome = FileOutcome::Denied;
    return {outcome, systemText(error)};
}

// Closes on every early return. A writer that closes the handle itself must first set this back to
// the invalid value, or it would be closed twice.
struct Handle {
    HANDLE h = INVALID_HANDLE_VALUE;
    ~Handle()
    {
        if (h != INVALID_HANDLE_VALUE)
            ::CloseHandle(h);
    }
};

bool isFolder(DWORD attributes)
{
    // The invalid value has all its bits set, the directory bit included, so it must be ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

FileAccess readRegularFile(const std::filesystem::path& file, std::size_t limit,
                           const std::function<char*(std::size_t)>& buffer)
{
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failure(::GetLastError());
    if (isFolder(attributes))
        return {FileOutcome::NotRegular, {}};
    Handle in;
    // Sharing everything lets other processes go on writing, renaming or deleting the file while
    // it is read.
    in.h = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (in.h == INVALID_HANDLE_VALUE)
        return failure(::GetLastError());
    // A device or pipe that answers to a file name is not read.
    if (::GetFileType(in.h) != FILE_TYPE_DISK)
        return {FileOutcome::NotRegular, {}};
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(in.h, &size))
        return failure(::GetLastError());
    if (std::uint64_t(size.QuadPart) > limit)
        return {FileOutcome::TooLarge, {}};

    // The file may grow while it is read: never past the limit.
    const auto readAll = [&](char* into, std::size_t room, std::size_t* got) {
        *got = 0;
        while (*got < room) {
            DWORD n = 0;
            // ReadFile counts in a DWORD, which a size_t may exceed, so at most 1 MiB is asked for
            // at a time.
            const DWORD ask = DWORD(std::min<std::size_t>(room - *got, 1u << 20));
            if (!::ReadFile(in.h, into + *got, ask, &n, nullptr))
                return false;
            // A successful read of no bytes is the end of the file.
            if (n == 0)
                break;
            *got += n;
        }
        return true;
    };
    const FileOutcome outcome = readBounded(readAll, std::size_t(size.QuadPart), limit, buffer);
    return outcome == FileOutcome::Failed ? failure(::GetLastError()) : FileAccess{outcome, {}};
}

FileAccess replaceRegularFile(const std::filesystem::path& file, const char* data, std::size_t size)
{
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        // Only a missing file may be created; a missing folder is reported as an error.
        if (error != ERROR_FILE_NOT_FOUND)
            return failure(error);
    } else if (isFolder(attributes)) {
        return {FileOutcome::NotRegular, {}};
    } else if (attributes & FILE_ATTRIBUTE_READONLY) {
        return failure(ERROR_ACCESS_DENIED);
    }

    static std::atomic<unsigned> counter{0};
    Handle out;
    std::filesystem::path temporary;
    for (int attempt = 0; attempt < 100 && out.h == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = file;
        // The process number and the counter keep names apart between and within processes, as in
        // "a.txt.new-1234-0". CREATE_NEW refuses a name already taken, and the next number is then
        // tried, up to 100 times.
        temporary += L".new-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
        out.h = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out.h == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS)
            return failure(::GetLastError());
    }
    if (out.h == INVALID_HANDLE_VALUE)
        return failure(ERROR_FILE_EXISTS);

    bool written = true;
    std::size_t done = 0;
    while (written && done < size) {
        DWORD n = 0;
        const DWORD ask = DWORD(std::min<std::size_t>(size - done, 1u << 20));
        // A write that succeeds with no bytes counts as failed, or the loop would never end.
        written = ::WriteFile(out.h, data + done, ask, &n, nullptr) && n > 0;
        done += n;
    }
    if (written)
        written = ::FlushFileBuffers(out.h) != FALSE;
    // Taken before the close, which may set an error code of its own.
    DWORD error = written ? ERROR_SUCCESS : ::GetLastError();
    const HANDLE h = out.h;
    out.h = INVALID_HANDLE_VALUE;
    // Closed before the rename because the file was opened without sharing, which would block it.
    // A close that fails counts only when all went well before, so the first error is the one
    // reported.
    if (!::CloseHandle(h) && written) {
        written = false;
        error = ::GetLastError();
    }
    if (written &&
        !::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        written = false;
        error = ::GetLastError();
    }
    if (!written) {
        ::DeleteFileW(temporary.c_str());
        // A write of no bytes may leave no error code behind, so a general write fault stands in
        // and the failure does not read as success.
        return failure(error == ERROR_SUCCESS ? ERROR_WRITE_FAULT : error);
    }
    return {FileOutcome::Ok, {}};
}

} // namespace vandrel::files::platform
