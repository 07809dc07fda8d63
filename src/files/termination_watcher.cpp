#include "files/termination_watcher.h"

#include "files/termination_platform.h"

#include <QSocketNotifier>

#include <atomic>

namespace vandrel::files {

namespace {

// The watcher that a console request goes to; the request comes on a thread
// of the system's and is queued to the watcher's.
std::atomic<TerminationWatcher*> consoleWatcher{nullptr};

void consoleRequested()
{
    if (TerminationWatcher* watcher = consoleWatcher.load())
        QMetaObject::invokeMethod(watcher, &TerminationWatcher::requested, Qt::QueuedConnection);
}

} // namespace

TerminationWatcher::TerminationWatcher(QObject* parent) : QObject(parent)
{
    consoleWatcher = this;
    platform::watchConsoleRequests(consoleRequested);
    const int fd = platform::watchTerminationRequests();
    if (fd < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this, fd] {
        if (platform::takeTerminationRequests(fd))
            emit requested();
    });
}

TerminationWatcher::~TerminationWatcher()
{
    TerminationWatcher* self = this;
    consoleWatcher.compare_exchange_strong(self, nullptr);
}

} // namespace vandrel::files
