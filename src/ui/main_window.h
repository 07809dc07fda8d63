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
#include "ui/one_shot_timer.h"
#include "ui/radio_group.h"
#include "ui/link_presenter.h"
#include "ui/toolbar.h"
#include "ui/window_registry.h"
#include "ui/window_services.h"

#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace vandrel::ui {

// Every control carries the name of its component, as pointer member and as
// objectName. Positions and sizes are 96-dpi design units scaled to the
// monitor. The trace panel is never hidden: the narrow window merely ends
// before it, and the trace check box widens the window to show it.
class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(WindowServices services = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    Toolbar* SpTBXDock1;
    RadioGroup* COMPorts;
    RadioGroup* BaudRates;
    RadioGroup* PowerLevels;
    RadioGroup* Channels;
    QPlainTextEdit* TraceMemo;
    QCheckBox* TraceCheckbox;
    QPushButton* ClearButton;
    QLabel* TraceLabel;
    // Whether the trace panel is meant to be in view.
    bool showTrace() const { return ShowTrace; }

    // x design units in pixels of the monitor the window lies on.
    int ScaleDimension(int x) const;
    // The window's pixel density: logical dots per inch times the device
    // pixel ratio, 0 when the window has no screen.
    int monitorDensity() const;

    // Sets the width of the whole window, frame included, from ShowTrace: wide
    // enough for the whole design, or so narrow that the trace lies beyond
    // the right edge. Height and position stay.
    void CheckFormSize();
    // The start-up step: ShowTrace off and the narrow width, check box untouched.
    void setNarrowAtStartup();

    // Names the controls that show no text of their own (the trace, its check
    // box, the toolbar) for assistive technology, in the active language;
    // called again after every change of language.
    void nameControls();

    void TraceCheckboxClick();
    void ClearButtonClick();

    // Adds `line` as the last line of the trace, as a Windows memo's
    // Lines.Add does: into the empty last line when the text ends in a line
    // break, else after a new line break. A CR LF inside it breaks the line; a
    // CR or LF on its own is left out, since it would end the line here while
    // the memo shows it as nothing. The view follows the new lines within
    // TraceFollowMs, once for a burst of them. The trace keeps the last
    // TraceLinesKept lines; older ones are dropped.
    void appendTrace(const QString& line);
    static constexpr int TraceLinesKept = 10000;
    static constexpr int TraceFollowMs = 100;
    // While one lives, appended lines wait and go into the trace in one edit
    // when the last one ends, or before then when an event loop is about to
    // wait (a message box amid the batch); a stream of lines costs one edit
    // per delivery, not one per line.
    class TraceBatch {
    public:
        explicit TraceBatch(TfrmMain& window) : window_(window) { ++window_.traceBatches_; }
        ~TraceBatch()
        {
            if (--window_.traceBatches_ == 0)
                window_.writePendingTrace();
        }
        TraceBatch(const TraceBatch&) = delete;
        TraceBatch& operator=(const TraceBatch&) = delete;

    private:
        TfrmMain& window_;
    };

    // Looks the icon font up and gives the toolbar its icons; done once, on
    // the first show at the latest.
    void loadIcons();

    void setVisible(bool visible) override;

    // ---- start-up, close and the events of the whole program ----
    // (form_events.cpp; the work itself is done in link/, i18n/, help/ and
    // version/.)

    // What start-up found and the user chose, for a look from outside.
    const QString& dataFolder() const { return DataFolder; }
    const QString& helpFile() const { return HelpFile; }
    int currentLanguage() const { return CurrentLanguage; }
    // Whether a settings file is open (none on the refusal path and after
    // the close).
    bool settingsOpen() const { return Settings != nullptr; }
    const link::SerialPort& comPort() const { return ComPort; }
    const OneShotTimer& testingTimer() const { return TestingTimer; }

    link::ModemEngine& engine() { return *engine_; }
    const link::ModemEngine& engine() const { return *engine_; }
    const LinkPresenter& presenter() const { return *presenter_; }
    // Whether the hourglass shows (from a port click until the values are read).
    bool busyCursor() const { return busyCursor_; }
    WindowRegistry& registry() { return registry_; }

    // Start-up in its fixed order; the window is shown after it returns.
    void FormCreate();
    // FormCreate, an error in it going to the error report. False when the
    // user chose there to restart or close the program: the window has been
    // closed and must not be shown (the event loop, which would end the
    // program, has not started yet).
    bool startUp();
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
    void Lang1Click(QAction* item);
    void LangXClick();
    void InitialiseLanguage();
    void ObtainVersionInfo(const QString& FName);
    // The text of a key in the active language.
    QString text(const char* key) const;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // What the window takes from the machine it runs on.
    WindowServices services_;
    std::unique_ptr<ErrorReporter> ownReporter_;
    ErrorReporter& reporter_;

    // Paces the command-mode handshake; disabled until a port is picked.
    OneShotTimer TestingTimer{1200};
    bool ShowTrace = false;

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
    void setWholeWidth(int devicePixels);
    QMargins windowFrame();
    void centreOnScreen();
    void followFrame();
    void keepFocusInView();
    void fitDock();

    void wireEvents();
    void showPortTooltips();
    void followTrace();
    void writePendingTrace();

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

    QTimer traceFollow_;
    QStringList pendingTrace_;
    int traceBatches_ = 0;

    // What the width rule last set, and the frame it counted.
    int ruleWholeWidth_ = 0;
    int ruleClientWidth_ = -1;
    // The client width in device pixels that Windows was asked for, where
    // no width of Qt's gives it; 0 where Qt's serves.
    int nativeClientWidth_ = 0;
    QMargins sizedForFrame_;
    // Placed on the screen before the window system told the frame.
    bool placedWithoutFrame_ = false;
    // The controls beyond the narrow window's edge, with their focus policy
    // for when they are in view.
    std::array<std::pair<QWidget*, Qt::FocusPolicy>, 2> traceControls_{};

    IconFont icons_;
    bool iconsLoaded_ = false;
    bool shownOnce_ = false;
};

} // namespace vandrel::ui
