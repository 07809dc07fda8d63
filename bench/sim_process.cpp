/*
 * Runs the simulator as a child and learns its port number and device from the first line it
 * prints; without a well-formed line com_ stays 0 and ready() is false. The destructor kills a
 * child that still runs, so a caller who wants its exit code calls stop() first.
 */
#include "sim_process.h"

#include <QDeadlineTimer>

#include <csignal>

namespace vandrel::bench {

SimProcess::SimProcess(const QStringList& args) : process_(std::make_unique<QProcess>())
{
    process_->start(QStringLiteral(VANDREL_SIM_PATH), args);
    if (!process_->waitForStarted(5000))
        return;
    QDeadlineTimer deadline(5000);
    // Output may arrive in pieces, so the wait repeats until a whole line is there; one deadline
    // holds all rounds together to 5 s.
    while (!process_->canReadLine() && !deadline.hasExpired() && process_->state() == QProcess::Running)
        process_->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
    const QList<QByteArray> words = process_->readLine().trimmed().split(' ');
    if (words.size() == 2 && words[0].startsWith("COM")) {
        com_ = words[0].mid(3).toInt();
        device_ = QString::fromLocal8Bit(words[1]);
    }
}

SimProcess::~SimProcess()
{
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
}

QString SimProcess::messages()
{
    return QString::fromLocal8Bit(process_->readAllStandardError());
}

int SimProcess::stop()
{
    if (process_->state() != QProcess::NotRunning) {
        ::kill(static_cast<pid_t>(process_->processId()), SIGTERM);
        if (!process_->waitForFinished(5000))
            return -1;
    }
    return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
}

bool SimProcess::waitForExit(int timeoutMs)
{
    return process_->state() == QProcess::NotRunning || process_->waitForFinished(timeoutMs);
}

} // namespace vandrel::bench
