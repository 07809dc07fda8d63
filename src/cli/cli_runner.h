#pragma once
// Runs one command of vandrel-cli on the modem engine, as the window runs its
// clicks: the same dialogue, guard times and rules, with the outcomes
// printed instead of shown.

#include "cli/cli_options.h"
#include "link/fleet.h"
#include "link/modem_session.h"
#include "link/outcome_text.h"
#include "link/port_watcher.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

namespace vandrel::cli {

// Where the command's lines go: results on standard output, messages and
// the trace on standard error.
struct Console {
    std::function<void(const QString& line)> out;
    std::function<void(const QString& line)> err;
};

class CliRunner : public QObject {
    Q_OBJECT
public:
    // `dataFolder` ends in the path delimiter (the port map, the key file).
    CliRunner(Options options, QString dataFolder, link::TextOf text, Console console, QObject* parent = nullptr);
    ~CliRunner() override;

    // Begins the command; `finished` comes once, with the exit code.
    void start();
    // Ctrl-C: a write under way ends first (command mode left, as each of its
    // steps has a time-out), then the port is released.
    void interrupt();

signals:
    void finished(int exitCode);

private:
    enum class Stage {
        Idle,
        SettingUp,
        Finding,
        ReadingBefore,
        Writing,
        FindingAfterWrite,
        ReadingBack,
        Resetting,
        FindingAfterReset,
        ReadingAfterReset,
    };

    void listPorts();
    void startFleet();
    void onOutcome(const link::Outcome& outcome);
    std::optional<link::ModemValues> decide(const link::ValuesRead& found);
    void setUpDone(const link::SetUpDone& done);
    void verify(const link::ModemValues& readBack);
    void valuesRead(const link::ValuesRead& read);
    void stored(const link::Stored& stored);
    void failed(const link::Failed& failed);
    // The engine's next operation, once the outcome in hand has been told
    // to everyone (an operation may end in two outcomes).
    void next(Stage stage, std::function<bool()> operation);
    void finish(int code, const QString& result, const QString& message = {});
    void print(const QString& result, const QString& message);
    QString portText() const { return options_.port.text(); }
    // A message of the engine about "COM" and the port number, about the
    // device where the user named a device.
    QString named(QString message) const;
    bool portPresent() const;

    Options options_;
    QString dataFolder_;
    link::TextOf text_;
    Console console_;
    int comNumber_ = 0;
    std::unique_ptr<link::ModemSession> session_;
    std::unique_ptr<link::Fleet> fleet_;
    link::PortWatcher watcher_;
    QTimer presence_;
    bool present_ = false;

    Stage stage_ = Stage::Idle;
    bool done_ = false;
    bool interrupted_ = false;
    quint64 generation_ = 0;
    link::ValuesRead before_;
    // What the write or preset set (and the read back must show).
    link::ModemValues written_;
    link::ModemValues after_;
    std::optional<link::Failed> failure_;
};

} // namespace vandrel::cli
