// The program's one window: its toolbar, radio groups and trace panel.
#pragma once

#include "files/settings.h"
#include "files/termination_watcher.h"
#include "i18n/translation_store.h"
#include "link/data_packet.h"
#include "link/modem_engine.h"
#include "link/port_map.h"
#include "link/port_watcher.h"
#include "link/platform_serial_port.h"
#include "ui/icon_font.h"
#include "ui/message_boxes.h"
#include "link/one_shot_timer.h"
#include "ui/link_presenter.h"
#include "ui/window_registry.h"
#include "ui/window_services.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;

namespace vandrel::ui {

class FleetDialog;
class RadioGroup;
class Toolbar;
class TracePanel;

// The window's parts are its own: tests and tools find them by their object
// names, as a user's tool does. Positions and sizes are 96-dpi design units
// scaled to the monitor.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(WindowServices services = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Start-up in its fixed order; the window is shown after it returns.
    void FormCreate();
    // FormCreate, an error in it going to the error report. False when the
    // user chose there to restart or close the program: the window has been
    // closed and must not be shown (the event loop, which would end the
    // program, has not started yet).
    bool startUp();
    // The start-up step of the width alone: ShowTrace off and the narrow
    // width, check box untouched (FormCreate runs it first).
    void setNarrowAtStartup();

    // x design units in pixels of the monitor the window lies on.
    int ScaleDimension(int x) const;

    // The modem dialogue and the window's view of it; the handshake's timer.
    // Nothing is idle while the engine is busy or a tick is due.
    const link::ModemEngine& engine() const { return *engine_; }
    const LinkPresenter& presenter() const { return *presenter_; }
    const link::OneShotTimer& testingTimer() const { return TestingTimer; }

    // Gives the toolbar its icons and places the window on its screen the
    // first time it is shown.
    void setVisible(bool visible) override;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // ---- the events of the whole program (form_events.cpp; the work
    // itself is done in link/, i18n/, help/ and version/) ----

    // The close: the language settings written, the port closed.
    void FormClose();
    // How long the close waits at most for a write under way to end.
    static constexpr int CloseWaitMs = 10000;

    void SpTBXExitClick();
    void SpTBXHelpClick();
    // The modem dialogue's events; each forwards to the link.
    void COMPortsClick();
    void BaudRatesClick();
    void PowerLevelsClick();
    void ChannelsClick();
    void TestingTimerTimer();
    void ApdDataPacket1StringPacket(const QByteArray& Data, bool cut = false);
    void ComPortError(const QString& reason);
    void ComPortWatcherPortsChanged();
    void SpTBXReadClick();
    void SpTBXSaveClick();
    void SpTBXKelvaraClick();
    void SpTBXFactoryClick();
    // A whole installation: the window's own dialogue with the modem ends
    // and its port is freed first, so that only the fleet's talks to a modem.
    void SpTBXFleetClick();
    void openFleetDialog();
    // The window's baud rate, channel and power level as its groups show
    // them; none when a group shows none.
    std::optional<link::ModemValues> shownValues() const;
    void Lang1Click(QAction* item);
    void LangXClick();
    void InitialiseLanguage();
    void ObtainVersionInfo(const QString& FName);
    // The text of a key in the active language.
    QString text(const char* key) const;

    // Names the controls that show no text of their own (the trace, its check
    // box, the toolbar) for assistive technology, in the active language;
    // called again after every change of language.
    void nameControls();
    // The captions of the window's own items, which the translation file
    // does not hold, in the active language; after every change of language.
    void showOwnCaptions();
    // Looks the icon font up and gives the toolbar its icons; done once, on
    // the first show at the latest.
    void loadIcons();
    // The window's pixel density: logical dots per inch times the device
    // pixel ratio, 0 when the window has no screen.
    int monitorDensity() const;

    // What the window takes from the machine it runs on.
    WindowServices services_;
    std::unique_ptr<ErrorReporter> ownReporter_;
    ErrorReporter& reporter_;

    // Every control carries the name of its component, as pointer member and
    // as objectName; the trace panel's are the panel's own.
    Toolbar* SpTBXDock1;
    RadioGroup* COMPorts;
    RadioGroup* BaudRates;
    RadioGroup* PowerLevels;
    RadioGroup* Channels;
    TracePanel* trace_;

    // Paces the command-mode handshake; disabled until a port is picked.
    link::OneShotTimer TestingTimer{1200};

    QString ExeFolder;
    QString DataFolder;
    QString HelpFile;
    QString VersionText;
    int CurrentLanguage = 0;
    QString LanguageMask;

    // The serial port, the framing of its lines, the translation store and
    // the modem dialogue.
    link::PlatformSerialPort ComPort{[this](int n) { return link::devicePathForCom(n, DataFolder); }};
    link::DataPacket ApdDataPacket1{ComPort};
    // Tells when ports came or went, so that COMPorts follows the hardware.
    link::PortWatcher ComPortWatcher;
    // A request to end the program from outside it closes the window as the
    // user's close does: the settings are written, the modem left as it was.
    files::TerminationWatcher terminationWatcher_;
    i18n::TranslationStore siLangDispatcher1;
    // The open settings file; none on the refusal path.
    std::unique_ptr<files::Settings> Settings;
    // The message boxes.
    MessageBoxes Messages;

    int units(int designUnits) const;
    QRect designRect(int left, int top, int width, int height) const;
    RadioGroup* addRadioGroup(const char* name, const QString& caption, const QStringList& items, int itemIndex,
                              const QRect& geometry);
    void setWholeWidth(int designWidth, int clientLimit);
    QMargins windowFrame();
    void centreOnScreen();
    void followFrame();
    void fitDock();

    void wireEvents();
    void showPortTooltips();

    void setBusyCursor(bool busy);
    // What the dialogue waits for, after the title's own text.
    void showStatus(const QString& status);

    WindowRegistry registry_{this};
    std::unique_ptr<link::ModemEngine> engine_;
    std::unique_ptr<LinkPresenter> presenter_;
    bool busyCursor_ = false;
    QString statusSuffix_;
    bool closed_ = false;
    // The close waits for the dialogue to stop: asked, and done.
    bool stoppingDialogue_ = false;
    bool dialogueStopped_ = false;
    bool closeDeferred_ = false;
    // The fleet's dialogue while it is open; asked for and not yet open.
    QPointer<FleetDialog> fleetDialog_;
    bool fleetOpening_ = false;

    // What the width rule last asked for (design units, and the client
    // area's limit), and the frame it counted.
    int ruleDesignWidth_ = 0;
    int ruleClientLimit_ = 0;
    int ruleClientWidth_ = -1;
    // The client width in device pixels that Windows was asked for, where
    // no width of Qt's gives it; 0 where Qt's serves.
    int nativeClientWidth_ = 0;
    QMargins sizedForFrame_;
    // Placed on the screen before the window system told the frame.
    bool placedWithoutFrame_ = false;

    IconFont icons_;
    bool iconsLoaded_ = false;
    bool shownOnce_ = false;
};

} // namespace vandrel::ui
