// The window's start-up and close in their order, the refusal path, the
// language steps, the messages and the error report, on the real window.

#include "help/help_choice.h"
#include "i18n/translation_file.h"
#include "ui/error_reporter.h"
#include "ui/main_window.h"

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
constexpr int kGerman = 0x07, kEnglish = 0x09, kFrench = 0x0C;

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
        QVERIFY(f.w->COMPorts->model().items().isEmpty());
        QVERIFY(!f.w->settingsOpen());
        QVERIFY(f.w->helpFile().isEmpty());
        QVERIFY(f.w->SpTBXDock1->languageItem(15)->isEnabled());
        QVERIFY(!f.w->SpTBXDock1->languageItem(1)->isEnabled());
        f.w->SpTBXDock1->SpTBXHelp->trigger();
        QCOMPARE(f.errors.size(), 2);
        QVERIFY2(f.errors[1].contains("Vandrel_Help"), qPrintable(f.errors[1]));
        f.w->close(); // writes nothing, ends quietly
        QCOMPARE(f.errors.size(), 2);
    }

    void firstStartOnAFrenchSystem()
    {
        Form f({data, exe.path() + "/", kFrench});
        f.w->FormCreate();
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.w->windowTitle(), "Vandrel v 7.0.7.4");
        QCOMPARE(f.w->currentLanguage(), 3);
        QCOMPARE(f.caption("COMPorts"), "Ports COM disponibles");
        QCOMPARE(f.caption("ClearButton"), "Effacer la trace");
        QAction* french = f.w->SpTBXDock1->languageItem(3);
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
        QCOMPARE(f.w->currentLanguage(), 1);
        QCOMPARE(f.caption("COMPorts"), "COM Ports");
        QCOMPARE(f.caption("BaudRates"), "Baud rates (19200)");
        QVERIFY(f.w->SpTBXDock1->languageItem(1)->isChecked());
    }

    void storedSettingsAndOtherSectionsSurviveARun()
    {
        const QByteArray ini = "; kept\r\n[Other]\r\nx = 1\r\n[general]\r\nlanguage=0x5\r\nLanguages=1\r\n";
        writeFile(data + "Vandrel.ini", ini);
        Form f(machine());
        f.w->FormCreate();
        QCOMPARE(f.w->currentLanguage(), 5);
        QCOMPARE(f.caption("COMPorts"), "Puertos COM Disponibles");
        // Mask "1": English by the mask, Catalan from the design, Spanish
        // active but its item beyond the mask, so nothing is checked.
        for (int n = 1; n <= 17; ++n) {
            QAction* item = f.w->SpTBXDock1->languageItem(n);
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
        f.w->Channels->model().setItemIndex(4);
        f.w->SpTBXDock1->languageItem(4)->trigger();            // German
        QCOMPARE(f.caption("ClearButton"), "Effacer la trace"); // its German cell is empty
        QCOMPARE(f.caption("TraceLabel"), "Nachverfolgung");
        QCOMPARE(f.w->Channels->model().itemIndex(), 4);
        QCOMPARE(f.w->Channels->model().count(), 12);
        QVERIFY(f.w->SpTBXDock1->languageItem(4)->isChecked());
        QVERIFY(!f.w->SpTBXDock1->languageItem(3)->isChecked());

        f.w->SpTBXDock1->languageItem(5)->trigger(); // Spanish
        f.w->SpTBXDock1->TBXLangX->trigger();
        QCOMPARE(f.plains,
                 QStringList{
                     "Si eres capaz de ayudar a traducir este programa\r\nen tu idioma, por favor enviame un email."});
        f.w->SpTBXDock1->languageItem(1)->trigger(); // English
        QCOMPARE(f.w->windowTitle(), "Vandrel");
        QCOMPARE(f.caption("COMPorts"), "Select COM Port");
        QCOMPARE(f.caption("TBXLang5"), "Español"); // the items keep their own names
        f.w->close();
        QVERIFY(readAll(data + "Vandrel.ini").contains("Language=1\r\n"));
    }

    // A translator starts from the file vandrel-sibtool writes; used as it
    // is, the window is the one without it, at start and after a change of
    // language.
    void untouchedTranslationFileShowsTheSameWindow_data()
    {
        QTest::addColumn<int>("saved");
        QTest::newRow("English") << 1;
        QTest::newRow("Spanish") << 5;
        QTest::newRow("Chinese") << 13;
    }

    void untouchedTranslationFileShowsTheSameWindow()
    {
        QFETCH(int, saved);
        const QByteArray ini = "[General]\r\nLanguage=" + QByteArray::number(saved) +
            "\r\nLanguages=11111111111111111\r\n";
        writeFile(data + "Vandrel.ini", ini);
        Form without(machine());
        without.w->FormCreate();

        writeFile(data + "Vandrel.ini", ini);
        writeFile(data + "Vandrel.sib", vandrel::i18n::formatTranslationFile({vandrel::i18n::builtinTranslationSet()}));
        Form with(machine());
        with.w->FormCreate();
        QVERIFY(with.errors.isEmpty());
        QCOMPARE(with.w->windowTitle(), "Vandrel v 7.0.7.4");
        QCOMPARE(windowTexts(*with.w), windowTexts(*without.w));

        for (int language : {5, 1, 11}) {
            with.w->SpTBXDock1->languageItem(language)->trigger();
            without.w->SpTBXDock1->languageItem(language)->trigger();
            QCOMPARE(windowTexts(*with.w), windowTexts(*without.w));
        }
    }

    // The saved language is active before a damaged translation file is
    // told: one sentence in German that names the file once.
    void damagedTranslationFileIsToldInTheSavedLanguage()
    {
        writeFile(data + "Vandrel.ini", "[General]\r\nLanguage=4\r\nLanguages=11111111111111111\r\n");
        writeFile(data + "Vandrel.sib", "Vandrel translation file 1\r\n#set TfrmMain\r\n#languages\r\n");
        Form f(machine());
        f.w->FormCreate();
        QCOMPARE(f.w->currentLanguage(), 4);
        const QString shown = QDir::toNativeSeparators(data + "Vandrel.sib");
        QCOMPARE(f.errors,
                 QStringList{"Die Übersetzungsdatei " + shown +
                             " konnte nicht verwendet werden (Fehler in Zeile 3); die eingebauten Texte "
                             "werden angezeigt."});
    }

#ifndef _WIN32
    void helpProgramThatCannotRunIsToldWithTheReason()
    {
        writeFile(data + "Vandrel.ini", "[General]\r\nLanguage=11\r\nLanguages=11111111111111111\r\n");
        writeFile(exe.path() + "/VandrelRU_Help", "#!/bin/sh\n"); // without execute permission
        Form f(machine());
        f.w->FormCreate();
        QCOMPARE(f.w->helpFile(), exe.path() + "/VandrelRU_Help");
        f.w->SpTBXDock1->SpTBXHelp->trigger();
        QFile::remove(exe.path() + "/VandrelRU_Help");
        QCOMPARE(f.errors,
                 QStringList{"Не удалось запустить программу помощи " + f.w->helpFile() +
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
        QVERIFY(!f.w->settingsOpen());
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
        f.w->SpTBXDock1->languageItem(5)->trigger();
        QVERIFY(::raise(signal) == 0);
        QTRY_VERIFY(!f.w->isVisible());
        QVERIFY(!f.w->settingsOpen());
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
        f.w->engine().find(1);
        QVERIFY(f.w->comPort().isOpen() && f.w->testingTimer().enabled());
        bool portOpen = true, timerOn = true;
        f.whileErrorShown = [&] {
            portOpen = f.w->comPort().isOpen();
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
        QCOMPARE(f.w->helpFile(), exe.path() + "/Vandrel_Help" + vandrel::help::helpProgramSuffix());
        f.w->SpTBXDock1->SpTBXHelp->trigger();
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors[0].contains("Vandrel_Help"));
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
        f.w->appendTrace("Read parameters..");
        f.w->appendTrace("ATKY00112233445566778899AABBCCDDEEFF\r");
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
