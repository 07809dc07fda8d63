// The simulated modem's AT command interpreter, driven by a clock the test moves by hand.

#include "air_text.h"
#include "command_line.h"
#include "modem.h"
#include "modem_wire.h"
#include "radio_traffic.h"

#include <QtTest>

#include <set>
#include <string>

using namespace vandrel::tools::sim;
using namespace std::string_literals;

namespace QTest {
template <> char* toString(const std::string& text)
{
    return toString(QByteArray::fromStdString(text));
}
} // namespace QTest

namespace {

// A modem and the time it lives in.
class ModemUnderTest {
public:
    explicit ModemUnderTest(const ModemParameters& start = {}, Modem::Faults faults = {})
        : ModemUnderTest(Modem::Setup{start, std::nullopt, {}, std::move(faults)})
    {
    }
    explicit ModemUnderTest(Modem::Setup setup)
        : modem(
              std::move(setup),
              [this](const ModemParameters& p) {
                  ++storeCalls;
                  stored = p;
                  return storeWorks;
              },
              now)
    {
    }

    void wait(int ms)
    {
        now += std::chrono::milliseconds(ms);
        modem.advance(now);
    }
    void send(const std::string& bytes, bool atLineRate = true) { modem.receive(bytes, atLineRate, now); }

    // What the modem sent since the last call; a switch of the serial rate shows as "<BD=n>".
    std::string output()
    {
        std::string text;
        for (const Modem::Output& item : modem.takeOutput())
            text += item.newBaudCode >= 0 ? "<BD=" + std::to_string(item.newBaudCode) + ">" : item.bytes;
        return text;
    }

    bool enterCommandMode()
    {
        const int guard = static_cast<int>(modem.parameters().gt);
        wait(guard);
        send("+++");
        wait(guard);
        return output() == "OK\r";
    }

    std::string command(const std::string& text)
    {
        send(text + "\r");
        return output();
    }

    Modem::TimePoint now{};
    ModemParameters stored;
    int storeCalls = 0;
    bool storeWorks = true;
    Modem modem;
};

// Runs a script on the modem. Steps: "wN" waits N ms, "s<bytes>" sends at
// the modem's rate, "x<bytes>" sends at another rate; "\r" stands for a CR.
void runScript(ModemUnderTest& m, const QString& script)
{
    for (const QString& step : script.split(' ')) {
        const std::string rest = step.mid(1).replace("\\r", "\r").toStdString();
        if (step[0] == 'w')
            m.wait(std::stoi(rest));
        else
            m.send(rest, step[0] == 's');
    }
}

// Everything the modem sent on the air since the last call: the data bytes,
// and the number of garbled bytes.
std::pair<std::string, std::size_t> airSent(Modem& modem)
{
    std::pair<std::string, std::size_t> sent;
    for (const Modem::AirPacket& packet : modem.takeAir()) {
        sent.first += packet.bytes;
        sent.second += packet.garbled;
    }
    return sent;
}

// The texts of the commands the modem handled since the last call.
std::vector<std::string> handledTexts(Modem& modem)
{
    std::vector<std::string> texts;
    for (const Modem::Handled& command : modem.takeHandled())
        texts.push_back(command.text);
    return texts;
}

} // namespace

class TestSimModem : public QObject {
    Q_OBJECT

private slots:
    void guardTime_data();
    void guardTime();
    void guardTimeFollowsGt();
    void guardTimeBounds_data();
    void guardTimeBounds();
    void commands_data();
    void commands();
    void wrongRateInCommandModeIsIgnored();
    void baudCodeChangesWhenCommandModeEnds();
    void commandModeTimesOut();
    void factoryReset();
    void writeStoresTheCurrentValues();
    void writeTakesTheStoringTime();
    void faults();
    void lateAndMissingAnswersToWrAndCn_data();
    void lateAndMissingAnswersToWrAndCn();
    void identity();
    void softwareReset();
    void powerOff();
    void recordableText_data();
    void recordableText();
    void handledCommandsCarryTheirArrival();
    void lateAnswers();
    void airRecord_data();
    void airRecord();
    void airPackets();
    void airText_data();
    void airText();
    void radioLines();
    void wireCarriesBytesAtTheirRate();
    void wireHoldsLateAnswersAndRadioLines();
};

// Script steps: "wN" waits N ms, "s<bytes>" sends at the modem's rate,
// "x<bytes>" sends at another rate. The guard time is the factory 1000 ms.
void TestSimModem::guardTime_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("answered");

    QTest::newRow("guard time both sides") << "w1000 s+++ w1000" << true;
    QTest::newRow("right after power-up") << "s+++ w1000" << false;
    QTest::newRow("silence before 1 ms short") << "w999 s+++ w1000" << false;
    QTest::newRow("silence after 1 ms short") << "w1000 s+++ w999" << false;
    QTest::newRow("answer once the guard time is full") << "w1000 s+++ w999 w1" << true;
    QTest::newRow("data just before") << "w1000 sx s+++ w1000" << false;
    QTest::newRow("data, then silence") << "w1000 sx w1000 s+++ w1000" << true;
    QTest::newRow("byte within the guard time after") << "w1000 s+++ w500 sx w1000" << false;
    QTest::newRow("four plusses") << "w1000 s++++ w1000" << false;
    QTest::newRow("plusses spaced within the guard time") << "w1000 s+ w400 s+ w400 s+ w1000" << true;
    QTest::newRow("plusses spread beyond the guard time") << "w1000 s+ w600 s+ w600 s+ w1000" << false;
    QTest::newRow("a lone plus, silence, then +++") << "w1000 s+ w1000 s+++ w1000" << true;
    QTest::newRow("wrong-rate garbage before") << "w1000 xz s+++ w1000" << false;
    QTest::newRow("wrong-rate garbage after") << "w1000 s+++ w500 xz w1000" << false;
    QTest::newRow("plusses at the wrong rate") << "w1000 x+++ w1000" << false;
}

void TestSimModem::guardTime()
{
    QFETCH(QString, script);
    QFETCH(bool, answered);

    ModemUnderTest m;
    runScript(m, script);
    QCOMPARE(m.output(), answered ? std::string("OK\r") : std::string());
    QCOMPARE(m.modem.inCommandMode(), answered);
    if (answered)
        QCOMPARE(handledTexts(m.modem), std::vector<std::string>{"+++"});
}

void TestSimModem::guardTimeFollowsGt()
{
    ModemUnderTest m;
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATGT100"), "OK\r"s);
    QCOMPARE(m.command("ATCN"), "OK\r"s);

    m.wait(0x100);
    m.send("+++");
    m.wait(0x100 - 1);
    QCOMPARE(m.output(), ""s);
    m.wait(1);
    QCOMPARE(m.output(), "OK\r"s);
}

// The guard time's whole range: the shortest and the longest the module takes.
void TestSimModem::guardTimeBounds_data()
{
    QTest::addColumn<int>("gt");
    QTest::newRow("2 ms") << 2;
    QTest::newRow("CE4 ms") << 0xCE4;
}

void TestSimModem::guardTimeBounds()
{
    QFETCH(int, gt);
    ModemParameters start;
    start.gt = static_cast<unsigned>(gt);
    ModemUnderTest m(start);
    m.wait(gt - 1);
    m.send("+++");
    m.wait(gt + 10);
    QVERIFY(!m.modem.inCommandMode());
    QCOMPARE(airSent(m.modem).first, "+++"s);

    m.wait(gt);
    m.send("+++");
    m.wait(gt - 1);
    QVERIFY(!m.modem.inCommandMode());
    m.wait(1);
    QCOMPARE(m.output(), "OK\r"s);
    QVERIFY(airSent(m.modem).first.empty());
}

// clang-format off
void TestSimModem::commands_data()
{
    QTest::addColumn<std::string>("input");
    QTest::addColumn<std::string>("replies");

    QTest::newRow("factory values") << std::string("ATBD\rATCH\rATPL\rATEE\rATDL\rATGT\rATCT\r")
                                    << std::string("3\rC\r4\r0\r0\r3E8\r64\r");
    QTest::newRow("bare AT") << std::string("AT\r") << std::string("OK\r");
    QTest::newRow("set then query") << std::string("ATCH11\rATCH\r") << std::string("OK\r11\r");
    QTest::newRow("lower case and spaces") << std::string("atch 1a\rAt Pl 2\rat ch\rATPL\r")
                                           << std::string("ERROR\rOK\rC\r2\r");
    QTest::newRow("value in lower-case hex") << std::string("atdl ff\rATDL\r") << std::string("OK\rFF\r");
    QTest::newRow("leading zeros") << std::string("ATDL00FF\rATDL\r") << std::string("OK\rFF\r");
    QTest::newRow("spaces inside the value") << std::string("ATDL 12 34\rATDL\r") << std::string("OK\r1234\r");
    QTest::newRow("bounds accepted")
        << std::string("ATBD0\rATBD7\rATCHC\rATCH17\rATPL0\rATEE1\rATDLFFFF\rATGT2\rATGTCE4\rATCT2\rATCTFFFF\r")
        << std::string("OK\rOK\rOK\rOK\rOK\rOK\rOK\rOK\rOK\rOK\rOK\r");
    QTest::newRow("out of range")
        << std::string("ATBD8\rATCHB\rATCH18\rATPL5\rATEE2\rATDL10000\rATGT1\rATGTCE5\rATCT1\rATCT10000\r")
        << std::string("ERROR\rERROR\rERROR\rERROR\rERROR\rERROR\rERROR\rERROR\rERROR\rERROR\r");
    QTest::newRow("refused value leaves the old one") << std::string("ATCH18\rATCH\r") << std::string("ERROR\rC\r");
    QTest::newRow("not hexadecimal") << std::string("ATCHG\rATDL-1\rATDL1.0\r") << std::string("ERROR\rERROR\rERROR\r");
    QTest::newRow("too large for any register") << std::string("ATDL100000000\r") << std::string("ERROR\r");
    QTest::newRow("unknown command") << std::string("ATXX\rATID\r") << std::string("ERROR\rERROR\r");
    QTest::newRow("not a command") << std::string("BD3\rATB\r\r\nATBD\r") << std::string("ERROR\rERROR\rERROR\rERROR\r");
    QTest::newRow("overlong line") << std::string("ATDL") + std::string(100, '0') + "1\r" << std::string("ERROR\r");
    QTest::newRow("key of 32 digits") << std::string("ATKY0123456789abcdef0123456789ABCDEF\r") << std::string("OK\r");
    QTest::newRow("shorter key") << std::string("ATKY1\r") << std::string("OK\r");
    QTest::newRow("key of 33 digits") << std::string("ATKY0123456789ABCDEF0123456789ABCDEF0\r") << std::string("ERROR\r");
    QTest::newRow("key not hexadecimal") << std::string("ATKYXYZ\r") << std::string("ERROR\r");
    QTest::newRow("key query reveals nothing") << std::string("ATKY1234\rATKY\r") << std::string("OK\rOK\r");
    QTest::newRow("actions take no value") << std::string("ATWR1\rATRE1\rATCN1\rATFR1\r") << std::string("ERROR\rERROR\rERROR\rERROR\r");
    QTest::newRow("identity") << std::string("ATSH\rATSL\rATVR\r") << std::string("13A200\r40000000\r10EC\r");
}
// clang-format on

void TestSimModem::commands()
{
    QFETCH(std::string, input);
    QFETCH(std::string, replies);

    ModemUnderTest m;
    QVERIFY(m.enterCommandMode());
    m.send(input);
    QCOMPARE(m.output(), replies);
    QVERIFY(m.modem.inCommandMode());
}

void TestSimModem::wrongRateInCommandModeIsIgnored()
{
    ModemUnderTest m;
    QVERIFY(m.enterCommandMode());
    m.send("ATCH11\r", false);
    QCOMPARE(m.output(), ""s);
    QCOMPARE(m.command("ATCH"), "C\r"s);
}

void TestSimModem::baudCodeChangesWhenCommandModeEnds()
{
    ModemUnderTest m;
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATBD4"), "OK\r"s);
    QCOMPARE(m.command("ATBD"), "4\r"s);
    // The "OK" to CN still goes out at the old rate; only then does the rate change.
    QCOMPARE(m.command("ATCN"), "OK\r<BD=4>"s);
    QVERIFY(!m.modem.inCommandMode());

    // Leaving with the code unchanged switches nothing.
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATCN"), "OK\r"s);

    // AC puts the rate to work at once and stays in command mode.
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATBD3"), "OK\r"s);
    QCOMPARE(m.command("ATAC"), "OK\r<BD=3>"s);
    QVERIFY(m.modem.inCommandMode());
}

void TestSimModem::commandModeTimesOut()
{
    ModemUnderTest m;
    QVERIFY(m.enterCommandMode());
    m.wait(10000 - 1);
    QVERIFY(m.modem.inCommandMode());
    m.wait(1);
    QVERIFY(!m.modem.inCommandMode());
    QCOMPARE(m.command("ATCH"), ""s); // now transparent data

    // Each valid command starts the time-out again; a refused one does not.
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATCT2"), "OK\r"s);
    m.wait(150);
    QCOMPARE(m.command("ATCH"), "C\r"s);
    m.wait(150);
    QCOMPARE(m.command("ATXX"), "ERROR\r"s);
    m.wait(49);
    QVERIFY(m.modem.inCommandMode());
    m.wait(1);
    QVERIFY(!m.modem.inCommandMode());
    QVERIFY(!m.modem.nextDeadline());

    // Timing out puts a changed baud code to work like CN does.
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATBD5"), "OK\r"s);
    m.wait(200);
    QCOMPARE(m.output(), "<BD=5>"s);
}

void TestSimModem::factoryReset()
{
    ModemParameters start;
    start.bd = 4;
    start.ch = 0x11;
    start.gt = 0x100;
    ModemUnderTest m(start);
    QVERIFY(m.enterCommandMode());
    m.send("ATPL2\rATEE1\rATDLFFFF\rATCT20\r");
    m.output();
    QCOMPARE(m.command("ATRE"), "OK\r"s);
    m.send("ATBD\rATCH\rATPL\rATEE\rATDL\rATGT\rATCT\r");
    QCOMPARE(m.output(), "3\rC\r4\r0\r0\r3E8\r64\r"s);
    QCOMPARE(m.modem.parameters(), ModemParameters{});
    QCOMPARE(m.storeCalls, 0); // not stored until WR
    QCOMPARE(m.command("ATCN"), "OK\r<BD=3>"s);
}

void TestSimModem::writeStoresTheCurrentValues()
{
    ModemUnderTest m;
    QVERIFY(m.enterCommandMode());
    m.send("ATCH14\rATPL1\rATBD4\rATKY0123456789ABCDEF0123456789ABCDEF\r");
    m.output();
    m.send("ATWR\r");
    m.wait(Modem::kStoringTime.count());
    QCOMPARE(m.output(), "OK\r"s);
    ModemParameters expected;
    expected.ch = 0x14;
    expected.pl = 1;
    expected.bd = 4;
    QCOMPARE(m.storeCalls, 1);
    QCOMPARE(m.stored, expected);
    QCOMPARE(m.modem.stored(), expected);

    // A store that fails is not reported as done, and the memory keeps what it had.
    m.storeWorks = false;
    QCOMPARE(m.command("ATCH15"), "OK\r"s);
    m.send("ATWR\r");
    m.wait(Modem::kStoringTime.count());
    QCOMPARE(m.output(), "ERROR\r"s);
    QCOMPARE(m.modem.stored(), expected);
}

// ATWR answers when its values are stored; what comes meanwhile waits in the
// module's buffer and is taken up after it, in order, each command with the
// time it arrived.
void TestSimModem::writeTakesTheStoringTime()
{
    Modem::Setup setup;
    setup.storingTime = std::chrono::milliseconds(30);
    ModemUnderTest m(setup);
    QVERIFY(m.enterCommandMode());
    m.modem.takeHandled();
    m.send("ATCH11\rATWR\rATCH12\rAT");
    const Modem::TimePoint arrived = m.now;
    m.wait(10);
    m.send("CH\r");
    m.wait(19);
    QCOMPARE(m.output(), "OK\r"s);
    QCOMPARE(m.storeCalls, 0);
    QCOMPARE(m.modem.parameters().ch, 0x11u);
    QVERIFY(m.modem.nextDeadline() == arrived + std::chrono::milliseconds(30));
    m.wait(1);
    QCOMPARE(m.output(), "OK\rOK\r12\r"s);
    QCOMPARE(m.storeCalls, 1);
    QCOMPARE(m.stored.ch, 0x11u); // the values when ATWR came
    const std::vector<Modem::Handled> handled = m.modem.takeHandled();
    QCOMPARE(handled.size(), std::size_t(4));
    QCOMPARE(handled[2].text, "ATCH12"s);
    QVERIFY(handled[2].receivedAt == arrived);
    QVERIFY(handled[3].receivedAt == arrived + std::chrono::milliseconds(10));

    // Without a storing time the answer comes at once.
    setup.storingTime = std::chrono::milliseconds(0);
    ModemUnderTest quick(setup);
    QVERIFY(quick.enterCommandMode());
    QCOMPARE(quick.command("ATWR"), "OK\r"s);
    QCOMPARE(quick.storeCalls, 1);
}

void TestSimModem::faults()
{
    Modem::Faults faults;
    faults.errorOn = {"CH", "WR"};
    faults.silentOn = {"PL"};
    ModemUnderTest m({}, faults);
    QVERIFY(m.enterCommandMode());
    m.modem.takeHandled();

    QCOMPARE(m.command("ATCH11"), "ERROR\r"s);
    QCOMPARE(m.command("atch"), "ERROR\r"s);
    QCOMPARE(m.command("ATPL2"), ""s);
    QCOMPARE(m.command("ATWR"), "ERROR\r"s);
    QCOMPARE(m.storeCalls, 0);
    QCOMPARE(m.modem.parameters(), ModemParameters{});
    QCOMPARE(m.command("ATBD"), "3\r"s);
    QCOMPARE(handledTexts(m.modem), (std::vector<std::string>{"ATCH11", "atch", "ATPL2", "ATWR", "ATBD"}));
}

// Late answers and answers that never come: what the modem did meanwhile.
// "late" answers 500 ms after it would have; "silent" neither carries the
// command out nor answers it (as if the command had been lost on its way).
// clang-format off
void TestSimModem::lateAndMissingAnswersToWrAndCn_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("answerAfterMs"); // -1: never
    QTest::addColumn<bool>("stored");
    QTest::addColumn<bool>("inCommandMode"); // right after the command

    QTest::newRow("late WR still stores on time") << "late" << "WR" << 40 + 500 << true << true;
    QTest::newRow("silent WR stores nothing") << "silent" << "WR" << -1 << false << true;
    QTest::newRow("refused WR stores nothing") << "error" << "WR" << 0 << false << true;
    QTest::newRow("late CN leaves at once") << "late" << "CN" << 500 << false << false;
    QTest::newRow("silent CN leaves by the time-out") << "silent" << "CN" << -1 << false << true;
}
// clang-format on

void TestSimModem::lateAndMissingAnswersToWrAndCn()
{
    QFETCH(QString, fault);
    QFETCH(QString, command);
    QFETCH(int, answerAfterMs);
    QFETCH(bool, stored);
    QFETCH(bool, inCommandMode);

    Modem::Faults faults;
    const std::string name = command.toStdString();
    if (fault == "late")
        faults.lateOn[name] = std::chrono::milliseconds(500);
    else if (fault == "silent")
        faults.silentOn.insert(name);
    else
        faults.errorOn.insert(name);
    ModemParameters start;
    start.ct = 0x14; // 2 s
    ModemUnderTest m(start, faults);
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATBD4"), "OK\r"s);
    m.send("AT" + name + "\r");
    const Modem::TimePoint sent = m.now;
    QCOMPARE(m.modem.inCommandMode(), inCommandMode);
    m.wait(Modem::kStoringTime.count());
    QCOMPARE(m.storeCalls, stored ? 1 : 0);

    std::vector<Modem::Output> out = m.modem.takeOutput();
    if (answerAfterMs < 0) {
        QVERIFY(out.empty());
    } else {
        QVERIFY(!out.empty());
        QCOMPARE(out[0].bytes, fault == "error" ? "ERROR\r"s : "OK\r"s);
        QVERIFY(out[0].notBefore == sent + std::chrono::milliseconds(answerAfterMs));
    }
    // A late CN's new rate waits for its answer, the last at the old rate.
    if (fault == "late" && command == "CN") {
        QCOMPARE(out.size(), std::size_t(2));
        QCOMPARE(out[1].newBaudCode, 4);
    }
    // Out of command mode, a command is data for the air.
    if (!inCommandMode) {
        m.send("ATCH\r");
        m.wait(10);
        QCOMPARE(airSent(m.modem).first, "ATCH\r"s);
    }
    // A silent CN: the modem stays until its command-mode time-out.
    if (fault == "silent" && command == "CN") {
        m.wait(2000 - Modem::kStoringTime.count() - 1);
        QVERIFY(m.modem.inCommandMode());
        m.wait(1);
        QVERIFY(!m.modem.inCommandMode());
        QCOMPARE(m.output(), "<BD=4>"s);
    }
}

void TestSimModem::identity()
{
    Modem::Setup setup;
    setup.identity = ModemIdentity{0x0013A20040A1B2C3ULL, 0x10EF};
    ModemUnderTest m(setup);
    QVERIFY(m.enterCommandMode());
    m.send("ATSH\rATSL\rATVR\r");
    QCOMPARE(m.output(), "13A200\r40A1B2C3\r10EF\r"s);
    // Read-only: a value is refused and changes nothing.
    m.send("ATSH1\rATSL0\rATVR10EC\rATSL\r");
    QCOMPARE(m.output(), "ERROR\rERROR\rERROR\r40A1B2C3\r"s);

    // Without leading zeros, each half on its own.
    setup.identity = ModemIdentity{0xFFFFFFFF00000001ULL, 0};
    ModemUnderTest other(setup);
    QVERIFY(other.enterCommandMode());
    other.send("ATSH\rATSL\rATVR\r");
    QCOMPARE(other.output(), "FFFFFFFF\r1\r0\r"s);
}

// ATFR: "OK" at once, the reset 100 ms later, a restart that takes no input,
// then the stored values at the stored rate, in transparent mode.
void TestSimModem::softwareReset()
{
    Modem::Setup setup;
    setup.stored.ch = 0x11;
    setup.stored.gt = 0x100;
    setup.start = setup.stored;
    setup.start->bd = 4; // a start value that the memory does not hold
    ModemUnderTest m(setup);
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATPL1"), "OK\r"s);
    QCOMPARE(m.command("ATFR"), "OK\r"s);
    m.wait(99);
    QCOMPARE(m.command("ATPL"), "1\r"s); // still the working values
    m.wait(1);
    QVERIFY(!m.modem.inCommandMode());
    QCOMPARE(m.output(), "<BD=3>"s);
    QCOMPARE(m.modem.parameters(), setup.stored);
    QCOMPARE(m.storeCalls, 0);

    // Deaf while it restarts: neither data nor silence counts.
    m.send("xyz");
    m.wait(Modem::kRestartTime.count() - 1);
    m.send("+++");
    m.wait(0x100 + 10);
    QCOMPARE(m.output(), ""s);
    QVERIFY(airSent(m.modem).first.empty());
    QVERIFY(m.enterCommandMode());

    // What ATWR stored is what comes back.
    QCOMPARE(m.command("ATCH14"), "OK\r"s);
    m.send("ATWR\r");
    m.wait(Modem::kStoringTime.count());
    QCOMPARE(m.command("ATCH15"), "OK\rOK\r"s);
    QCOMPARE(m.command("ATFR"), "OK\r"s);
    m.wait(100);
    QCOMPARE(m.modem.parameters().ch, 0x14u);
}

// The plug pulled: nothing answers, nothing is stored, nothing goes on the
// air any more; what the modem sent before stays sent.
void TestSimModem::powerOff()
{
    ModemUnderTest m;
    m.wait(1000);
    m.send("data");
    m.wait(10);
    QVERIFY(m.enterCommandMode());
    QCOMPARE(m.command("ATCH11"), "OK\r"s);
    m.send("ATWR\r");
    m.wait(Modem::kStoringTime.count() - 1);
    m.modem.powerOff();
    QVERIFY(!m.modem.poweredOn());
    m.wait(1000);
    QCOMPARE(m.storeCalls, 0);
    QCOMPARE(m.modem.stored(), ModemParameters{});
    QCOMPARE(m.output(), ""s);
    QVERIFY(!m.modem.nextDeadline());
    m.send("ATCN\r");
    m.wait(1000);
    m.send("more data");
    m.wait(1000);
    QCOMPARE(m.output(), ""s);
    QCOMPARE(airSent(m.modem).first, "data"s);
    QCOMPARE(handledTexts(m.modem), (std::vector<std::string>{"+++", "ATCH11", "ATWR"}));
}

// clang-format off
void TestSimModem::recordableText_data()
{
    QTest::addColumn<std::string>("raw");
    QTest::addColumn<std::string>("recorded");

    QTest::newRow("plain command") << std::string("ATCH11") << std::string("ATCH11");
    QTest::newRow("key of 32 digits") << std::string("ATKY0123456789ABCDEF0123456789ABCDEF")
                                      << std::string("ATKY<32 hex digits hidden>");
    QTest::newRow("key with spaces, lower case") << std::string("at ky 12 3f") << std::string("at ky<4 hex digits hidden>");
    QTest::newRow("key that is not hex") << std::string("ATKY12G4") << std::string("ATKY<4 characters hidden>");
    QTest::newRow("key query") << std::string("ATKY") << std::string("ATKY");
    QTest::newRow("control and high bytes") << std::string("\nAT\\CH\xE9") << std::string("\\x0AAT\\x5CCH\\xE9");
}
// clang-format on

void TestSimModem::recordableText()
{
    QFETCH(std::string, raw);
    QFETCH(std::string, recorded);
    QCOMPARE(vandrel::tools::sim::recordableText(raw), recorded);
}

// A timing record sets the answer beside the command, so each command must
// carry the moment its last byte came, not the moment it was taken up.
void TestSimModem::handledCommandsCarryTheirArrival()
{
    ModemUnderTest m;
    m.wait(1000);
    m.send("+");
    m.wait(10);
    m.send("++");
    const Modem::TimePoint thirdPlus = m.now;
    m.wait(1000);
    QCOMPARE(m.output(), "OK\r"s);
    std::vector<Modem::Handled> handled = m.modem.takeHandled();
    QCOMPARE(handled.size(), std::size_t(1));
    QVERIFY(handled[0].receivedAt == thirdPlus);

    m.send("ATC");
    m.wait(7);
    m.send("H\r");
    const Modem::TimePoint lineEnd = m.now;
    m.wait(5);
    handled = m.modem.takeHandled();
    QCOMPARE(handled.size(), std::size_t(1));
    QCOMPARE(handled[0].text, "ATCH"s);
    QVERIFY(handled[0].receivedAt == lineEnd);
}

// A late answer: the command works at once, only its answer waits; the
// answers keep their order.
void TestSimModem::lateAnswers()
{
    Modem::Faults faults;
    faults.lateOn = {{"+++", std::chrono::milliseconds(300)}, {"CH", std::chrono::milliseconds(500)}};
    ModemUnderTest m({}, faults);
    m.wait(1000);
    m.send("+++");
    const Modem::TimePoint thirdPlus = m.now;
    m.wait(1000);
    QVERIFY(m.modem.inCommandMode());
    std::vector<Modem::Output> out = m.modem.takeOutput();
    QCOMPARE(out.size(), std::size_t(1));
    QCOMPARE(out[0].bytes, "OK\r"s);
    QVERIFY(out[0].notBefore == thirdPlus + std::chrono::milliseconds(1000 + 300));

    m.send("ATCH11\r");
    QCOMPARE(m.modem.parameters().ch, 0x11u);
    m.send("atch 18\rATPL\r");
    out = m.modem.takeOutput();
    QCOMPARE(out.size(), std::size_t(3));
    QCOMPARE(out[0].bytes, "OK\r"s);
    QVERIFY(out[0].notBefore == m.now + std::chrono::milliseconds(500));
    QCOMPARE(out[1].bytes, "ERROR\r"s); // a refusal of a late command is late too
    QVERIFY(out[1].notBefore == m.now + std::chrono::milliseconds(500));
    QCOMPARE(out[2].bytes, "4\r"s);
    QVERIFY(out[2].notBefore <= m.now);
}

// Script steps as in guardTime; "\r" is a CR. The guard time is 1000 ms.
// clang-format off
void TestSimModem::airRecord_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<std::string>("air");
    QTest::addColumn<int>("garbled");

    QTest::newRow("data in transparent mode") << "w10 shello\r w5 sATCN\r" << "hello\rATCN\r"s << 0;
    QTest::newRow("valid escape sequence") << "w1000 s+++ w1000" << ""s << 0;
    QTest::newRow("commands in command mode") << "w1000 s+++ w1000 sATCH11\r sATKY12\r sATWR\r" << ""s << 0;
    QTest::newRow("after ATCN data again") << "w1000 s+++ w1000 sATCN\r w1 sATCH\r" << "ATCH\r"s << 0;
    QTest::newRow("+++ right after power-up") << "s+++ w1000" << "+++"s << 0;
    QTest::newRow("+++ right behind data") << "w1000 sx+++ w1000" << "x+++"s << 0;
    QTest::newRow("byte within the guard time after") << "w1000 s+++ w500 sATCN\r w1000" << "+++ATCN\r"s << 0;
    QTest::newRow("four plusses") << "w1000 s++++ w1000" << "++++"s << 0;
    QTest::newRow("plusses spread beyond the guard time") << "w1000 s+ w600 s+ w600 s+ w1000" << "+++"s << 0;
    QTest::newRow("a sequence left unfinished") << "w1000 s++ w1000" << "++"s << 0;
    QTest::newRow("a lone plus, then a valid +++") << "w1000 s+ w1000 s+++ w1000" << "+"s << 0;
    QTest::newRow("wrong rate in transparent mode") << "w1000 x+++ w1000 xATCN\r" << ""s << 8;
    QTest::newRow("wrong rate breaks the guard time") << "w1000 s+++ w500 xz w1000" << "+++"s << 1;
    QTest::newRow("wrong rate in command mode") << "w1000 s+++ w1000 xATCH\r" << ""s << 0;
    QTest::newRow("command mode timed out") << "w1000 s+++ w11000 sATCH\r" << "ATCH\r"s << 0;
}
// clang-format on

void TestSimModem::airRecord()
{
    QFETCH(QString, script);
    QFETCH(std::string, air);
    QFETCH(int, garbled);

    ModemUnderTest m;
    runScript(m, script);
    m.wait(100); // the packetization time-out
    const auto [bytes, noise] = airSent(m.modem);
    QCOMPARE(bytes, air);
    QCOMPARE(noise, std::size_t(garbled));
}

// Serial data goes out after three character times of silence, or in packets
// of 100 bytes; data before a valid "+++" goes out before command mode starts.
void TestSimModem::airPackets()
{
    ModemUnderTest m; // 9600 baud: three characters take 3.125 ms
    m.send("ab");
    m.wait(3);
    QVERIFY(m.modem.takeAir().empty());
    m.send("cd");
    m.wait(4);
    std::vector<Modem::AirPacket> packets = m.modem.takeAir();
    QCOMPARE(packets.size(), std::size_t(1));
    QCOMPARE(packets[0].bytes, "abcd"s);
    QVERIFY(!m.modem.nextDeadline());

    m.send(std::string(250, 'z'));
    m.wait(4);
    packets = m.modem.takeAir();
    QCOMPARE(packets.size(), std::size_t(3));
    QCOMPARE(packets[0].bytes.size(), std::size_t(100));
    QCOMPARE(packets[2].bytes.size(), std::size_t(50));

    // A guard time shorter than the packetization time-out.
    ModemParameters start;
    start.bd = 0; // 1200 baud: 25 ms
    start.gt = 2;
    ModemUnderTest slow(start);
    slow.send("data");
    slow.wait(2);
    slow.send("+++");
    slow.wait(2);
    QVERIFY(slow.modem.inCommandMode());
    packets = slow.modem.takeAir();
    QCOMPARE(packets.size(), std::size_t(1));
    QCOMPARE(packets[0].bytes, "data"s);
}

// The air record's text, packet after packet.
// clang-format off
void TestSimModem::airText_data()
{
    QTest::addColumn<QByteArrayList>("packets");
    QTest::addColumn<std::string>("text");

    QTest::newRow("plain data") << QByteArrayList{"ST03 9.5\r"} << std::string("ST03 9.5\\x0D");
    QTest::newRow("backslash and high byte") << QByteArrayList{"a\\b\xE9"} << std::string("a\\x5Cb\\xE9");
    QTest::newRow("key command") << QByteArrayList{"ATKY0123456789ABCDEF0123456789ABCDEF\rATCN\r"}
                                 << std::string("ATKY<32 hex digits hidden>\\x0DATCN\\x0D");
    QTest::newRow("lower case and spaces") << QByteArrayList{"at ky 12 3f\r"} << std::string("at ky<4 hex digits hidden>\\x0D");
    QTest::newRow("behind a failed +++") << QByteArrayList{"+++ATKY1234\r"} << std::string("+++ATKY<4 hex digits hidden>\\x0D");
    QTest::newRow("across packets") << QByteArrayList{"ATK", "Y0123", "4567\rAT"} << std::string("ATKY<4 hex digits hidden><4 hex digits hidden>\\x0DAT");
    QTest::newRow("not hexadecimal") << QByteArrayList{"ATKYsecret\r"} << std::string("ATKY<6 characters hidden>\\x0D");
    QTest::newRow("key query") << QByteArrayList{"ATKY\rATKYX"} << std::string("ATKY\\x0DATKY<1 characters hidden>");
    QTest::newRow("a CR ends the key") << QByteArrayList{"ATKY12\r12"} << std::string("ATKY<2 hex digits hidden>\\x0D12");
}
// clang-format on

void TestSimModem::airText()
{
    QFETCH(QByteArrayList, packets);
    QFETCH(std::string, text);

    AirText air;
    std::string recorded;
    for (const QByteArray& packet : packets)
        recorded += air.take(packet.toStdString());
    QCOMPARE(recorded, text);
}

// Printable CR-terminated lines that a program could never take for an
// answer to its commands; as many as a seed gives, the same each time.
void TestSimModem::radioLines()
{
    std::set<std::string> seen;
    int empty = 0;
    for (const std::uint64_t seed : {0ULL, 7ULL, 123456789ULL}) {
        RadioTraffic traffic(seed);
        RadioTraffic again(seed);
        for (int i = 0; i < 1000; ++i) {
            const std::string line = traffic.nextLine();
            QCOMPARE(again.nextLine(), line);
            QVERIFY(line.ends_with('\r'));
            const std::string text = line.substr(0, line.size() - 1);
            for (char c : text)
                QVERIFY2(c >= 0x20 && c < 0x7F, line.c_str());
            QVERIFY(!text.ends_with(' '));
            const QString upper = QString::fromStdString(text).toUpper();
            QVERIFY2(upper != "OK" && upper != "ERROR", line.c_str());
            empty += text.empty();
            seen.insert(text);
        }
    }
    QVERIFY(empty > 30 && empty < 1000);
    QVERIFY(seen.size() > 1000);
    RadioTraffic one(1);
    RadioTraffic two(2);
    std::string fromOne;
    std::string fromTwo;
    for (int i = 0; i < 10; ++i) {
        fromOne += one.nextLine();
        fromTwo += two.nextLine();
    }
    QVERIFY(fromOne != fromTwo);

    // Texts a test chooses come in turn, whatever they read as.
    RadioTraffic chosen(1, {"OK", "ERROR", ""});
    std::string lines;
    for (int i = 0; i < 4; ++i)
        lines += chosen.nextLine();
    QCOMPARE(lines, "OK\rERROR\r\rOK\r"s);
}

// The wire as a unit test's fake port uses it: answers readable only at the
// modem's rate, a new rate once the last answer at the old one has gone.
void TestSimModem::wireCarriesBytesAtTheirRate()
{
    ModemParameters start;
    start.gt = 100;
    start.bd = 4;
    Modem modem(start, {}, {}, Modem::TimePoint{});
    ModemWire wire(modem);
    Modem::TimePoint now{};
    const auto at = [&now](int ms) { return now += std::chrono::milliseconds(ms); };

    // At 9600 the modem at 19200 hears no "+++", and its answers are noise.
    wire.send("+++", 9600, at(100));
    QCOMPARE(wire.receive(9600, at(100)), ""s);
    QVERIFY(!modem.inCommandMode());
    wire.send("+++", 19200, at(100));
    QCOMPARE(wire.receive(19200, at(100)), "OK\r"s);
    wire.send("ATBD3\rATCN\r", 19200, at(1));
    QCOMPARE(wire.receive(19200, at(1)), "OK\rOK\r"s);
    QCOMPARE(wire.modemBitsPerSecond(), 9600u);

    // Now the host at 19200 gets a radio line as noise, without a line end.
    wire.radioLine("ST01\r", at(1));
    const std::string noise = wire.receive(19200, at(1));
    QCOMPARE(noise.size(), std::size_t(5));
    QVERIFY(noise.find('\r') == std::string::npos && noise[0] != 'S');
    wire.send("+++", 19200, at(100));
    QCOMPARE(wire.receive(19200, at(100)), ""s);
    wire.send("+++", 9600, at(100));
    QCOMPARE(wire.receive(9600, at(100)), "OK\r"s);
}

void TestSimModem::wireHoldsLateAnswersAndRadioLines()
{
    Modem::Faults faults;
    faults.lateOn["CN"] = std::chrono::milliseconds(50);
    ModemParameters start;
    start.gt = 100;
    Modem modem(start, faults, {}, Modem::TimePoint{});
    ModemWire wire(modem);
    Modem::TimePoint now{};
    const auto at = [&now](int ms) { return now += std::chrono::milliseconds(ms); };

    wire.radioLine("ST01 9.5\r", at(100));
    wire.send("+++", 9600, at(0));
    wire.radioLine("ST02 9.6\r", at(50)); // in the guard time: still transparent
    QCOMPARE(wire.receive(9600, at(50)), "ST01 9.5\rST02 9.6\rOK\r"s);
    wire.radioLine("lost\r", at(1)); // in command mode
    wire.send("ATCN\r", 9600, at(1));
    wire.radioLine("ST03 9.7\r", at(1)); // behind the late answer
    QVERIFY(wire.nextDeadline() == now + std::chrono::milliseconds(49));
    QCOMPARE(wire.receive(9600, at(48)), ""s);
    QCOMPARE(wire.receive(9600, at(1)), "OK\rST03 9.7\r"s);
    QVERIFY(!wire.nextDeadline());
}

QTEST_APPLESS_MAIN(TestSimModem)
#include "test_sim_modem.moc"
