// The real window (offscreen) against the simulated modem on a
// pseudo-terminal, in real time: what a user sees after a port click, a
// change saved and read back, and a channel change that carries the key.

#include "../tools/sim_client.h"
#include "ui/main_window.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace vandrel::ui;
using vandrel::tools::test::SimProcess;

namespace {

// The simulated modem answers "+++" after this much silence; well inside
// the program's 1200 ms tick even on a busy machine.
constexpr int kGuardMs = 300;
constexpr int kWaitMs = 20000;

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
    std::unique_ptr<TfrmMain> w;

    QProcessEnvironment simEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_DATA_HOME", home.path());
        return env;
    }
    std::unique_ptr<SimProcess> startSim(QStringList args)
    {
        args << "--com" << "1" << "--guard-ms" << QString::number(kGuardMs) << "--state" << data + "modem.ini"
             << "--record" << data + "received.txt";
        auto sim = std::make_unique<SimProcess>(args, simEnvironment());
        // Like the module, it takes "+++" only after the guard time of
        // silence since it was switched on.
        userPause();
        return sim;
    }
    void startWindow()
    {
        w = std::make_unique<TfrmMain>();
        w->Messages.error = [this](const QString& m) { errors.append(m); };
        w->Messages.informationAt = [this](const QString& m, QPoint) { errors.append(m); };
        w->FormCreate();
        w->show();
    }
    // Clicks COM1 and waits until a read has run to its end.
    bool connect()
    {
        const int item = w->COMPorts->model().items().indexOf("1");
        if (item < 0)
            return false;
        const auto reads = [this] { return w->TraceMemo->toPlainText().count("Read parameters..\n"); };
        const int before = reads();
        w->COMPorts->model().clickItem(item);
        const bool read = QTest::qWaitFor(
            [&] { return reads() > before && !w->link().busy() && !w->TestingTimer.enabled(); }, kWaitMs);
        if (!read)
            qWarning("No read; the trace:\n%s", qPrintable(w->TraceMemo->toPlainText()));
        return read;
    }
    // A pause longer than the guard time, as a user's next click would be.
    static void userPause() { QTest::qWait(3 * kGuardMs); }
    bool saved()
    {
        return QTest::qWaitFor([&] { return !w->link().busy() && !w->SpTBXDock1->SpTBXSave->isEnabled(); }, kWaitMs);
    }

private slots:
    void init()
    {
        qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
        qputenv("LC_ALL", "en_GB.UTF-8");
        data = home.path() + "/Hollin/Tarnfield/";
        QDir(data).removeRecursively();
        QDir().mkpath(data);
        errors.clear();
    }
    void cleanup()
    {
        if (w)
            w->close();
        w.reset();
    }

    void modemFoundAt19200()
    {
        auto sim = startSim({"--baud-code", "4", "--channel", "11", "--power", "2"});
        QVERIFY(sim->ready());
        startWindow();
        QVERIFY(connect());
        QCOMPARE(w->BaudRates->model().itemIndex(), 1);
        QCOMPARE(w->Channels->model().itemText(w->Channels->model().itemIndex()), "11");
        QCOMPARE(w->PowerLevels->model().itemIndex(), 2);
        QCOMPARE(w->link().state().baudRate(), 19200);
        QVERIFY(w->SpTBXDock1->SpTBXRead->isEnabled());
        const QString trace = w->TraceMemo->toPlainText();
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
        QCOMPARE(w->BaudRates->model().itemIndex(), 0);
        QCOMPARE(w->link().state().baudRate(), 9600);
        QCOMPARE(w->link().state().baudCode, vandrel::link::BaudCode::Baud9600);
    }

    void powerChangeIsStoredAndReadBackAfterARestart()
    {
        auto sim = startSim({"--baud-code", "4"});
        QVERIFY(sim->ready());
        startWindow();
        QVERIFY(connect());
        QCOMPARE(w->PowerLevels->model().itemIndex(), 4);
        userPause();
        w->PowerLevels->model().clickItem(1);
        QVERIFY(w->SpTBXDock1->SpTBXSave->isEnabled());
        w->SpTBXDock1->SpTBXSave->trigger();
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
        w->PowerLevels->model().setItemIndex(-1);
        QVERIFY(connect());
        QCOMPARE(w->PowerLevels->model().itemIndex(), 1);
        QCOMPARE(w->link().state().powerLevel, 1);
    }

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
        w->Channels->model().clickItem(1);
        w->SpTBXDock1->SpTBXSave->trigger();
        QVERIFY(saved());
        QCOMPARE(w->link().state().channel, 1);
        const QByteArray record = readAll(data + "received.txt");
        QVERIFY2(record.contains("ATCHD\nATKY<32 hex digits hidden>\nATEE1\nATWR\nATCN"), record.constData());
        QVERIFY(readAll(data + "modem.ini").contains("CH=D"));
        QVERIFY(readAll(data + "modem.ini").contains("EE=1"));
        const QString trace = w->TraceMemo->toPlainText();
        QVERIFY(trace.contains("ATEE1"));
        QVERIFY(!trace.contains("ATKY"));
        QVERIFY(!trace.contains("0123456789"));
        QVERIFY(errors.isEmpty());
    }
};

QTEST_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
