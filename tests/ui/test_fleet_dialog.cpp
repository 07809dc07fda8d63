// The fleet's dialogue in the real window (offscreen) against simulated
// modems on pseudo-terminals, in real time: a whole installation set up
// modem after modem, a bad installation file, and the window closed while a
// fleet runs.

#include "../tools/sim_client.h"
#include "link/fleet_log.h"
#include "link/installation.h"
#include "support/data_folder.h"
#include "support/window_parts.h"
#include "ui/main_window.h"
#include "ui/radio_group.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vandrel::ui;
using vandrel::link::Parameter;
using vandrel::tools::test::readAirRecord;
using vandrel::tools::test::readStateFile;
using vandrel::tools::test::SimProcess;
using vandrel::tools::test::writeFleetFile;

namespace {

constexpr int kWaitMs = 40000;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The fields of one CSV line (RFC 4180; no line break inside a field).
QStringList csvFields(const QString& line)
{
    QStringList fields{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.last() += c;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.append(QString());
        } else {
            fields.last() += c;
        }
    }
    return fields;
}

} // namespace

class TestFleetDialog : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QString data;
    QStringList errors;
    std::unique_ptr<TfrmMain> w;

    QProcessEnvironment simEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        return env;
    }
    void startWindow()
    {
        WindowServices services;
        services.messages.error = [this](const QString& m) { errors.append(m); };
        services.messages.informationAt = [this](const QString& m, QPoint) { errors.append(m); };
        services.messages.question = [](const QString&) { return false; };
        // No modem here has a guard time beyond the factory's 1000 ms: the
        // search at the Kelvara rates need not wait for the longest one.
        services.linkTimings.longestGuardMs = 1300;
        w = std::make_unique<TfrmMain>(std::move(services));
        w->FormCreate();
        w->show();
    }
    QDialog* openDialog()
    {
        item("SpTBXFleet")->trigger();
        QDialog* dialog = nullptr;
        const bool open = QTest::qWaitFor(
            [&] {
                dialog = w->findChild<QDialog*>("FleetDialog");
                return dialog && dialog->isVisible();
            },
            5000);
        return open ? dialog : nullptr;
    }
    template <typename T> T* in(QDialog* dialog, const char* name) const
    {
        return vandrel::test::part<T>(*dialog, name);
    }
    RadioGroup* group(const char* name) const { return vandrel::test::part<RadioGroup>(*w, name); }
    QAction* item(const char* name) const { return vandrel::test::part<QAction>(*w, name); }
    // An installation at 19200 baud on channel C with power level `power`.
    QString writeInstallation(const char* power)
    {
        const QString path = data + "club.ini";
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QByteArray("[Installation]\nBaud=19200\nChannel=C\nPower=") + power +
                   "\nDestination=FFFF\nGuardTime=100\n");
        return path;
    }
    // The fleet's dialogue opened from the window, on COM1 with
    // `installation` in its field; nullptr when it did not open or COM1 is
    // not listed.
    QDialog* dialogOnCom1(const QString& installation)
    {
        QDialog* dialog = openDialog();
        if (!dialog)
            return nullptr;
        auto* ports = in<QComboBox>(dialog, "FleetPort");
        const bool listed = QTest::qWaitFor(
            [&] {
                const int at = ports->findData(1);
                if (at >= 0)
                    ports->setCurrentIndex(at);
                return at >= 0;
            },
            3000);
        in<QLineEdit>(dialog, "InstallationFile")->setText(installation);
        return listed ? dialog : nullptr;
    }

private slots:
    void init()
    {
        data = vandrel::test::freshDataFolder(home.path());
        errors.clear();
    }
    void cleanup()
    {
        if (w)
            w->close();
        w.reset();
    }

    void wholeInstallation();
    void installationFromTheWindow();
    void unreadableInstallation_data();
    void unreadableInstallation();
    void logThatCannotBeWritten();
    void windowClosedWhileAFleetRuns();
};

// Eight modems at 9600 and 19200 baud, one of them twice: each found,
// written only where it differs, verified and logged in its order, with the
// truth about those that refused, went silent or were pulled mid-write.
void TestFleetDialog::wholeInstallation()
{
    const QString states = data + "states/";
    QVERIFY(QDir().mkpath(states));
    // Already set up as the installation says, from an earlier season.
    QFile right(states + "0013A20040000002.ini");
    QVERIFY(right.open(QIODevice::WriteOnly));
    right.write("[Stored]\nBD=4\nCH=C\nPL=3\nEE=0\nDL=FFFF\nGT=100\nCT=64\n");
    right.close();
    QVERIFY(writeFleetFile(data + "fleet.txt",
                           {
                               "serial=0013A20040000001 channel=17 power=0",
                               "serial=0013A20040000002",
                               "serial=0013A20040000003 baud-code=4 channel=11 power=0 guard-ms=256 error-on=WR",
                               "serial=0013A20040000004 channel=E power=1 guard-ms=256 ct=14 silent-on=WR",
                               "serial=0013A20040000005 baud-code=4 channel=12 power=2 guard-ms=256 unplug-after=WR",
                               "serial=0013A20040000006",
                               "serial=0013A20040000001",
                               "serial=0013A20040000007 baud-code=4 channel=15 power=4 guard-ms=256",
                           }));
    SimProcess sim({"--fleet", data + "fleet.txt", "--com", "1", "--state-dir", states, "--air", data + "air.txt"},
                   simEnvironment());
    QVERIFY(sim.ready());

    startWindow();
    // The installation made from the window's values: 19200 baud, channel C,
    // 16 dBm.
    group("BaudRates")->model().clickItem(1);
    group("Channels")->model().clickItem(0);
    group("PowerLevels")->model().clickItem(3);
    const QString installation = data + "club.ini";
    QDialog* dialog = dialogOnCom1(installation);
    QVERIFY(dialog);
    QVERIFY(in<QPushButton>(dialog, "MakeInstallation")->isEnabled());
    in<QPushButton>(dialog, "MakeInstallation")->click();
    const vandrel::link::InstallationRead made = vandrel::link::readInstallation(installation);
    QVERIFY(made.installation);
    const vandrel::link::ModemValues& target = made.installation->target;
    QCOMPARE(target.get(Parameter::Baud), 4);
    QCOMPARE(target.get(Parameter::Channel), 0xC);
    QCOMPARE(target.get(Parameter::Power), 3);
    QCOMPARE(target.get(Parameter::Destination), 0xFFFF);
    QCOMPARE(target.get(Parameter::GuardTime), 0x100);

    in<QPushButton>(dialog, "StartFleet")->click();
    QVERIFY(in<QPushButton>(dialog, "StopFleet")->isEnabled());
    QVERIFY(!in<QLineEdit>(dialog, "InstallationFile")->isEnabled());
    QVERIFY(!in<QPushButton>(dialog, "StartFleet")->isEnabled());
    // A modem that needed no write is unplugged as the dialogue asks (the
    // others pull their own plug once quiet after their ATWR). The simulator
    // ends once its last modem has been unplugged.
    auto* lines = in<QPlainTextEdit>(dialog, "FleetLogLines");
    int unpluggedAfter = 0;
    const auto unplugWhereNothingWasWritten = [&] {
        const QStringList shown = lines->toPlainText().split('\n', Qt::SkipEmptyParts);
        if (shown.size() > unpluggedAfter &&
            (shown.last().endsWith("already right") || shown.last().endsWith("already set up in this sitting"))) {
            unpluggedAfter = int(shown.size());
            sim.unplug();
        }
        return sim.process().state() == QProcess::NotRunning;
    };
    QVERIFY2(QTest::qWaitFor(unplugWhereNothingWasWritten, 240000), qPrintable(lines->toPlainText()));
    auto* status = in<QLabel>(dialog, "FleetStatus");
    QVERIFY2(QTest::qWaitFor([&] { return status->text() == "Waiting for a modem on COM1: plug one in."; }, 5000),
             qPrintable(status->text()));

    // Each with what it may hold, as far as the program can know.
    const struct {
        const char* serial;
        const char* result;
        const char* detail;
    } expected[] = {
        {"0013A20040000001", "set up", ""},
        {"0013A20040000002", "already right", ""},
        {"0013A20040000003", "refused ATWR", "reset to its stored settings; nothing stored"},
        {"0013A20040000004", "no answer to ATWR", "may have stored the changes"},
        {"0013A20040000005", "port lost", "may have stored the changes"},
        {"0013A20040000006", "set up", ""},
        {"0013A20040000001", "already set up in this sitting", ""},
        {"0013A20040000007", "set up", ""},
    };
    const QStringList log = QString::fromUtf8(readAll(data + "club.csv")).split("\r\n", Qt::SkipEmptyParts);
    const QStringList shown = lines->toPlainText().split('\n');
    QCOMPARE(log.size(), 1 + qsizetype(std::size(expected)));
    QCOMPARE(log[0].toUtf8(), vandrel::link::FleetLog::csvLine(vandrel::link::FleetLog::header()));
    QCOMPARE(shown.size(), qsizetype(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const QStringList fields = csvFields(log[qsizetype(i) + 1]);
        QVERIFY2(fields.size() == 8, qPrintable(log[qsizetype(i) + 1]));
        QCOMPARE(fields[1], "COM1");
        QCOMPARE(fields[2], expected[i].serial);
        QCOMPARE(fields[6], expected[i].result);
        QCOMPARE(fields[7], expected[i].detail);
        QVERIFY(shown[qsizetype(i)].contains(expected[i].serial));
        QVERIFY(shown[qsizetype(i)].contains(expected[i].result));
    }

    // What each modem stored: the installation where it was set up, what it
    // held before where it was not.
    const QMap<QString, QString> installed{{"BD", "4"}, {"CH", "C"},    {"PL", "3"},
                                           {"EE", "0"}, {"DL", "FFFF"}, {"GT", "100"}};
    const QMap<QString, QMap<QString, QString>> stored{
        {"0013A20040000001", installed},
        {"0013A20040000002", installed},
        {"0013A20040000003", {{"BD", "4"}, {"CH", "11"}, {"PL", "0"}}},
        {"0013A20040000004", {{"BD", "3"}, {"CH", "E"}, {"PL", "1"}}},
        {"0013A20040000005", {{"BD", "4"}, {"CH", "12"}, {"PL", "2"}}},
        {"0013A20040000006", installed},
        {"0013A20040000007", installed},
    };
    for (auto modem = stored.begin(); modem != stored.end(); ++modem) {
        const QMap<QString, QString> file = readStateFile(states + modem.key() + ".ini");
        for (auto value = modem->begin(); value != modem->end(); ++value)
            QVERIFY2(file.value(value.key()) == value.value(),
                     qPrintable(modem.key() + " " + value.key() + "=" + file.value(value.key())));
    }
    const auto air = readAirRecord(data + "air.txt");
    QVERIFY(air.valid);
    QVERIFY2(air.data().isEmpty(), air.data().constData());

    in<QPushButton>(dialog, "StopFleet")->click();
    QVERIFY(QTest::qWaitFor([&] { return in<QPushButton>(dialog, "StartFleet")->isEnabled(); }, kWaitMs));
    QCOMPARE(status->text(), "Set up and verified: 5 modems. Not set up: 3.\nStopped. The port is free again.");
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    in<QPushButton>(dialog, "CloseFleet")->click();
    QVERIFY(QTest::qWaitFor([&] { return !w->findChild<QDialog*>("FleetDialog"); }, 5000));
    QVERIFY(item("SpTBXFleet")->isEnabled());
}

// An installation is made only from values the window shows, and a file
// that cannot be written says so.
void TestFleetDialog::installationFromTheWindow()
{
    startWindow();
    QDialog* dialog = openDialog();
    QVERIFY(dialog);
    // No channel and no power level shown yet.
    QVERIFY(!in<QPushButton>(dialog, "MakeInstallation")->isEnabled());
    in<QPushButton>(dialog, "CloseFleet")->click();
    QVERIFY(QTest::qWaitFor([&] { return !w->findChild<QDialog*>("FleetDialog"); }, 5000));

    group("Channels")->model().clickItem(2);
    group("PowerLevels")->model().clickItem(0);
    dialog = openDialog();
    QVERIFY(dialog);
    QVERIFY(in<QPushButton>(dialog, "MakeInstallation")->isEnabled());
    in<QLineEdit>(dialog, "InstallationFile")->setText(data);
    in<QPushButton>(dialog, "MakeInstallation")->click();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(
        errors[0].startsWith("The installation file " + QDir::toNativeSeparators(data) + " could not be written: "),
        qPrintable(errors[0]));
}

void TestFleetDialog::unreadableInstallation_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << QByteArray() << "The installation file %1 cannot be read: ";
    QTest::newRow("bad baud rate") << QByteArray("[Installation]\nBaud=12345\nChannel=C\nPower=4\n"
                                                 "Destination=FFFF\nGuardTime=100\n")
                                   << "The installation file %1 has no valid value for Baud.";
}

// An installation file that cannot be used says why, and nothing starts:
// no port is opened and no log written.
void TestFleetDialog::unreadableInstallation()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString installation = data + "club.ini";
    if (!content.isEmpty()) {
        QFile file(installation);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    SimProcess sim({"--com", "1", "--record", data + "received.txt"}, simEnvironment());
    QVERIFY(sim.ready());
    startWindow();
    QDialog* dialog = dialogOnCom1(installation);
    QVERIFY(dialog);
    in<QPushButton>(dialog, "StartFleet")->click();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith(message.arg(QDir::toNativeSeparators(installation))), qPrintable(errors[0]));
    QVERIFY(in<QPushButton>(dialog, "StartFleet")->isEnabled());
    QVERIFY(!in<QPushButton>(dialog, "StopFleet")->isEnabled());
    QVERIFY(in<QLabel>(dialog, "FleetStatus")->text().isEmpty());
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(data + "club.csv"));
    QVERIFY(readAll(data + "received.txt").isEmpty());
}

// A log that cannot be written stops the fleet with the modem it could not
// record still shown; the dialogue is ready to start again.
void TestFleetDialog::logThatCannotBeWritten()
{
    const QString installation = writeInstallation("1");
    SimProcess sim({"--com", "1", "--state", data + "modem.ini"}, simEnvironment());
    QVERIFY(sim.ready());
    startWindow();
    QDialog* dialog = dialogOnCom1(installation);
    QVERIFY(dialog);
    const QString folder = data + "logs";
    QVERIFY(QDir().mkpath(folder));
    in<QLineEdit>(dialog, "LogFile")->setText(folder);
    in<QPushButton>(dialog, "StartFleet")->click();
    QVERIFY2(QTest::qWaitFor([&] { return !errors.isEmpty(); }, kWaitMs),
             qPrintable(in<QLabel>(dialog, "FleetStatus")->text()));
    QVERIFY2(errors[0].startsWith("The log " + QDir::toNativeSeparators(folder) + " could not be written ("),
             qPrintable(errors[0]));
    QVERIFY(in<QPushButton>(dialog, "StartFleet")->isEnabled());
    QVERIFY(!in<QPushButton>(dialog, "StopFleet")->isEnabled());
    QCOMPARE(in<QLabel>(dialog, "FleetStatus")->text(), "Set up and verified: 1 modems. Not set up: 0.");
    QVERIFY(in<QPlainTextEdit>(dialog, "FleetLogLines")->toPlainText().endsWith("set up"));
}

// Closing the window while a modem is being set up ends the fleet (the
// write first) and then closes both; nothing hangs.
void TestFleetDialog::windowClosedWhileAFleetRuns()
{
    const QString installation = writeInstallation("2");
    SimProcess sim({"--com", "1", "--state", data + "modem.ini"}, simEnvironment());
    QVERIFY(sim.ready());
    startWindow();
    // The window talks to the modem first: it lets go of the port and
    // forgets its choice when the dialogue opens.
    group("COMPorts")->model().clickItem(group("COMPorts")->model().items().indexOf("1"));
    QVERIFY(QTest::qWaitFor([&] { return item("SpTBXRead")->isEnabled() && !w->engine().busy(); }, kWaitMs));
    QDialog* dialog = dialogOnCom1(installation);
    QVERIFY(dialog);
    QVERIFY(!w->engine().portOpen());
    QCOMPARE(group("COMPorts")->model().itemIndex(), -1);
    QVERIFY(!item("SpTBXRead")->isEnabled() && !item("SpTBXKelvara")->isEnabled());
    in<QPushButton>(dialog, "StartFleet")->click();
    auto* status = in<QLabel>(dialog, "FleetStatus");
    QVERIFY2(QTest::qWaitFor([&] { return status->text().startsWith("Setting up the modem"); }, kWaitMs),
             qPrintable(status->text()));
    w->close();
    QVERIFY(QTest::qWaitFor([&] { return !w->isVisible() && !w->findChild<QDialog*>("FleetDialog"); }, kWaitMs));
    // The write under way was carried to its end: the modem stored it.
    QCOMPARE(readStateFile(data + "modem.ini").value("PL"), "2");
}

QTEST_MAIN(TestFleetDialog)
#include "test_fleet_dialog.moc"
