#include "files/termination_watcher.h"

#include "files/termination_platform.h"

#include <QSocketNotifier>

namespace vandrel::files {

TerminationWatcher::TerminationWatcher(QObject* parent) : QObject(parent)
{
    const int fd = platform::watchTerminationRequests();
    if (fd < 0)
        return;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this, fd] {
        if (platform::takeTerminationRequests(fd))
            emit requested();
    });
}

TerminationWatcher::~TerminationWatcher() = default;

} // namespace vandrel::files
