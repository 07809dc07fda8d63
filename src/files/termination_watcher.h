#pragma once
// Tells the event loop of a request to end the program from outside it.

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace vandrel::files {

class TerminationWatcher : public QObject {
    Q_OBJECT
public:
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;

signals:
    // SIGTERM, SIGHUP or SIGINT came (once for a burst of them).
    void requested();

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace vandrel::files
