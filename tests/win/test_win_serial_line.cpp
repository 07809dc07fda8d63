// The serial line over Win32: how a failed open is explained, and an exchange with the simulated modem.

#include "link/serial_line_platform.h"

#include <QTest>

#include <windows.h>

#include <string>

namespace {

using vandrel::link::platform::openSerialLine;
using vandrel::link::platform::SerialLine;
using vandrel::link::platform::SerialLineFailure;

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

class WinSerialLineTest : public QObject {
    Q_OBJECT

private slots:
    void openFailures()
    {
        {
            // No machine, and no Wine prefix, has this port.
            SerialLineFailure failure;
            QVERIFY(openSerialLine("\\\\.\\COM200", 19200, failure) == nullptr);
            QCOMPARE(int(failure.kind), int(SerialLineFailure::Kind::Missing));
            QVERIFY(!failure.systemText.empty());
            QVERIFY(failure.systemText.back() != '\n');
        }
        {
            // Opens, but is no serial line: the settings cannot be applied.
            SerialLineFailure failure;
            QVERIFY(openSerialLine("\\\\.\\NUL", 19200, failure) == nullptr);
            QCOMPARE(int(failure.kind), int(SerialLineFailure::Kind::Other));
            QVERIFY(!failure.systemText.empty());
        }
    }

    // With a simulated modem at 19200 baud on the port VANDREL_SIM_PORT
    // names: command mode, a query, a speed change and back, and the reader's
    // view of a modem that goes away (whoever started the simulator stops it
    // once the file VANDREL_SIM_STOP_FILE names exists).
    void exchangeWithModem()
    {
        const QString port = qEnvironmentVariable("VANDREL_SIM_PORT");
        if (port.isEmpty())
            QSKIP("needs the simulated modem on a COM port; scripts/test-windows.sh runs this with one under Wine");
        SerialLineFailure failure;
        auto line = openSerialLine(port.toStdString(), 19200, failure);
        QVERIFY2(line != nullptr, failure.systemText.c_str());
        // (A second open of the held port is refused on Windows; Wine 8 lets it
        // through, so it is not checked here.)
        line->purgeOutput();
        line->purgeInput();
        // Nothing comes: a read returns empty-handed within its short wait.
        std::string none;
        const DWORD start = GetTickCount();
        QVERIFY(line->read(none) == SerialLine::ReadResult::Nothing);
        QVERIFY(GetTickCount() - start < 1000);
        QVERIFY(none.empty());

        Sleep(300); // the guard time before "+++"
        QVERIFY(line->write("+++", 3));
        QCOMPARE(readUntil(*line, "\r", 3000), std::string("OK\r"));
        QVERIFY(line->write("ATCH\r", 5));
        QCOMPARE(readUntil(*line, "\r", 3000), std::string("C\r"));
        // At another speed the modem's answer is garbage, never the text.
        QVERIFY(line->setBaud(9600));
        QVERIFY(line->write("ATPL\r", 5));
        QVERIFY(readUntil(*line, "4\r", 1000) != "4\r");
        QVERIFY(line->setBaud(19200));
        line->purgeInput();
        QVERIFY(line->write("ATPL\r", 5));
        QCOMPARE(readUntil(*line, "\r", 3000), std::string("4\r"));

        // The modem goes away: the read fails, and says why.
        const QString stopFile = qEnvironmentVariable("VANDREL_SIM_STOP_FILE");
        if (stopFile.isEmpty())
            return;
        const HANDLE f = CreateFileW(stopFile.toStdWString().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                     nullptr);
        QVERIFY(f != INVALID_HANDLE_VALUE);
        CloseHandle(f);
        std::string rest;
        SerialLine::ReadResult result = SerialLine::ReadResult::Nothing;
        const DWORD gone = GetTickCount();
        while (result != SerialLine::ReadResult::Failed && GetTickCount() - gone < 5000)
            result = line->read(rest);
        QVERIFY(result == SerialLine::ReadResult::Failed);
        QVERIFY(!line->failure().systemText.empty());
    }
};

QTEST_APPLESS_MAIN(WinSerialLineTest)
#include "test_win_serial_line.moc"
