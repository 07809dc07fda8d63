// The window's start-up and close in their order, the refusal path, the
// language steps, the messages and the error report, on the real window.

#include "help/help_choice.h"
#include "i18n/translation_file.h"
#include "ui/error_reporter.h"
#include "ui/main_window.h"
#include "ui/radio_group.h"
#include "ui/trace_panel.h"
#include "support/window_parts.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#ifndef _WIN32
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>
#endif

using namespace vandrel::ui;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Windows primary language identifiers of a user's system.
constexpr int kGerman = 0x07, kEnglish = 0x09, kSpanish = 0x0A, kFrench = 0x0C;

// What a window finds on its machine: the data folder (none: empty), the
// executable's folder and the system's language.
struct Machine {
    QString dataFolder;
    QString exeFolder;
    int primaryLanguageId = kEnglish;
};

// A window on such a machine, its message boxes and error report recorded.
struct Form {
    QStringList errors, plains;
    // Runs inside the error box, while it is shown.
    std::function<void()> whileErrorShown;
    ErrorReporter reporter;
    std::unique_ptr<TfrmMain> w;
    explicit Form(const Machine& machine)
    {
        WindowServices services;
        services.messages.error = [this](const QString& m) {
            errors.append(m);
            if (whileErrorShown)
                whileErrorShown();
        };
        services.messages.plain = [this](const QString& m) { plains.append(m); };
        services.messages.informationAt = [this](const QString& m, QPoint) { errors.append(m); };
        services.reporter = &reporter;
        services.dataFolder = [folder = machine.dataFolder] { return folder; };
        services.exeFolder = [folder = machine.exeFolder] { return folder; };
        services.primaryLanguageId = [id = machine.primaryLanguageId] { return id; };
        w = std::make_unique<TfrmMain>(std::move(services));
    }
    QString caption(const char* name) const
    {
        if (auto* g = w->findChild<QGroupBox*>(name))
            return g->title();
        if (auto* b = w->findChild<QPushButton*>(name))
            return b->text();
        if (auto* l = w->findChild<QLabel*>(name))
            return l->text();
        return w->findChild<QAction*>(name)->text();
    }
    template <typename T> T* part(const char* name) const { return vandrel::test::part<T>(*w, name); }
    QAction* languageItem(int n) const { return vandrel::test::part<QAction>(*w, QStringLiteral("TBXLang%1").arg(n)); }
};

// Every text the window shows, with the name of what shows it.
QString windowTexts(const TfrmMain& w)
{
    QStringList all{w.windowTitle()};
    for (const QGroupBox* g : w.findChildren<QGroupBox*>())
        all << g->objectName() + '=' + g->title();
    for (const QAbstractButton* b : w.findChildren<QAbstractButton*>())
        all << b->objectName() + '=' + b->text() + '|' + b->toolTip();
    for (const QLabel* l : w.findChildren<QLabel*>())
        all << l->objectName() + '=' + l->text();
    for (const QAction* a : w.findChildren<QAction*>())
        all << a->objectName() + '=' + a->text() + '|' + a->toolTip();
    return all.join('\n');
}

} // namespace

class TestFormEvents : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QTemporaryDir exe; // the executable's folder, without help programs
    QString data;      // the data folder every test gets
    Machine machine() const { return {data, exe.path() + "/", kEnglish}; }

private slots:
    void init()
    {
        data = home.path() + "/Hollin/Tarnfield/";
        QDir(data).removeRecursively();
    }

    void refusalPathWithoutADataFolder()
    {
        // Help still names the default help program beside the executable
        // (here an empty folder, so it is missing).
        Form f({QString(), exe.path() + "/", kEnglish});
        f.w->FormCreate();
        QCOMPARE(f.errors,
                 QStringList{"Unable to locate Common Application Data folder.\r\nThis is a Critical Error."});
        QCOMPARE(f.w->windowTitle(), "Vandrel");
        QVERIFY(f.part<RadioGroup>("COMPorts")->model().items().isEmpty());
        QVERIFY(f.part<QAction>("TBXLang15")->isEnabled());
        QVERIFY(!f.part<QAction>("TBXLang1")->isEnabled());
        QVERIFY(!f.part<QAction>("SpTBXSubmenuDefaults")->isEnabled()); // no fleet without a data folder
        f.part<QAction>("SpTBXHelp")->trigger();
        QCOMPARE(f.errors.size(), 2);
        QVERIFY2(f.errors[1].contains(QDir::toNativeSeparators(exe.path() + "/Vandrel_Help")), qPrintable(f.errors[1]));
        f.w->close(); // writes nothing (no settings file, wherever), ends quietly
        QCOMPARE(f.errors.size(), 2);
        QVERIFY(!QFile::exists("Vandrel.ini"));
    }

    void firstStartOnAFrenchSystem()
    {
        Form f({data, exe.path() + "/", kFrench});
        f.w->FormCreate();
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.w->windowTitle(), "Vandrel v 7.0.7.4");
        QCOMPARE(f.caption("COMPorts"), "Ports COM disponibles");
        QCOMPARE(f.caption("ClearButton"), "Effacer la trace");
        // A fleet needs no modem; the presets wait for one.
        QCOMPARE(f.part<QAction>("SpTBXFleet")->text(), "Installation compl\u00e8te..");
        QVERIFY(f.part<QAction>("SpTBXSubmenuDefaults")->isEnabled() && f.part<QAction>("SpTBXFleet")->isEnabled());
        QVERIFY(!f.part<QAction>("SpTBXKelvara")->isEnabled() && !f.part<QAction>("SpTBXFactory")->isEnabled());
        QAction* french = f.part<QAction>("TBXLang3");
        QVERIFY(french->isChecked());
        QVERIFY(!french->isEnabled());                 // the default mask withholds French
        QVERIFY(!QFile::exists(data + "Vandrel.ini")); // nothing written before the close
        f.w->close();
        QCOMPARE(readAll(data + "Vandrel.ini"),
                 QByteArray("[General]\r\nLanguage=3\r\nLanguages=10001100001101000\r\n"));
    }

    void firstStartOnAGermanSystemKeepsTheDesignTexts()
    {
        Form f({data, exe.path() + "/", kGerman});
        f.w->FormCreate();
        QCOMPARE(f.caption("COMPorts"), "COM Ports");
        QCOMPARE(f.caption("BaudRates"), "Baud rates (19200)");
        QVERIFY(f.part<QAction>("TBXLang1")->isChecked());
    }

    void storedSettingsAndOtherSectionsSurviveARun()
    {
        const QByteArray ini = "; kept\r\n[Other]\r\nx = 1\r\n[general]\r\nlanguage=0x5\r\nLanguages=1\r\n";
        writeFile(data + "Vandrel.ini", ini);
        Form f(machine());
        f.w->FormCreate();
        QCOMPARE(f.caption("COMPorts"), "Puertos COM Disponibles");
        // Mask "1": English by the mask, Catalan from the design, Spanish
        // active but its item beyond the mask, so nothing is checked.
        for (int n = 1; n <= 17; ++n) {
            QAction* item = f.languageItem(n);
            QCOMPARE(item->isEnabled(), n == 1 || n == 15);
            QVERIFY(!item->isChecked());
        }
        f.w->close();
        QCOMPARE(readAll(data + "Vandrel.ini"),
                 QByteArray("; kept\r\n[Other]\r\nx = 1\r\n[general]\r\nlanguage=5\r\nLanguages=1\r\n"));
    }

    void menuChoicesApplyAtOnceAndAreStoredAtClose()
    {
        writeFile(data + "Vandrel.ini", "[General]\r\nLanguage=3\r\nLanguages=11111111111111111\r\n");
        Form f(machine());
        f.w->FormCreate();
        RadioGroup* channels = f.part<RadioGroup>("Channels");
        channels->model().setItemIndex(4);
        f.languageItem(4)->trigger();                           // German
        QCOMPARE(f.caption("ClearButton"), "Effacer la trace"); // its German cell is empty
        QCOMPARE(f.part<QAction>("SpTBXFleet")->text(), "Ganze Anlage..");
        QCOMPARE(f.caption("TraceLabel"), "Nachverfolgung");
        QCOMPARE(channels->model().itemIndex(), 4);
        QCOMPARE(channels->model().count(), 12);
        QVERIFY(f.languageItem(4)->isChecked());
        QVERIFY(!f.languageItem(3)->isChecked());

        f.languageItem(5)->trigger(); // Spanish
        f.part<QAction>("TBXLangX")->trigger();
        QCOMPARE(f.plains,
                 QStringList{
                     "Si eres capaz de ayudar a traducir este programa\r\nen tu idioma, por favor enviame un email."});
        f.languageItem(1)->trigger(); // English
        QCOMPARE(f.w->windowTitle(), "Vandrel");
        QCOMPARE(f.caption("COMPorts"), "Select COM Port");
        QCOMPARE(f.caption("TBXLang5"), "Español"); // the items keep their own names
        f.w->close();
        QVERIFY(readAll(data + "Vandrel.ini").contains("Language=1\r\n"));
    }

    // A translator starts from the file vandrel-sibtool writes. Used as it
    // is, it shows its language-1 captions at start-up, then those of the
    // saved language; the title keeps its version.
    void untouchedTranslationFileShowsItsCaptions_data()
    {
        QTest::addColumn<int>("saved");
        QTest::addColumn<QStringList>("groups"); // COMPorts, BaudRates, PowerLevels, Channels
        const QStringList english{"Select COM Port", "Baud rate (19200)", "RF Power level", "RF Channel (C)"};
        QTest::newRow("English") << 1 << english;
        QTest::newRow("Spanish") << 5
                                 << QStringList{"Puertos COM Disponibles", "Velocidad Baudios (19200)",
                                                "RF Nivel de potencia", "RF Canal (C)"};
        QTest::newRow("Chinese: no cells of its own") << 13 << english;
    }

    void untouchedTranslationFileShowsItsCaptions()
    {
        QFETCH(int, saved);
        QFETCH(QStringList, groups);
        const QByteArray ini = "[General]\r\nLanguage=" + QByteArray::number(saved) +
            "\r\nLanguages=11111111111111111\r\n";
        writeFile(data + "Vandrel.ini", ini);
        Form without(machine());
        without.w->FormCreate();

        writeFile(data + "Vandrel.ini", ini);
        writeFile(data + "Vandrel.sib",
                  vandrel::i18n::formatTranslationFile({vandrel::i18n::translatorsStartingSet()}));
        Form with(machine());
        with.w->FormCreate();
        QVERIFY(with.errors.isEmpty());
        QCOMPARE(with.w->windowTitle(), "Vandrel v 7.0.7.4");
        QCOMPARE((QStringList{with.caption("COMPorts"), with.caption("BaudRates"), with.caption("PowerLevels"),
                              with.caption("Channels")}),
                 groups);

        // Once English has been chosen from the menu in both, every cell of
        // the file that the start applied is applied without it as well.
        const auto withoutTitle = [](const Form& f) { return windowTexts(*f.w).section(u'\n', 1); };
        for (int language : {5, 1, 11, 13}) {
            with.languageItem(language)->trigger();
            without.languageItem(language)->trigger();
            if (language != 5)
                QCOMPARE(withoutTitle(with), withoutTitle(without));
            QCOMPARE(with.w->windowTitle(), "Vandrel v 7.0.7.4");
        }
    }

    // The start-up's messages about its files come once the user's language
    // is active, each one sentence that names the file once: the saved
    // language for a damaged translation file, the system's for a settings
    // file that is a folder (in which the close cannot write either).
    void fileMessagesAreToldInTheUsersLanguage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("ini"); // none: the file is a folder
        QTest::addColumn<QByteArray>("sib");
        QTest::addColumn<int>("system");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("atStart"); // %1: the file
        QTest::addColumn<QString>("atClose");
        QTest::newRow("damaged translation file, German saved")
            << "Vandrel.sib" << QByteArray("[General]\r\nLanguage=4\r\nLanguages=11111111111111111\r\n")
            << QByteArray("Vandrel translation file 1\r\n#set TfrmMain\r\n#languages\r\n") << kEnglish << 4
            << "Die Übersetzungsdatei %1 konnte nicht verwendet werden (Fehler in Zeile 3); die eingebauten Texte "
               "werden angezeigt."
            << "";
        QTest::newRow("settings file a folder, Spanish system")
            << "Vandrel.ini" << QByteArray() << QByteArray() << kSpanish << 5
            << "El archivo de configuración %1 no es un archivo normal, así que no se ha leído y la configuración "
               "no se puede guardar en él. Sustitúyelo por un archivo normal o elimínalo."
            << "No se puede escribir en %1";
    }

    void fileMessagesAreToldInTheUsersLanguage()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, ini);
        QFETCH(QByteArray, sib);
        QFETCH(int, system);
        QFETCH(int, language);
        QFETCH(QString, atStart);
        QFETCH(QString, atClose);
        if (ini.isEmpty())
            QVERIFY(QDir().mkpath(data + "Vandrel.ini"));
        else
            writeFile(data + "Vandrel.ini", ini);
        if (!sib.isEmpty())
            writeFile(data + "Vandrel.sib", sib);
        Machine machine = this->machine();
        machine.primaryLanguageId = system;
        Form f(machine);
        f.w->FormCreate();
        QVERIFY(f.languageItem(language)->isChecked());
        const QString shown = QDir::toNativeSeparators(data + file);
        QCOMPARE(f.errors, QStringList{atStart.arg(shown)});
        f.w->close();
        QCOMPARE(f.errors.mid(1), atClose.isEmpty() ? QStringList() : QStringList{atClose.arg(shown)});
    }

#ifndef _WIN32
    void helpProgramThatCannotRunIsToldWithTheReason()
    {
        writeFile(data + "Vandrel.ini", "[General]\r\nLanguage=11\r\nLanguages=11111111111111111\r\n");
        writeFile(exe.path() + "/VandrelRU_Help", "#!/bin/sh\n"); // without execute permission
        Form f(machine());
        f.w->FormCreate();
        f.part<QAction>("SpTBXHelp")->trigger();
        QFile::remove(exe.path() + "/VandrelRU_Help");
        QCOMPARE(f.errors,
                 QStringList{"Не удалось запустить программу помощи " + exe.path() + "/VandrelRU_Help" +
                             " (не является исполняемой программой)."});
    }
#endif

    void failedWriteAtCloseIsToldAndTheCloseGoesOn()
    {
        // The data folder's place is taken by a file.
        QDir().mkpath(home.path() + "/Hollin");
        writeFile(home.path() + "/Hollin/Tarnfield", "not a folder");
        Form f(machine());
        f.w->FormCreate();
        f.w->close();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY2(f.errors[0].startsWith("Unable to write to "), qPrintable(f.errors[0]));
        QVERIFY(f.errors[0].endsWith("Vandrel.ini"));
        QVERIFY(!f.w->isVisible());
        // The close is over: a second one tells nothing more.
        f.w->close();
        QCOMPARE(f.errors.size(), 1);
        QFile::remove(home.path() + "/Hollin/Tarnfield");
    }

    // A termination request from outside (SIGTERM, SIGHUP, SIGINT) closes
    // the window as the user's close does: the language settings are written.
    void terminationRequestClosesLikeTheWindow_data()
    {
        QTest::addColumn<int>("signal");
#ifndef _WIN32
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
#endif
    }
    void terminationRequestClosesLikeTheWindow()
    {
#ifdef _WIN32
        QSKIP("a Windows program is asked to end through its window");
#else
        QFETCH(int, signal);
        Form f(machine());
        f.w->FormCreate();
        f.w->show();
        f.languageItem(5)->trigger();
        QVERIFY(::raise(signal) == 0);
        QTRY_VERIFY(!f.w->isVisible());
        QVERIFY(readAll(data + "Vandrel.ini").contains("Language=5"));
#endif
    }

    // The close stops the modem dialogue before its own box: behind the box
    // nothing more goes to the modem.
    void closeStopsTheDialogueBeforeItsBox()
    {
#ifdef _WIN32
        QSKIP("needs a pseudo-terminal");
#else
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        QTemporaryDir ports;
        QDir().mkpath(ports.path() + "/ports");
        QVERIFY(QFile::link(QString::fromLocal8Bit(::ptsname(master)), ports.path() + "/ports/com1"));

        Form f({ports.path() + "/", exe.path() + "/", kEnglish});
        f.w->FormCreate();
        // The settings file's place is taken by a folder: the close has a box.
        QVERIFY(QDir().mkpath(ports.path() + "/Vandrel.ini"));
        // The user picks COM1.
        RadioGroup* portList = f.part<RadioGroup>("COMPorts");
        const int com1 = int(portList->model().items().indexOf("1"));
        QVERIFY(com1 >= 0);
        portList->model().clickItem(com1);
        QVERIFY(f.w->engine().portOpen() && f.w->testingTimer().enabled());
        bool portOpen = true, timerOn = true;
        f.whileErrorShown = [&] {
            portOpen = f.w->engine().portOpen();
            timerOn = f.w->testingTimer().enabled();
            QTest::qWait(1500); // the handshake's tick would have come
        };
        f.w->close();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(!portOpen && !timerOn);
        char buffer[64];
        const auto n = ::read(master, buffer, sizeof buffer);
        QCOMPARE(QByteArray(buffer, int(std::max<ssize_t>(0, n))), QByteArray("+++"));
        ::close(master);
#endif
    }

    // The error box of a failed start-up: "close application" and "restart
    // application" end this copy there (the loop has not started, so leaving
    // it would do nothing); "continue application" opens the window.
    void startUpErrorBoxChoices_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("restarts");
        QTest::newRow("continue") << int(ErrorReporter::Choice::Continue) << true << 0;
        QTest::newRow("restart") << int(ErrorReporter::Choice::Restart) << false << 1;
        QTest::newRow("close") << int(ErrorReporter::Choice::Close) << false << 0;
    }
    void startUpErrorBoxChoices()
    {
        QFETCH(int, choice);
        QFETCH(bool, shown);
        QFETCH(int, restarts);
        ErrorReporter reporter;
        reporter.setReportFolder(home.path());
        int restarted = 0;
        reporter.ask = [&](const vandrel::files::ErrorReport&) { return ErrorReporter::Choice(choice); };
        reporter.restart = [&] { ++restarted; };
        reporter.close = [] {};
        QWidget window;
        bool closed = false;
        struct CloseWatch : QObject {
            bool& closed;
            CloseWatch(bool& c) : closed(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                closed = closed || e->type() == QEvent::Close;
                return false;
            }
        } watch(closed);
        window.installEventFilter(&watch);
        // (An error already reported is not asked about again: one per row.)
        const std::string error = "start-up failed " + std::to_string(choice);
        const bool show = reporter.startUp(window, [&] { throw std::runtime_error(error); });
        QCOMPARE(show, shown);
        QCOMPARE(closed, !shown);
        QCOMPARE(restarted, restarts);
    }

    void missingHelpProgramIsToldWithItsPath()
    {
        Form f(machine());
        f.w->FormCreate();
        f.part<QAction>("SpTBXHelp")->trigger();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY2(f.errors[0].contains(
                     QDir::toNativeSeparators(exe.path() + "/Vandrel_Help" + vandrel::help::helpProgramSuffix())),
                 qPrintable(f.errors[0]));
        QVERIFY(f.errors[0].contains("was not found"));
    }

    void errorInAHandlerIsReportedOnceWithoutKeyDigits()
    {
        Form f(machine());
        f.w->FormCreate();
        ErrorReporter& reporter = f.reporter;
        QList<vandrel::files::ErrorReport> shown;
        reporter.ask = [&](const vandrel::files::ErrorReport& r) {
            shown.append(r);
            return ErrorReporter::Choice::Continue;
        };
        QCOMPARE(reporter.reportFilePath(), data + "bugreport.txt");
        TracePanel* trace = f.part<TracePanel>("TracePanel");
        trace->appendTrace("Read parameters..");
        trace->appendTrace("ATKY00112233445566778899AABBCCDDEEFF\r");
        // A line of the modem handled while its handler fails (the same
        // error twice is reported once).
        for (int i = 0; i < 2; ++i)
            reporter.guard("ApdDataPacket1", [] { throw std::runtime_error("The serial port is not open."); });
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].event, "ApdDataPacket1");
        QCOMPARE(shown[0].version, "7.0.7.4");
        const QByteArray saved = readAll(data + "bugreport.txt");
        QVERIFY(saved.contains("The serial port is not open."));
        QVERIFY(saved.contains("Read parameters.."));
        QVERIFY(!saved.contains("00112233445566778899"));
        QVERIFY(saved.size() <= 100000);
    }
};

QTEST_MAIN(TestFormEvents)
#include "test_form_events.moc"
