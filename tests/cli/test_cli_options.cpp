// The command line of vandrel-cli: what it accepts, and what it refuses with
// a reason before any port is touched.

#include "cli/cli_options.h"

#include <QTest>

using namespace vandrel;
using cli::Command;
using link::Parameter;

// Turns whole command lines into words, feeds them to cli::parseOptions and checks which half of
// the result is filled: options for an accepted line, error for a refused one. accepted() parses a
// few lines in sequence and reads back the fields they set. refused() runs once per row that
// refused_data() supplies, where a row pairs a line with a fragment of the message it must
// produce.
class TestCliOptions : public QObject {
    Q_OBJECT
private slots:
    void accepted()
    {
        // SkipEmptyParts keeps empty words away from the parser, so an empty line yields an empty
        // list. An argument that itself contains a space cannot be written this way.
        const auto parse = [](const QString& line) { return cli::parseOptions(line.split(' ', Qt::SkipEmptyParts)); };

        // Channels are read as hexadecimal: 1a is 26, above the upper limit 17, which is 23. One
        // bad value refuses the whole line, although the next line accepts the same baud and
        // power.
        cli::ParsedOptions p = parse("write com7 --baud 9600 --channel 1a --power 0 --json");
        QVERIFY2(!p.options, "channel 1A is outside C to 17");
        // An option may stand ahead of the command, as --trace does here, and must still leave
        // write and COM7 in their roles.
        p = parse("--trace write COM7 --channel 17 --baud 9600 --power 0 --json");
        QVERIFY2(p.options, qPrintable(p.error));
        QCOMPARE(p.options->command, Command::Write);
        QCOMPARE(p.options->port.comNumber, 7);
        QCOMPARE(p.options->port.text(), QString("COM7"));
        // The set holds a code, not the rate: 9600 is stored as 3. The channel below is stored as
        // the number its hexadecimal digits spell, so 17 becomes 23.
        QCOMPARE(p.options->values.get(Parameter::Baud), 3);
        QCOMPARE(p.options->values.get(Parameter::Channel), 0x17);
        QCOMPARE(p.options->values.get(Parameter::Power), 0);
        QVERIFY(p.options->json && p.options->trace);

        // A device path is a valid port too. It has no COM number, so comNumber is 0 and the text
        // is kept as typed. One option is enough for a write, and a lowercase digit is accepted: d
        // is 13.
        p = parse("write /dev/ttyUSB0 --channel d");
        QVERIFY2(p.options, qPrintable(p.error));
        QCOMPARE(p.options->port.comNumber, 0);
        QCOMPARE(p.options->port.text(), QString("/dev/ttyUSB0"));
        QCOMPARE(p.options->values.get(Parameter::Channel), 0x0D);
        QVERIFY(!p.options->values.get(Parameter::Baud));

        p = parse("preset COM1 factory");
        QVERIFY2(p.options, qPrintable(p.error));
        QCOMPARE(p.options->preset, link::Operation::FactoryPreset);

        // --prove takes no value, so the word after it must still be read as the next option.
        p = parse("fleet COM2 --installation club.ini --prove --count 3");
        QVERIFY2(p.options, qPrintable(p.error));
        QCOMPARE(p.options->installation, QString("club.ini"));
        QVERIFY(p.options->prove);
        QCOMPARE(p.options->count, 3);

        // --help overrides the command: a line that is otherwise a complete read yields Help.
        QCOMPARE(parse("read COM1 --help").options->command, Command::Help);
    }

    void refused_data()
    {
        // The reason is matched as a part of the message, so rows such as "--baud takes" leave the
        // rest of the wording free.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("reason");
        QTest::newRow("nothing") << ""
                                 << "no command given";
        QTest::newRow("unknown command") << "erase COM1"
                                         << "unknown command erase";
        QTest::newRow("no port") << "read"
                                 << "read needs a port";
        // A port name that does not qualify is reported just like a missing one. COM0 and COM51
        // fail on their number, COM01 on its leading zero, modem on its form.
        QTest::newRow("COM0") << "read COM0"
                              << "read needs a port";
        QTest::newRow("COM51") << "read COM51"
                               << "read needs a port";
        QTest::newRow("COM01") << "read COM01"
                               << "read needs a port";
        QTest::newRow("a bare word") << "read modem"
                                     << "read needs a port";
        QTest::newRow("nothing to write") << "write COM1"
                                          << "write needs at least one";
        QTest::newRow("baud") << "write COM1 --baud 38400"
                              << "--baud takes 9600 or 19200";
        QTest::newRow("baud without value") << "write COM1 --baud"
                                            << "--baud takes";
        // B and 18 are the direct neighbours of the range C to 17: 11 lies just below 12, and 24
        // just above 23.
        QTest::newRow("channel B") << "write COM1 --channel B"
                                   << "--channel takes";
        QTest::newRow("channel 18") << "write COM1 --channel 18"
                                    << "--channel takes";
        QTest::newRow("power 5") << "write COM1 --power 5"
                                 << "--power takes";
        // As with COM01, a leading zero is refused, so the spelling counts and not just the
        // number.
        QTest::newRow("power 04") << "write COM1 --power 04"
                                  << "--power takes";
        QTest::newRow("which preset") << "preset COM1 club"
                                      << "preset needs kelvara or factory";
        QTest::newRow("fleet without file") << "fleet COM1"
                                            << "fleet needs --installation";
        QTest::newRow("count 0") << "fleet COM1 --installation a --count 0"
                                 << "--count takes";
        // A known option given to the wrong command is refused, not silently ignored, and the
        // message says which command it belongs to.
        QTest::newRow("write option on read") << "read COM1 --power 2"
                                              << "belong to write";
        QTest::newRow("fleet option on read") << "read COM1 --prove"
                                              << "--installation, --log, --prove and --count belong to fleet";
        QTest::newRow("extra word") << "read COM1 COM2"
                                    << "unexpected COM2";
        QTest::newRow("unknown option") << "read COM1 --fast"
                                        << "unknown option --fast";
    }
    void refused()
    {
        QFETCH(QString, line);
        QFETCH(QString, reason);
        const cli::ParsedOptions p = cli::parseOptions(line.split(' ', Qt::SkipEmptyParts));
        // A refusal has two halves: options must stay empty, so that no command can be run from
        // it, and error must name the reason.
        QVERIFY(!p.options);
        QVERIFY2(p.error.contains(reason), qPrintable(p.error));
    }
};

QTEST_GUILESS_MAIN(TestCliOptions)
#include "test_cli_options.moc"
