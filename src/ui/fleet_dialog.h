#pragma once
// The window's entry to setting up a whole installation: a port, an
// installation file (made here from the window's values, or chosen), a log,
// and Start and Stop. The work is link::Fleet's; the dialogue shows what it
// says (the phase, one line per modem) and keeps the port to itself while a
// fleet runs, so no other engine talks to the modems meanwhile.

#include "link/fleet.h"
#include "link/link_system.h"
#include "link/modem_session.h"
#include "link/port_watcher.h"
#include "ui/message_boxes.h"

#include <QDialog>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vandrel::ui {

class FleetDialog : public QDialog {
    Q_OBJECT
public:
    struct Parts {
        QString dataFolder;
        // The text of a key in the active language.
        std::function<QString(const char* key)> text;
        MessageBoxes messages;
        // The baud rate, channel and power level the window's groups show;
        // none when a group shows none.
        std::optional<link::ModemValues> windowValues;
        link::LinkSystem system;
        link::LinkTimings timings;
    };

    FleetDialog(Parts parts, QWidget* parent);
    ~FleetDialog() override;

    // A fleet runs (or is stopping).
    bool running() const { return running_; }

public slots:
    // Esc, Close and the close button: a running fleet is stopped first (a
    // write under way ends first), and the dialogue closes once the port is
    // free.
    void reject() override;

private:
    void listPorts();
    void browse();
    void makeInstallation();
    void startFleet();
    void stopFleet();
    void released();
    bool portPresent() const;
    void showRunning(bool running);
    QString portText() const { return QStringLiteral("COM%1").arg(comNumber_); }
    QString text(const char* key) const { return parts_.text(key); }

    Parts parts_;
    QComboBox* FleetPort;
    QLineEdit* InstallationFile;
    QPushButton* BrowseInstallation;
    QPushButton* MakeInstallation;
    QLineEdit* LogFile;
    QCheckBox* ProveByReset;
    QPushButton* StartFleet;
    QPushButton* StopFleet;
    QPushButton* CloseFleet;
    QLabel* FleetStatus;
    QPlainTextEdit* FleetLogLines;

    // The engine is the fleet's alone; the fleet goes before it.
    std::unique_ptr<link::ModemSession> session_;
    std::unique_ptr<link::Fleet> fleet_;
    // Plugged in and out: the port map and the devices are watched where the
    // system tells, and the port looked at twice a second where it does not.
    link::PortWatcher watcher_;
    QTimer presence_;
    bool present_ = false;
    int comNumber_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    bool closeWhenStopped_ = false;
};

} // namespace vandrel::ui
