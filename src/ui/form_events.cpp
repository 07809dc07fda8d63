// The main window's start-up, close and event handlers. Each handler only
// delegates: the modem dialogue to link/, languages to i18n/, the help program
// to help/ and the version to version/.

#include "ui/main_window.h"

#include "files/folders.h"
#include "help/help_choice.h"
#include "help/help_launcher.h"
#include "i18n/initialise_language.h"
#include "i18n/language_menu.h"
#include "i18n/languages.h"
#include "ui/error_reporter.h"
#include "ui/fleet_dialog.h"
#include "ui/radio_group.h"
#include "ui/toolbar.h"
#include "ui/trace_panel.h"
#include "version/FileVerInf.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

namespace vandrel::ui {

namespace {
constexpr QLatin1StringView kGeneral("General");
constexpr QLatin1StringView kLanguage("Language");
constexpr QLatin1StringView kLanguages("Languages");
} // namespace

QString TfrmMain::text(const char* key) const
{
    return siLangDispatcher1.GetTextOrDefault(QString::fromLatin1(key));
}

void TfrmMain::wireEvents()
{
    // The standard boxes, where the services bring none of their own.
    Messages = MessageBoxes::standard(this);
    const MessageBoxes& given = services_.messages;
    if (given.error)
        Messages.error = given.error;
    if (given.informationAt)
        Messages.informationAt = given.informationAt;
    if (given.plain)
        Messages.plain = given.plain;
    if (given.question)
        Messages.question = given.question;
    engine_ = std::make_unique<link::ModemEngine>(ComPort, TestingTimer, services_.linkSystem, services_.linkTimings);
    presenter_ = std::make_unique<LinkPresenter>(LinkPresenter::Parts{
                                                     COMPorts->model(),
                                                     BaudRates->model(),
                                                     PowerLevels->model(),
                                                     Channels->model(),
                                                     [this](bool read, bool save, bool defaults) {
                                                         SpTBXDock1->SpTBXRead->setEnabled(read);
                                                         SpTBXDock1->SpTBXSave->setEnabled(save);
                                                         // The submenu stays open to the fleet,
                                                         // which needs no modem on this port.
                                                         SpTBXDock1->SpTBXKelvara->setEnabled(defaults);
                                                         SpTBXDock1->SpTBXFactory->setEnabled(defaults);
                                                     },
                                                     [this](const QString& line) { trace_->appendTrace(line); },
                                                     [this](bool busy) { setBusyCursor(busy); },
                                                     [this](const QString& status) { showStatus(status); },
                                                     [this](const char* key) { return text(key); },
                                                     [] { return QCursor::pos(); },
                                                     Messages,
                                                 },
                                                 *engine_);

    // Every event runs guarded: an error in it goes to the error report and
    // the next event runs as usual.
    const auto guard = [this](const char* event, void (TfrmMain::*handler)()) {
        return [this, event, handler] { reporter_.guard(event, [&] { (this->*handler)(); }); };
    };
    const auto onTriggered = [this, guard](QAction* action, const char* event, void (TfrmMain::*handler)()) {
        connect(action, &QAction::triggered, this, guard(event, handler));
    };
    onTriggered(SpTBXDock1->SpTBXExit, "SpTBXExit", &TfrmMain::SpTBXExitClick);
    onTriggered(SpTBXDock1->SpTBXHelp, "SpTBXHelp", &TfrmMain::SpTBXHelpClick);
    onTriggered(SpTBXDock1->TBXLangX, "TBXLangX", &TfrmMain::LangXClick);
    onTriggered(SpTBXDock1->SpTBXRead, "SpTBXRead", &TfrmMain::SpTBXReadClick);
    onTriggered(SpTBXDock1->SpTBXSave, "SpTBXSave", &TfrmMain::SpTBXSaveClick);
    onTriggered(SpTBXDock1->SpTBXKelvara, "SpTBXKelvara", &TfrmMain::SpTBXKelvaraClick);
    onTriggered(SpTBXDock1->SpTBXFactory, "SpTBXFactory", &TfrmMain::SpTBXFactoryClick);
    onTriggered(SpTBXDock1->SpTBXFleet, "SpTBXFleet", &TfrmMain::SpTBXFleetClick);
    for (int n = 1; n <= i18n::kLanguageCount; ++n) {
        QAction* item = SpTBXDock1->languageItem(n);
        connect(item, &QAction::triggered, this,
                [this, item] { reporter_.guard("TBXLang", [&] { Lang1Click(item); }); });
    }
    COMPorts->model().OnClick = guard("COMPorts", &TfrmMain::COMPortsClick);
    BaudRates->model().OnClick = guard("BaudRates", &TfrmMain::BaudRatesClick);
    PowerLevels->model().OnClick = guard("PowerLevels", &TfrmMain::PowerLevelsClick);
    Channels->model().OnClick = guard("Channels", &TfrmMain::ChannelsClick);
    TestingTimer.OnTimer = guard("TestingTimer", &TfrmMain::TestingTimerTimer);
    ApdDataPacket1.OnStringPacket = [this](const QByteArray& Data, bool cut) {
        reporter_.guard("ApdDataPacket1", [&] { ApdDataPacket1StringPacket(Data, cut); });
    };
    ComPort.onError = [this](const QString& reason) { reporter_.guard("ComPort", [&] { ComPortError(reason); }); };
    ComPort.texts = [this](const char* key) { return text(key); };
    connect(&ComPortWatcher, &link::PortWatcher::portsChanged, this,
            guard("ComPortWatcher", &TfrmMain::ComPortWatcherPortsChanged));
    connect(&terminationWatcher_, &files::TerminationWatcher::requested, this, [this] { close(); });
    // The lines of one delivery enter the trace in one edit.
    ComPort.onData = [this, deliver = ComPort.onData](const QByteArray& bytes) {
        const TracePanel::Batch batch(*trace_);
        deliver(bytes);
    };
}

void TfrmMain::COMPortsClick()
{
    presenter_->portChosen();
}

// A group's selection moved: the toolbar follows what Save would write.
void TfrmMain::BaudRatesClick()
{
    presenter_->groupChosen();
}

void TfrmMain::PowerLevelsClick()
{
    presenter_->groupChosen();
}

void TfrmMain::ChannelsClick()
{
    presenter_->groupChosen();
}

void TfrmMain::TestingTimerTimer()
{
    engine_->onTick();
}

void TfrmMain::ApdDataPacket1StringPacket(const QByteArray& Data, bool cut)
{
    engine_->onLine(Data, cut);
}

void TfrmMain::ComPortError(const QString& reason)
{
    presenter_->portFailed(reason);
    // A failed port is often a device on its way out: the list follows.
    ComPortWatcher.deviceChanged();
}

void TfrmMain::ComPortWatcherPortsChanged()
{
    if (closed_)
        return;
    presenter_->refreshPorts();
    showPortTooltips();
}

void TfrmMain::SpTBXReadClick()
{
    presenter_->readChosen();
}

void TfrmMain::SpTBXSaveClick()
{
    presenter_->saveChosen();
}

void TfrmMain::SpTBXKelvaraClick()
{
    presenter_->kelvaraChosen();
}

void TfrmMain::SpTBXFactoryClick()
{
    presenter_->factoryChosen();
}

void TfrmMain::SpTBXFleetClick()
{
    if (closed_ || stoppingDialogue_ || DataFolder.isEmpty() || fleetDialog_ || fleetOpening_)
        return;
    fleetOpening_ = true;
    // A write under way ends first; the dialogue opens once the port is free.
    engine_->finishAndStop(
        [this] { QMetaObject::invokeMethod(this, &TfrmMain::openFleetDialog, Qt::QueuedConnection); });
}

void TfrmMain::openFleetDialog()
{
    fleetOpening_ = false;
    if (closed_ || stoppingDialogue_)
        return;
    // A later click on a port starts afresh; the groups stay as they were.
    COMPorts->model().setItemIndex(-1);
    presenter_->groupChosen();
    fleetDialog_ = new FleetDialog(
        {
            DataFolder,
            [this](const char* key) { return text(key); },
            Messages,
            shownValues(),
            services_.linkSystem,
            services_.linkTimings,
        },
        this);
    fleetDialog_->setAttribute(Qt::WA_DeleteOnClose);
    fleetDialog_->open();
}

std::optional<link::ModemValues> TfrmMain::shownValues() const
{
    link::ModemValues values;
    const std::pair<link::Parameter, const RadioGroup*> groups[] = {{link::Parameter::Baud, BaudRates},
                                                                    {link::Parameter::Channel, Channels},
                                                                    {link::Parameter::Power, PowerLevels}};
    for (const auto& [p, group] : groups) {
        const std::optional<int> shown = link::offeredValue(p, group->model().itemIndex());
        if (!shown)
            return std::nullopt;
        values.set(p, shown);
    }
    return values;
}

void TfrmMain::showOwnCaptions()
{
    SpTBXDock1->SpTBXFleet->setText(text("IDS_316"));
}

void TfrmMain::FormCreate()
{
    ErrorReporter& reporter = reporter_;
    reporter.setMainWindow(this, [this](const char* key) { return text(key); });
    reporter.traceLines = [this] { return trace_->lines(); };

    ExeFolder = services_.exeFolder ? services_.exeFolder() : files::exeFolder();
    setNarrowAtStartup();
    DataFolder = services_.dataFolder ? services_.dataFolder() : files::dataFolder();
    if (DataFolder.isEmpty()) {
        Messages.error(files::dataFolderRefusal([this](const char* key) { return text(key); }));
        return;
    }
    reporter.setReportFolder(DataFolder);
    // With a data folder a fleet can be set up; Kelvara and Factory wait for
    // a modem.
    SpTBXDock1->SpTBXKelvara->setEnabled(false);
    SpTBXDock1->SpTBXFactory->setEnabled(false);
    SpTBXDock1->SpTBXSubmenuDefaults->setEnabled(true);

    try {
        ObtainVersionInfo(QCoreApplication::applicationFilePath());
    } catch (...) {
        // The window opens all the same, without the later steps; a close
        // then writes nothing, as no settings file was opened.
        reporter.reportCurrentException("FormCreate");
        return;
    }
    setWindowTitle(QStringLiteral("Vandrel v ") + VersionText);
    reporter.setVersion(VersionText);
    HelpFile = help::defaultHelpFile(ExeFolder);

    engine_->setDataFolder(DataFolder);
    presenter_->listPorts();
    showPortTooltips();
    ComPortWatcher.watch(DataFolder);

    Settings = std::make_unique<files::Settings>(DataFolder + QStringLiteral("Vandrel.ini"));
    CurrentLanguage = Settings->readInteger(kGeneral, kLanguage, 0);
    LanguageMask = Settings->readString(kGeneral, kLanguages, QString::fromLatin1(i18n::kDefaultLanguageMask));
    const files::FileResult settingsRead = Settings->readFile();

    const QString translationFile = DataFolder + QStringLiteral("Vandrel.sib");
    siLangDispatcher1.SetFileName(translationFile);
    i18n::LoadResult loaded{i18n::LoadResult::Status::NoSetForWindow, {}};
    if (QFileInfo::exists(translationFile))
        loaded = siLangDispatcher1.LoadAllFromFile(translationFile, registry_);
    if (CurrentLanguage == 0)
        InitialiseLanguage();
    siLangDispatcher1.SetActiveLanguage(CurrentLanguage, registry_);
    nameControls();
    showOwnCaptions();
    // Told once the user's language is active, not in the first language.
    const QString settingsUnread = files::settingsReadRefusal(settingsRead, Settings->filePath(),
                                                              [this](const char* key) { return text(key); });
    if (!settingsUnread.isEmpty())
        Messages.error(settingsUnread);
    if (loaded.failed())
        Messages.error(i18n::unusableTranslationFileMessage(loaded.error, translationFile,
                                                            [this](const char* key) { return text(key); }));

    const QList<i18n::LanguageItemState> states = i18n::startupLanguageItemStates(LanguageMask, CurrentLanguage);
    for (int n = 1; n <= i18n::kLanguageCount && n <= LanguageMask.size(); ++n) {
        QAction* item = SpTBXDock1->languageItem(n);
        item->setEnabled(states[n - 1].enabled);
        item->setChecked(states[n - 1].checked);
    }
    HelpFile = help::startupHelpFile(ExeFolder, CurrentLanguage);
}

bool TfrmMain::startUp()
{
    return reporter_.startUp(*this, [this] { FormCreate(); });
}

void TfrmMain::showPortTooltips()
{
    if (COMPorts->buttonCount() == 0)
        return;
    const QStringList paths = link::devicePathsForComs(DataFolder);
    for (int i = 0; i < COMPorts->buttonCount(); ++i) {
        // An item that is no port number has no device: the empty tooltip.
        const int n = COMPorts->model().itemText(i).toInt();
        const QString path = n >= 1 && n <= link::kMaxComNumber ? paths.at(n - 1) : QString();
        if (QRadioButton* button = COMPorts->button(i))
            button->setToolTip(QDir::toNativeSeparators(path));
    }
}

void TfrmMain::ObtainVersionInfo(const QString& FName)
{
    version::TFileVersionInfo FVInfo;
    // UTF-8, as the reader takes every file name.
    FVInfo.setVerFileName(FName.toStdString());
    VersionText = QString::fromStdString(FVInfo.StrVerFileVersion());
}

void TfrmMain::InitialiseLanguage()
{
    CurrentLanguage = services_.primaryLanguageId ? i18n::languageFromPrimaryId(services_.primaryLanguageId())
                                                  : i18n::initialLanguage();
}

void TfrmMain::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // Nothing of the dialogue runs once the close has begun, not even behind
    // a box of the close itself.
    dialogueStopped_ = true;
    presenter_->close([] {});
    engine_->stop();
    if (Settings) {
        // A first close on a new machine finds no data folder yet.
        files::ensureFolder(DataFolder);
        try {
            Settings->writeInteger(kGeneral, kLanguage, CurrentLanguage);
            Settings->writeString(kGeneral, kLanguages, LanguageMask);
            Settings->release();
        } catch (const files::SettingsWriteError& e) {
            // The user is told; the close goes on all the same.
            Messages.error(text("IDS_209").arg(QDir::toNativeSeparators(e.filePath())));
        }
        Settings.reset();
    }
}

void TfrmMain::closeEvent(QCloseEvent* e)
{
    // The fleet's dialogue closes first: a running fleet stops (a write under
    // way ends first), and the window closes when the dialogue has.
    SpTBXDock1->SpTBXFleet->setEnabled(false);
    if (fleetDialog_ && fleetDialog_->isVisible()) {
        fleetDialog_->reject();
        if (fleetDialog_ && fleetDialog_->isVisible()) {
            connect(fleetDialog_, &QDialog::finished, this, &QWidget::close,
                    Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            e->ignore();
            return;
        }
    }
    if (!closed_ && !dialogueStopped_) {
        // A write under way ends first (each of its steps has a time-out), so
        // that the modem is not left half-written; a search or a read is left
        // at once. Nothing more is shown or started meanwhile.
        if (!stoppingDialogue_) {
            stoppingDialogue_ = true;
            presenter_->close([this] {
                dialogueStopped_ = true;
                if (closeDeferred_)
                    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            });
        }
        if (!dialogueStopped_) {
            closeDeferred_ = true;
            e->ignore();
            QTimer::singleShot(CloseWaitMs, this, [this] {
                if (dialogueStopped_)
                    return;
                engine_->stop();
                dialogueStopped_ = true;
                close();
            });
            return;
        }
    }
    reporter_.guard("FormClose", [this] { FormClose(); });
    e->accept();
}

void TfrmMain::SpTBXExitClick()
{
    close();
}

void TfrmMain::SpTBXHelpClick()
{
    // Before a language has chosen one (a start without data folder), the
    // help of the first language is what the user needs.
    const QString file = HelpFile.isEmpty() ? help::defaultHelpFile(ExeFolder) : HelpFile;
    const help::LaunchResult result = help::launchHelp(file, quintptr(winId()));
    if (!result.started())
        Messages.error(help::launchFailureMessage(result, [this](const char* key) { return text(key); }));
}

void TfrmMain::Lang1Click(QAction* item)
{
    CurrentLanguage = item->property("Tag").toInt();
    siLangDispatcher1.SetActiveLanguage(CurrentLanguage, registry_);
    nameControls();
    showOwnCaptions();
    item->setChecked(true);
    HelpFile = help::menuHelpFile(ExeFolder, CurrentLanguage);
}

void TfrmMain::LangXClick()
{
    Messages.plain(i18n::yourLanguageMessage(siLangDispatcher1));
}

} // namespace vandrel::ui
