// vandrel-sim's command line and fleet file, read without starting anything.

#include "fleet_file.h"
#include "sim_options.h"

#include <QtTest>

#include <string>
#include <vector>

using namespace vandrel::tools::sim;

namespace {

// Splits at spaces only, with no quoting, so an argument in a test row cannot contain a space. The
// program's name is not put in front: parseOptions() gets the arguments alone.
std::vector<std::string> words(const QString& text)
{
    std::vector<std::string> result;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
        result.push_back(word.toStdString());
    return result;
}

} // namespace

// QtTest pairs each test with the slot of the same name plus _data and runs it once per row. The
// slots share no state; each builds its own options.
class TestSimOptions : public QObject {
    Q_OBJECT

private slots:
    void commandLine_data();
    void commandLine();
    void fleetFile();
    void fleetFileErrors_data();
    void fleetFileErrors();
    void defaultSerialsDiffer();
};

// Options whose errors only the parser can tell; the process test runs the
// ones that must stop the program before it touches anything.
// clang-format off
void TestSimOptions::commandLine_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("error"); // a part of it; empty when the line is good

    QTest::newRow("new start values") << "--ct 14 --serial 13A20040A1B2C3 --firmware 10ef --store-ms 0" << "";
    // 3300 is CE4 in hexadecimal, the highest value taken; the next row goes one beyond it.
    QTest::newRow("longest guard time") << "--guard-ms 3300" << "";
    QTest::newRow("guard time beyond CE4") << "--guard-ms 3301" << "range 2..3300";
    QTest::newRow("CT of 1") << "--ct 1" << "range 2..FFFF";
    // CT is read as hexadecimal: 10000 is 65536, one more than FFFF. Read as decimal it would be
    // in range and the row would fail.
    QTest::newRow("CT beyond FFFF") << "--ct 10000" << "range 2..FFFF";
    // 17 hexadecimal digits need more than the 64 bits of a serial number.
    QTest::newRow("serial of 17 digits") << "--serial 10013A20040A1B2C3" << "hexadecimal";
    QTest::newRow("serial 0") << "--serial 0" << "range 1..";
    QTest::newRow("firmware beyond FFFF") << "--firmware 10000" << "range 0..FFFF";
    QTest::newRow("storing time too long") << "--store-ms 10001" << "range 0..10000";
    // An empty text needs the form with "=", because words() drops empty parts and a separate
    // empty argument would vanish.
    QTest::newRow("radio texts") << "--radio-lines 100 --radio-text OK --radio-text=ERROR --radio-text=" << "";
    QTest::newRow("radio text without lines") << "--radio-text OK" << "--radio-text needs --radio-lines";
    // Lower case is accepted, and "+++" counts as a command beside the two-letter ones.
    QTest::newRow("unplug after a command") << "--unplug-after wr --unplug-after=+++:20" << "";
    QTest::newRow("unplug after a bad command") << "--unplug-after W" << "two-letter";
    QTest::newRow("unplug after a negative time") << "--unplug-after WR:-1" << "range 0..";
    QTest::newRow("same port without a fleet") << "--same-port" << "go with --fleet";
    QTest::newRow("state folder without a fleet") << "--state-dir /tmp" << "go with --fleet";
    QTest::newRow("one state file for a fleet") << "--fleet f --state s.ini" << "--state-dir";
    // No test here creates f, so this row also relies on parseOptions() not opening the fleet
    // file.
    QTest::newRow("a fleet's gap") << "--fleet f --gap-ms 0 --same-port --state-dir /tmp" << "";
}
// clang-format on

void TestSimOptions::commandLine()
{
    QFETCH(QString, arguments);
    QFETCH(QString, error);
    const ParsedOptions parsed = parseOptions(words(arguments));
    // A good line needs the exact comparison: every string contains the empty one, so contains()
    // would let any error pass.
    if (error.isEmpty())
        QCOMPARE(QString::fromStdString(parsed.error), QString());
    else
        QVERIFY2(QString::fromStdString(parsed.error).contains(error), parsed.error.c_str());
}

// Each line a modem over the command line's defaults: its own values win,
// its faults join the common ones.
void TestSimOptions::fleetFile()
{
    ModemOptions defaults;
    defaults.guardMs = 100;
    defaults.errorOn = {"PL"};
    defaults.lateOnMs = {{"CN", 50}};
    const LoadedFleet fleet = parseFleet("# three modems\n"
                                         "serial=13A20040000001 baud-code=4 channel=11   # at 19200\n"
                                         "\n"
                                         "  serial=13A20040000002 guard-ms=200 error-on=wr late-on=CN:70 split\n"
                                         "serial=13A20040000003 unplug-after=WR:30 unplug-idle-ms=0 ct=5\n",
                                         "f.txt", defaults);
    QCOMPARE(QString::fromStdString(fleet.error), QString());
    // A failed QCOMPARE leaves the function, so this keeps the indexing below within the vector.
    QCOMPARE(fleet.modems.size(), std::size_t(3));
    const ModemOptions& first = fleet.modems[0];
    QCOMPARE(first.serial, std::optional<std::uint64_t>(0x13A20040000001ULL));
    QCOMPARE(first.baudCode, std::optional<unsigned>(4));
    // Channels are hexadecimal too: "11" in the file is 17.
    QCOMPARE(first.channel, std::optional<unsigned>(0x11));
    QCOMPARE(first.guardMs, std::optional<unsigned>(100));
    // Still PL alone: the WR that the second line adds must not leak into another modem or the
    // defaults.
    QCOMPARE(first.errorOn, (std::set<std::string>{"PL"}));
    QVERIFY(!first.split);
    const ModemOptions& second = fleet.modems[1];
    QCOMPARE(second.guardMs, std::optional<unsigned>(200));
    QCOMPARE(second.errorOn, (std::set<std::string>{"PL", "WR"}));
    // Delays merge by command: CN:70 replaces the common 50 instead of clashing with it.
    QCOMPARE(second.lateOnMs, (std::map<std::string, int>{{"CN", 70}}));
    QVERIFY(second.split);
    const ModemOptions& third = fleet.modems[2];
    QVERIFY(third.unplugAfter);
    QCOMPARE(third.unplugAfter->command, std::string("WR"));
    QCOMPARE(third.unplugAfter->ms, 30);
    QCOMPARE(third.unplugIdleMs, std::optional<int>(0));
    QCOMPARE(third.ct, std::optional<unsigned>(5));
    // Not given is different from the 0 of the third modem, so the option must stay empty here.
    QVERIFY(!first.unplugIdleMs);
}

// clang-format off
void TestSimOptions::fleetFileErrors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");

    // The error concerns the whole file, so it carries no line number.
    QTest::newRow("empty") << "# nothing here\n\n" << "f.txt: no modem in the fleet";
    QTest::newRow("value out of range") << "channel=11\nchannel=18\n" << "f.txt:2: channel: '18'";
    QTest::newRow("unknown option") << "serial=1 colour=red\n" << "f.txt:1: unknown option";
    QTest::newRow("an option of the whole fleet") << "radio-lines=100\n" << "f.txt:1: radio-lines is for the whole fleet";
    QTest::newRow("a fleet in a fleet") << "fleet=other.txt\n" << "f.txt:1: fleet is for the whole fleet";
    // Blank lines count, or the number in the message would be 1 instead of 3.
    QTest::newRow("value missing") << "\n\nserial\n" << "f.txt:3: serial needs a value";
    // The line is good by itself; it clashes with the WR in errorOn that fleetFileErrors() sets in
    // the defaults, so the check must follow the merge.
    QTest::newRow("silent and refusing") << "silent-on=WR\n" << "f.txt:1: --error-on and --silent-on both name WR";
}
// clang-format on

void TestSimOptions::fleetFileErrors()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    ModemOptions defaults;
    defaults.errorOn = {"WR"};
    const LoadedFleet fleet = parseFleet(text.toStdString(), "f.txt", defaults);
    // The start is compared, to pin the file name and line number; "f.txt" is only a label for the
    // text passed in.
    QVERIFY2(QString::fromStdString(fleet.error).startsWith(error), fleet.error.c_str());
}

void TestSimOptions::defaultSerialsDiffer()
{
    QCOMPARE(defaultSerial(1, 0), 0x0013A20040010000ULL);
    // The first argument lands above the low 16 bits and the second in them: 50 is 0x32, so 50 and
    // 3 give 0032 0003 on top of 0x0013A20040000000.
    QCOMPARE(defaultSerial(50, 3), 0x0013A20040320003ULL);
    QVERIFY(defaultSerial(2, 0) != defaultSerial(1, 0));
    QVERIFY(defaultSerial(1, 1) != defaultSerial(1, 2));
}

// The tests need no application object, as they only call functions and compare results.
QTEST_APPLESS_MAIN(TestSimOptions)
#include "test_sim_options.moc"
