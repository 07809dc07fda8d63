// The real window (offscreen) against the simulated modem on a
// pseudo-terminal, in real time: what a user sees after a port click, a
// change saved and read back, and a channel change that carries the key.

#include "../tools/sim_client.h"
#include "ui/main_window.h"
#include "support/data_folder.h"
#include "support/window_parts.h"
#include "ui/radio_group.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace vandrel::ui;
using vandrel::tools::test::AirRecord;
using vandrel::tools::test::readAirRecord;
using vandrel::tools::test::SimProcess;

namespace {

// The simulated modem answers "+++" after this much silence; well inside
// the program's 1200 ms tick even on a busy machine.
constexpr int kGuardMs = 300;
constexpr int kWaitMs = 40000;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QString data;
    QStringList errors;
    // What a test answers to the window's question; "No" when it gives none.
    std::function<bool(const QString&)> answer;
    std::unique_ptr<TfrmMain> w;

    QProcessEnvironment simEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        return env;
    }
    std::unique_ptr<SimProcess> startSim(QStringList args)
    {
        args += {"--com",      "1",
                 "--guard-ms", QString::number(kGuardMs),
                 "--state",    data + "modem.ini",
                 "--record",   data + "received.txt",
                 "--air",      data + "air.txt"};
        auto sim = std::make_unique<SimProcess>(args, simEnvironment());
        // Like the module, it takes "+++" only after the guard time of
        // silence since it was switched on.
        userPause();
        return sim;
    }
    void startWindow()
    {
        WindowServices services;
        services.messages.error = [this](const QString& m) { errors.append(m); };
        services.messages.informationAt = [this](const QString& m, QPoint) { errors.append(m); };
        services.messages.question = [this](const QString& m) { return answer && answer(m); };
        w = std::make_unique<TfrmMain>(std::move(services));
        w->FormCreate();
        w->show();
    }
    // Clicks COM1 and waits until a read has run to its end.
    bool connect()
    {
        // A modem switched on again is listed again within 2 s.
        if (!QTest::qWaitFor([this] { return group("COMPorts")->model().items().contains("1"); }, 2000))
            return false;
        const int item = group("COMPorts")->model().items().indexOf("1");
        const auto reads = [this] { return traceShown().count("Read parameters..\n"); };
        const int before = reads();
        group("COMPorts")->model().clickItem(item);
        const bool read = QTest::qWaitFor(
            [&] { return reads() > before && !w->engine().busy() && !w->testingTimer().enabled(); }, kWaitMs);
        if (!read)
            qWarning("No read; the trace:\n%s", qPrintable(traceShown()));
        return read;
    }
    // A pause longer than the guard time, as a user's next click would be.
    static void userPause() { QTest::qWait(3 * kGuardMs); }
    // Nothing the program sent at the modem's rate went on the air: the
    // record holds no data packet (bytes of a probe at the wrong rate are
    // counted apart, as garbled).
    void nothingOnTheAir()
    {
        const AirRecord air = readAirRecord(data + "air.txt");
        QVERIFY(air.valid);
        QVERIFY2(air.data().isEmpty(), air.data().constData());
    }
    // Waits until whatever runs has ended (a write, and the read after a
    // baud change).
    bool idle()
    {
        return QTest::qWaitFor([&] { return !w->engine().busy() && !w->testingTimer().enabled(); }, kWaitMs);
    }
    void writeKey()
    {
        QFile key(data + "Vandrel.key");
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("[NetworkKey]\r\nPrefix=0123456789ABCDEF0123456789AB\r\nD=4D4D\r\nE=4E4E\r\n");
    }
    RadioGroup* group(const char* name) const { return vandrel::test::part<RadioGroup>(*w, name); }
    QAction* item(const char* name) const { return vandrel::test::part<QAction>(*w, name); }
    QString traceShown() const { return vandrel::test::part<QPlainTextEdit>(*w, "TraceMemo")->toPlainText(); }
    bool saved()
    {
        return QTest::qWaitFor([&] { return !w->engine().busy() && !item("SpTBXSave")->isEnabled(); }, kWaitMs);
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
        answer = nullptr;
    }

    void modemFoundAt19200()
    {
        auto sim = startSim({"--baud-code", "4", "--channel", "11", "--power", "2"});
        QVERIFY(sim->ready());
        startWindow();
        QVERIFY(connect());
        QCOMPARE(group("BaudRates")->model().itemIndex(), 1);
        QCOMPARE(group("Channels")->model().itemText(group("Channels")->model().itemIndex()), "11");
        QCOMPARE(group("PowerLevels")->model().itemIndex(), 2);
        QCOMPARE(vandrel::link::baudRateOf(w->engine().rate()), 19200);
        QVERIFY(item("SpTBXRead")->isEnabled());
        const QString trace = traceShown();
        QVERIFY2(trace.contains("Enter AT mode\nOK\nExit AT mode\nOK\nRead parameters..\nEnter AT mode\nOK\nBaud\n4\n"
                                "Channel\n11\nPower\n2\nExit AT mode\nOK"),
                 qPrintable(trace));
        QVERIFY(errors.isEmpty());
    }

    void modemFoundAt9600()
    {
        auto sim = startSim({});
        QVERIFY(sim->ready());
        startWindow();
        QVERIFY(connect());
        QCOMPARE(group("BaudRates")->model().itemIndex(), 0);
        QCOMPARE(vandrel::link::baudRateOf(w->engine().rate()), 9600);
        QCOMPARE(w->engine().rate(), vandrel::link::BaudCode::Baud9600);
    }

    // A modem that another program left at 115200 baud: the search finds it
    // there, showing the rate it tries in the title under the hourglass;
    // asked, "Yes" sets it to 19200, stores that and reads it back at 19200,
    // "No" reads it at 115200 and changes nothing.
    void modemFoundAtAnotherRate_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("set to 19200") << true;
        QTest::newRow("declined") << false;
    }
    void modemFoundAtAnotherRate()
    {
        QFETCH(bool, yes);
        auto sim = startSim({"--baud-code", "7", "--channel", "11", "--power", "2"});
        QVERIFY(sim->ready());
        startWindow();
        const QString title = w->windowTitle();
        QStringList questions;
        bool hourglassWhileAsked = true;
        answer = [&](const QString& m) {
            questions.append(m);
            hourglassWhileAsked = QApplication::overrideCursor() != nullptr;
            return yes;
        };
        QStringList searchTitles;
        bool hourglassWhileSearching = true;
        QObject::connect(w.get(), &QWidget::windowTitleChanged, w.get(), [&](const QString& t) {
            if (t == title)
                return;
            searchTitles.append(t);
            hourglassWhileSearching = hourglassWhileSearching && QApplication::overrideCursor();
        });
        QVERIFY(connect());

        QCOMPARE(questions.size(), 1);
        QVERIFY2(questions[0].startsWith("The modem on COM1 answers at 115200 baud"), qPrintable(questions[0]));
        QVERIFY(!hourglassWhileAsked);
        QCOMPARE(searchTitles, QStringList{title + QStringLiteral(" \u2013 Searching for the modem: 115200 baud")});
        QVERIFY(hourglassWhileSearching);
        QCOMPARE(w->windowTitle(), title);
        const QString trace = traceShown();
        QVERIFY2(trace.contains("Enter AT mode\nNo answer at 19200 or 9600 baud: trying the modem's other baud rates\n"
                                "Enter AT mode at 115200 baud\nOK\nExit AT mode\nOK\n"),
                 qPrintable(trace));
        QCOMPARE(group("Channels")->model().itemText(group("Channels")->model().itemIndex()), "11");
        QCOMPARE(group("PowerLevels")->model().itemIndex(), 2);
        if (yes) {
            QVERIFY2(trace.contains("Set 19200 baud\n+++\nOK\nATBD4\nOK\nATWR\nOK\nATCN\nOK\n"), qPrintable(trace));
            QCOMPARE(vandrel::link::baudRateOf(w->engine().rate()), 19200);
            QCOMPARE(group("BaudRates")->model().itemIndex(), 1);
            QVERIFY(readAll(data + "modem.ini").contains("BD=4\n"));
        } else {
            QVERIFY(!trace.contains("ATBD4"));
            QCOMPARE(vandrel::link::baudRateOf(w->engine().rate()), 115200);
            QCOMPARE(group("BaudRates")->model().itemIndex(), -1);
            QVERIFY(!readAll(data + "modem.ini").contains("BD="));
        }
        QVERIFY(item("SpTBXRead")->isEnabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        QVERIFY(errors.isEmpty());
        nothingOnTheAir();
    }

    void powerChangeIsStoredAndReadBackAfterARestart()
    {
        auto sim = startSim({"--baud-code", "4"});
        QVERIFY(sim->ready());
        startWindow();
        QVERIFY(connect());
        QCOMPARE(group("PowerLevels")->model().itemIndex(), 4);
        userPause();
        group("PowerLevels")->model().clickItem(1);
        QVERIFY(item("SpTBXSave")->isEnabled());
        item("SpTBXSave")->trigger();
        QVERIFY(saved());
        QVERIFY(readAll(data + "modem.ini").contains("PL=1"));

        // The modem is switched off and on: the program notices its port is
        // gone, and a click on it finds the modem again.
        QCOMPARE(sim->stop(SIGTERM), 0);
        QTRY_COMPARE_WITH_TIMEOUT(errors.size(), 1, kWaitMs);
        QVERIFY2(errors[0].startsWith("The connection to COM1 was lost."), qPrintable(errors[0]));
        auto again = startSim({});
        QVERIFY(again->ready());
        // Nothing selected, so that the read's answer shows as a new selection.
        group("PowerLevels")->model().setItemIndex(-1);
        QVERIFY(connect());
        QCOMPARE(group("PowerLevels")->model().itemIndex(), 1);
        QCOMPARE(w->presenter().known().get(vandrel::link::Parameter::Power), 1);
    }

    void keyboardAlone();
    void radioTraffic_data();
    void radioTraffic();
    void refusalThenSaveAgain();
    void silentModem_data();
    void silentModem();

    void channelChangeCarriesTheKeyToTheModemButNotTheTrace()
    {
        QFile key(data + "Vandrel.key");
        QVERIFY(key.open(QIODevice::WriteOnly));
        key.write("[NetworkKey]\r\nPrefix=0123456789ABCDEF0123456789AB\r\nD=4D4D\r\n");
        key.close();
        auto sim = startSim({"--baud-code", "4"});
        QVERIFY(sim->ready());
        startWindow();
        QVERIFY(connect());
        userPause();
        group("Channels")->model().clickItem(1);
        item("SpTBXSave")->trigger();
        QVERIFY(saved());
        QCOMPARE(w->presenter().known().get(vandrel::link::Parameter::Channel), 0x0D);
        const QByteArray record = readAll(data + "received.txt");
        QVERIFY2(record.contains("ATCHD\nATKY<32 hex digits hidden>\nATEE1\nATWR\nATCN"), record.constData());
        QVERIFY(readAll(data + "modem.ini").contains("CH=D"));
        QVERIFY(readAll(data + "modem.ini").contains("EE=1"));
        const QString trace = traceShown();
        QVERIFY(trace.contains("ATEE1"));
        QVERIFY(!trace.contains("ATKY"));
        QVERIFY(!trace.contains("0123456789"));
        QVERIFY(errors.isEmpty());
    }
};

// The main job by keyboard alone: the ports reached and one picked, a read, a
// group changed, a save; at every key the focus is on a control in view.
void TestEndToEnd::keyboardAlone()
{
    auto sim = startSim({"--baud-code", "4", "--channel", "C", "--power", "4"});
    QVERIFY(sim->ready());
    startWindow();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    const auto press = [this](Qt::Key key) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : w.get(), key);
        focused = QApplication::focusWidget();
        QVERIFY2(focused, "the focus is somewhere");
        QVERIFY2(focused->isVisible() &&
                     w->rect().contains(QRect(focused->mapTo(w.get(), QPoint()), focused->size()).center()),
                 qPrintable(focused->objectName()));
        if (auto* group = qobject_cast<RadioGroup*>(focused))
            QVERIFY(group->button(group->focusItem()));
    };
    const auto pressUntil = [&](Qt::Key key, QWidget* target) {
        for (int i = 0; i < 10 && QApplication::focusWidget() != target; ++i)
            press(key);
        return QApplication::focusWidget() == target;
    };
    const auto toolbarItem = [this](QAction* action) {
        return vandrel::test::part<QToolBar>(*w, "SpTBXToolbar1")->widgetForAction(action);
    };
    const auto reads = [this] { return traceShown().count("Read parameters..\n"); };

    QVERIFY(pressUntil(Qt::Key_Tab, group("COMPorts")));
    // Nothing selected yet: the focus shows on the first item; Down selects
    // the next one, Space the one with the focus.
    const int port = group("COMPorts")->model().items().indexOf("1");
    QVERIFY(port >= 0);
    for (int i = 0; i < port; ++i)
        press(Qt::Key_Down);
    if (port == 0)
        press(Qt::Key_Space);
    QCOMPARE(group("COMPorts")->model().itemIndex(), port);
    QVERIFY(QTest::qWaitFor([&] { return reads() == 1 && idle(); }, kWaitMs));
    QCOMPARE(group("PowerLevels")->model().itemIndex(), 4);

    userPause();
    press(Qt::Key_F10);
    QVERIFY(pressUntil(Qt::Key_Right, toolbarItem(item("SpTBXRead"))));
    press(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), group("COMPorts"));
    QVERIFY(QTest::qWaitFor([&] { return reads() == 2 && idle(); }, kWaitMs));

    QVERIFY(pressUntil(Qt::Key_Tab, group("PowerLevels")));
    press(Qt::Key_Up);
    QCOMPARE(group("PowerLevels")->model().itemIndex(), 3);
    userPause();
    press(Qt::Key_F10);
    QVERIFY(pressUntil(Qt::Key_Right, toolbarItem(item("SpTBXSave"))));
    press(Qt::Key_Return);
    QVERIFY(saved());
    QVERIFY(readAll(data + "modem.ini").contains("PL=3\n"));
    QCOMPARE(QApplication::focusWidget(), group("PowerLevels"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    nothingOnTheAir();
}

// Radio traffic from the other stations all the while the modem is in
// transparent mode: every sequence ends with the right values stored and
// nothing of the program's on the air.
void TestEndToEnd::radioTraffic_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("stored");
    QTest::newRow("read") << 0 << QStringList{"BD=4", "CH=11", "PL=2"};
    QTest::newRow("save power") << 1 << QStringList{"PL=0"};
    QTest::newRow("save channel with key") << 2 << QStringList{"CH=E", "EE=1"};
    QTest::newRow("save baud rate") << 3 << QStringList{"BD=3"};
    QTest::newRow("Kelvara") << 4 << QStringList{"BD=4", "CH=C", "PL=4", "EE=0", "DL=FFFF", "GT=100"};
    QTest::newRow("factory") << 5 << QStringList{"BD=3", "CH=C", "PL=4"};
}

void TestEndToEnd::radioTraffic()
{
    QFETCH(int, action);
    QFETCH(QStringList, stored);
    writeKey();
    auto sim = startSim({"--baud-code", "4", "--channel", "11", "--power", "2", "--radio-lines", "120"});
    QVERIFY(sim->ready());
    startWindow();
    QVERIFY(connect());
    QCOMPARE(group("Channels")->model().itemText(group("Channels")->model().itemIndex()), "11");
    QCOMPARE(group("PowerLevels")->model().itemIndex(), 2);
    switch (action) {
    case 0: item("SpTBXRead")->trigger(); break;
    case 1:
        group("PowerLevels")->model().clickItem(0);
        item("SpTBXSave")->trigger();
        break;
    case 2:
        group("Channels")->model().clickItem(2);
        item("SpTBXSave")->trigger();
        break;
    case 3:
        group("BaudRates")->model().clickItem(0);
        item("SpTBXSave")->trigger();
        break;
    case 4: item("SpTBXKelvara")->trigger(); break;
    case 5: item("SpTBXFactory")->trigger(); break;
    }
    QVERIFY(w->engine().busy());
    QVERIFY(idle());
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    if (action == 0) {
        QVERIFY(traceShown().count("Read parameters..") == 2);
    } else {
        const QByteArray file = readAll(data + "modem.ini");
        for (const QString& value : stored)
            QVERIFY2(file.contains(value.toLatin1() + "\n"), file.constData());
    }
    if (action >= 3) // read back at the new rate
        QCOMPARE(vandrel::link::baudRateOf(w->engine().rate()), stored.contains("BD=3") ? 9600 : 19200);
    // The radio lines reached the trace and changed nothing.
    QVERIFY(traceShown().contains(QRegularExpression("\n(ST\\d+ |\\d+\n)")));
    nothingOnTheAir();
}

// The modem refuses a command: it is taken out of command mode, and the
// next Save right away completes.
void TestEndToEnd::refusalThenSaveAgain()
{
    writeKey();
    auto sim = startSim({"--baud-code", "4", "--error-on", "KY", "--radio-lines", "200"});
    QVERIFY(sim->ready());
    startWindow();
    QVERIFY(connect());
    group("Channels")->model().clickItem(1);
    item("SpTBXSave")->trigger();
    QVERIFY(idle());
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].startsWith("The modem refused the command ATKY."), qPrintable(errors[0]));
    QVERIFY(!errors[0].contains("0123456789"));
    // The user gives the channel up and saves another change at once.
    group("Channels")->model().clickItem(0);
    group("PowerLevels")->model().clickItem(1);
    item("SpTBXSave")->trigger();
    QVERIFY2(saved(), qPrintable(errors.join('\n') + "\n" + traceShown()));
    QCOMPARE(errors.size(), 1);
    const QByteArray file = readAll(data + "modem.ini");
    QVERIFY2(file.contains("PL=1\n") && file.contains("CH=C\n"), file.constData());
    nothingOnTheAir();
}

// A modem that goes quiet in the middle of a read or a write: the time-out
// message names the command, and the port is still there for the next one.
// clang-format off
void TestEndToEnd::silentModem_data()
{
    QTest::addColumn<QString>("silentOn");
    QTest::addColumn<QString>("message");
    QTest::newRow("mid-read") << "PL" << "The modem did not answer ATPL in time";
    QTest::newRow("mid-write") << "KY" << "The command ATKY did not go through";
}
// clang-format on

void TestEndToEnd::silentModem()
{
    QFETCH(QString, silentOn);
    QFETCH(QString, message);
    writeKey();
    auto sim = startSim({"--baud-code", "4", "--silent-on", silentOn, "--radio-lines", "200"});
    QVERIFY(sim->ready());
    startWindow();
    if (silentOn == "PL") {
        group("COMPorts")->model().clickItem(group("COMPorts")->model().items().indexOf("1"));
    } else {
        QVERIFY(connect());
        group("Channels")->model().clickItem(1);
        item("SpTBXSave")->trigger();
    }
    QVERIFY(idle());
    QVERIFY2(errors.size() == 1, qPrintable(errors.join('\n') + "\n" + traceShown()));
    QVERIFY2(errors[0].startsWith(message), qPrintable(errors[0]));
    QVERIFY(w->engine().portOpen());
    QVERIFY(item("SpTBXRead")->isEnabled());
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The port is usable: a change that needs no silent command is saved.
    if (silentOn == "KY") {
        group("Channels")->model().clickItem(0);
        group("PowerLevels")->model().clickItem(0);
    } else {
        group("Channels")->model().clickItem(1);
    }
    item("SpTBXSave")->trigger();
    QVERIFY(saved());
    QVERIFY2(errors.size() == 1, qPrintable(errors.join('\n') + "\n" + traceShown()));
    QVERIFY(readAll(data + "modem.ini").contains(silentOn == "KY" ? "PL=0\n" : "CH=D\n"));
    nothingOnTheAir();
}

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
