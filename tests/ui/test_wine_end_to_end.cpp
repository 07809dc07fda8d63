// The real window of the Windows program, its serial port over Win32,
// against a simulated modem that scripts/test-windows.sh runs on
// Linux and maps to COM1 of a Wine prefix. What to expect comes from the
// environment, as the script sets it for the modem it started:
//   VANDREL_E2E_BAUD          the speed the modem is found at (19200 or 9600)
//   VANDREL_E2E_SAVE_POWER    a power level (0-4) to change to and save;
//                             the script then checks the simulator's state file.

#include "support/window_parts.h"
#include "ui/main_window.h"
#include "ui/radio_group.h"

#include <QAction>

#include <QPlainTextEdit>
#include <QTest>

using namespace vandrel::ui;

namespace {

constexpr int kWaitMs = 30000;

} // namespace

class TestWineEndToEnd : public QObject {
    Q_OBJECT
    QStringList errors;
    std::unique_ptr<TfrmMain> w;

    RadioGroup* group(const char* name) const { return vandrel::test::part<RadioGroup>(*w, name); }
    QAction* save() const { return vandrel::test::part<QAction>(*w, "SpTBXSave"); }
    QString traceShown() const { return vandrel::test::part<QPlainTextEdit>(*w, "TraceMemo")->toPlainText(); }

    // Clicks COM1 and waits until a read has run to its end.
    bool connect()
    {
        const int item = group("COMPorts")->model().items().indexOf("1");
        if (item < 0) {
            qWarning("COM1 is not offered: %s", qPrintable(group("COMPorts")->model().items().join(' ')));
            return false;
        }
        const auto reads = [this] { return traceShown().count("Read parameters..\n"); };
        group("COMPorts")->model().clickItem(item);
        const bool read = QTest::qWaitFor(
            [&] { return reads() > 0 && !w->engine().busy() && !w->testingTimer().enabled(); }, kWaitMs);
        if (!read)
            qWarning("No read; the trace:\n%s", qPrintable(traceShown()));
        return read;
    }

private slots:
    void readAndSave()
    {
        const int baud = qEnvironmentVariableIntValue("VANDREL_E2E_BAUD");
        QVERIFY2(baud == 19200 || baud == 9600, "VANDREL_E2E_BAUD is not set");
        WindowServices services;
        services.messages.error = [this](const QString& m) { errors.append(m); };
        services.messages.informationAt = [this](const QString& m, QPoint) { errors.append(m); };
        w = std::make_unique<TfrmMain>(std::move(services));
        w->FormCreate();
        w->show();
        // The title comes from the version resource the test carries, the
        // program's own.
        QCOMPARE(w->windowTitle(), QStringLiteral("Vandrel v " VANDREL_VERSION));

        QVERIFY(connect());
        QCOMPARE(vandrel::link::baudRateOf(w->engine().rate()), baud);
        QCOMPARE(group("BaudRates")->model().itemIndex(), baud == 19200 ? 1 : 0);
        QVERIFY(group("PowerLevels")->model().itemIndex() >= 0);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));

        bool ok = false;
        const int power = qEnvironmentVariableIntValue("VANDREL_E2E_SAVE_POWER", &ok);
        if (ok) {
            // A pause longer than the modem's guard time, as a user's would be.
            QTest::qWait(1000);
            group("PowerLevels")->model().clickItem(power);
            QVERIFY(save()->isEnabled());
            save()->trigger();
            QVERIFY(QTest::qWaitFor([&] { return !w->engine().busy() && !save()->isEnabled(); }, kWaitMs));
            QCOMPARE(w->presenter().known().get(vandrel::link::Parameter::Power), power);
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        }
        w->close();
        w.reset();
    }
};

QTEST_MAIN(TestWineEndToEnd)
#include "test_wine_end_to_end.moc"
