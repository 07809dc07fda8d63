// The simulated modem as the benchmarks run it: vandrel-sim in a process of its own.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace vandrel::bench {

class SimProcess {
public:
    // Starts vandrel-sim with `args` and waits (up to 5 s) for its ready line
    // "COM<n> <device>".
    explicit SimProcess(const QStringList& args);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ready() const { return com_ > 0; }
    int com() const { return com_; }
    const QString& device() const { return device_; }
    // What the simulator wrote to stderr so far.
    QString messages();

    // Ends it with SIGTERM; its exit code, -1 when it did not end normally.
    int stop();
    // Waits for it to end by itself (as after --vanish-after); true when it did.
    bool waitForExit(int timeoutMs);

private:
    std::unique_ptr<QProcess> process_;
    int com_ = 0;
    QString device_;
};

} // namespace vandrel::bench
