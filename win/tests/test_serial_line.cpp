// The serial line over Win32: how a failed open is explained. The exchange
// with a modem is tested end to end under Wine (scripts/test-windows-program.sh).
#include "check.h"

#include "link/serial_line_platform.h"

#include <windows.h>

#include <string>

WIN_TEST(serial_line_open_failures)
{
    using vandrel::link::platform::openSerialLine;
    using vandrel::link::platform::SerialLineFailure;
    {
        // No machine, and no Wine prefix, has this port.
        SerialLineFailure failure;
        CHECK(openSerialLine("\\\\.\\COM200", 19200, failure) == nullptr);
        CHECK_EQ(int(failure.kind), int(SerialLineFailure::Kind::Missing));
        CHECK(!failure.systemText.empty());
        CHECK(failure.systemText.back() != '\n');
    }
    {
        // Opens, but is no serial line: the settings cannot be applied.
        SerialLineFailure failure;
        CHECK(openSerialLine("\\\\.\\NUL", 19200, failure) == nullptr);
        CHECK_EQ(int(failure.kind), int(SerialLineFailure::Kind::Other));
        CHECK(!failure.systemText.empty());
    }
}

namespace {

using vandrel::link::platform::SerialLine;

// Reads until `text` has come or `ms` have passed; what came, in any case.
std::string readUntil(SerialLine& line, const std::string& text, DWORD ms)
{
    std::string got;
    const DWORD start = GetTickCount();
    while (got.find(text) == std::string::npos && GetTickCount() - start < ms) {
        if (line.read(got) == SerialLine::ReadResult::Failed)
            break;
    }
    return got;
}

} // namespace

// With a simulated modem at 19200 baud on the port given by "--port"
// (scripts/test-windows-program.sh starts one): command mode, a query, a
// speed change and back, and the reader's view of a modem that goes away
// (the simulator is stopped once the file given by "--stop-file" exists).
WIN_TEST_WHEN_NAMED(serial_line_exchange)
{
    using vandrel::link::platform::openSerialLine;
    using vandrel::link::platform::SerialLineFailure;
    SerialLineFailure failure;
    auto line = openSerialLine(wincheck::option("--port"), 19200, failure);
    if (!CHECK(line != nullptr)) {
        wincheck::fail(__FILE__, __LINE__, failure.systemText);
        return;
    }
    // (A second open of the held port is refused on Windows; Wine 8 lets it
    // through, so it is not checked here.)
    line->purgeOutput();
    line->purgeInput();
    // Nothing comes: a read returns empty-handed within its short wait.
    std::string none;
    const DWORD start = GetTickCount();
    CHECK(line->read(none) == SerialLine::ReadResult::Nothing);
    CHECK(GetTickCount() - start < 1000);
    CHECK(none.empty());

    Sleep(300); // the guard time before "+++"
    CHECK(line->write("+++", 3));
    CHECK_EQ(readUntil(*line, "\r", 3000), std::string("OK\r"));
    CHECK(line->write("ATCH\r", 5));
    CHECK_EQ(readUntil(*line, "\r", 3000), std::string("C\r"));
    // At another speed the modem's answer is garbage, never the text.
    CHECK(line->setBaud(9600));
    CHECK(line->write("ATPL\r", 5));
    CHECK(readUntil(*line, "4\r", 1000) != "4\r");
    CHECK(line->setBaud(19200));
    line->purgeInput();
    CHECK(line->write("ATPL\r", 5));
    CHECK_EQ(readUntil(*line, "\r", 3000), std::string("4\r"));

    // The modem goes away: the read fails, and says why.
    const std::string stopFile = wincheck::option("--stop-file");
    if (!stopFile.empty()) {
        const HANDLE f = CreateFileW(wincheck::wide(stopFile).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                     nullptr);
        CHECK(f != INVALID_HANDLE_VALUE);
        CloseHandle(f);
        std::string rest;
        SerialLine::ReadResult result = SerialLine::ReadResult::Nothing;
        const DWORD gone = GetTickCount();
        while (result != SerialLine::ReadResult::Failed && GetTickCount() - gone < 5000)
            result = line->read(rest);
        CHECK(result == SerialLine::ReadResult::Failed);
        CHECK(!line->failure().systemText.empty());
    }
}
