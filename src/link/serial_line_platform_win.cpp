#include "link/serial_line_platform.h"

#include "link/win_text.h"

#include <windows.h>

#include <mutex>
#include <string>

namespace vandrel::link::platform {

namespace {

std::string systemText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
        text.pop_back();
    if (text.empty())
        return "System error " + std::to_string(code) + ".";
    return narrow(text);
}

// What an error of an open port means to its user: a USB adapter pulled out
// fails its calls with one of the first five.
SerialLineFailure::Kind kindOf(DWORD code)
{
    switch (code) {
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED: return SerialLineFailure::Kind::Missing;
    default: return SerialLineFailure::Kind::Other;
    }
}

// One event for one overlapped call at a time.
class Event {
public:
    Event() : handle_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Event()
    {
        if (handle_)
            CloseHandle(handle_);
    }
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

class Win32SerialLine final : public SerialLine {
public:
    explicit Win32SerialLine(HANDLE handle) : handle_(handle) {}
    ~Win32SerialLine() override { CloseHandle(handle_); }

    bool configure(int baud)
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(handle_, &dcb))
            return fail(GetLastError());
        dcb.BaudRate = DWORD(baud);
        dcb.ByteSize = 8;
        dcb.Parity = NOPARITY;
        dcb.StopBits = ONESTOPBIT;
        dcb.fBinary = TRUE;
        dcb.fParity = FALSE;
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDsrSensitivity = FALSE;
        dcb.fDtrControl = DTR_CONTROL_ENABLE;
        dcb.fRtsControl = RTS_CONTROL_ENABLE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        dcb.fErrorChar = FALSE;
        dcb.fNull = FALSE;
        dcb.fAbortOnError = FALSE;
        if (!SetCommState(handle_, &dcb))
            return fail(GetLastError());
        // A read returns 10 ms after the last byte of a burst, or after
        // 100 ms without any. (Under Wine an overlapped read ignores the
        // usual "return at once" setting of MAXDWORD intervals and waits for
        // a full buffer; these two time-outs work there and on Windows.) A
        // write gives up after a second plus its own sending time.
        COMMTIMEOUTS timeouts{};
        timeouts.ReadIntervalTimeout = 10;
        timeouts.ReadTotalTimeoutMultiplier = 0;
        timeouts.ReadTotalTimeoutConstant = 100;
        timeouts.WriteTotalTimeoutMultiplier = 2;
        timeouts.WriteTotalTimeoutConstant = 1000;
        if (!SetCommTimeouts(handle_, &timeouts))
            return fail(GetLastError());
        SetupComm(handle_, 4096, 4096);
        EscapeCommFunction(handle_, SETDTR);
        EscapeCommFunction(handle_, SETRTS);
        return true;
    }

    bool setBaud(int baud) override
    {
        DCB dcb{};
        dcb.DCBlength = sizeof dcb;
        if (!GetCommState(handle_, &dcb))
            return fail(GetLastError());
        dcb.BaudRate = DWORD(baud);
        return SetCommState(handle_, &dcb) || fail(GetLastError());
    }

    void purgeOutput() override { PurgeComm(handle_, PURGE_TXABORT | PURGE_TXCLEAR); }
    void purgeInput() override
    {
        PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
        // Wine's PurgeComm leaves a waiting read alone; it is cancelled here.
        interruptRead();
    }
    void interruptRead() override
    {
        // Only the reader's read can be waiting: writes wait in the thread
        // that asks.
        CancelIoEx(handle_, nullptr);
    }

    bool write(const char* data, std::size_t size) override
    {
        while (size > 0) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = writeEvent_.get();
            DWORD written = 0;
            BOOL done = WriteFile(handle_, data, DWORD(size), &written, &overlapped);
            if (!done && GetLastError() == ERROR_IO_PENDING)
                done = GetOverlappedResult(handle_, &overlapped, &written, TRUE);
            if (!done)
                return fail(GetLastError());
            // The write time-out ran out with nothing taken: a device that
            // no longer sends.
            if (written == 0)
                return fail(ERROR_WRITE_FAULT, SerialLineFailure::Kind::Stalled);
            data += written;
            size -= written;
        }
        return true;
    }

    ReadResult read(std::string& bytes) override
    {
        char buffer[4096];
        OVERLAPPED overlapped{};
        overlapped.hEvent = readEvent_.get();
        DWORD got = 0;
        BOOL done = ReadFile(handle_, buffer, sizeof buffer, &got, &overlapped);
        DWORD error = done ? ERROR_SUCCESS : GetLastError();
        if (!done && error == ERROR_IO_PENDING) {
            done = GetOverlappedResult(handle_, &overlapped, &got, TRUE);
            error = done ? ERROR_SUCCESS : GetLastError();
        }
        bytes.append(buffer, got);
        // Wine ends a read whose time-out ran out with ERROR_TIMEOUT where
        // Windows reports success; a purge ends the read with
        // ERROR_OPERATION_ABORTED. Both leave a working line, which
        // ClearCommError confirms; a removed device fails it.
        if (error == ERROR_SUCCESS || error == ERROR_TIMEOUT)
            return got ? ReadResult::Data : ReadResult::Nothing;
        if (error == ERROR_OPERATION_ABORTED) {
            DWORD errors = 0;
            COMSTAT status{};
            if (ClearCommError(handle_, &errors, &status))
                return got ? ReadResult::Data : ReadResult::Nothing;
            error = GetLastError();
        }
        fail(error);
        return ReadResult::Failed;
    }

    SerialLineFailure failure() const override
    {
        // Written by either thread; a copy under the lock.
        const std::lock_guard guard(lock_);
        return failure_;
    }

    Win32SerialLine(const Win32SerialLine&) = delete;
    Win32SerialLine& operator=(const Win32SerialLine&) = delete;

private:
    bool fail(DWORD code, SerialLineFailure::Kind kind)
    {
        SerialLineFailure failure{kind, systemText(code)};
        const std::lock_guard guard(lock_);
        failure_ = std::move(failure);
        return false;
    }
    bool fail(DWORD code) { return fail(code, kindOf(code)); }

    HANDLE handle_;
    Event readEvent_;
    Event writeEvent_;
    mutable std::mutex lock_;
    SerialLineFailure failure_;
};

} // namespace

std::unique_ptr<SerialLine> openSerialLine(const std::string& devicePath, int baud, SerialLineFailure& failure)
{
    // Not shared, existing only, overlapped: reads wait in the reader thread
    // while writes go out from the user-interface thread.
    const HANDLE handle = CreateFileW(widen(devicePath).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = GetLastError();
        failure.systemText = systemText(code);
        switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_DEV_NOT_EXIST: failure.kind = SerialLineFailure::Kind::Missing; break;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_BUSY: failure.kind = SerialLineFailure::Kind::InUse; break;
        default: failure.kind = SerialLineFailure::Kind::Other; break;
        }
        return nullptr;
    }
    auto line = std::make_unique<Win32SerialLine>(handle);
    if (!line->configure(baud)) {
        // A line that opened and cannot be set up is no missing or held one.
        failure = {SerialLineFailure::Kind::Other, line->failure().systemText};
        return nullptr;
    }
    return line;
}

} // namespace vandrel::link::platform
