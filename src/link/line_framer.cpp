#include "link/line_framer.h"

namespace vandrel::link {

QList<QByteArray> LineFramer::feed(const QByteArray& bytes, qint64 nowMs)
{
    QList<QByteArray> lines;
    if (!pending_.isEmpty() && nowMs - firstByteMs_ >= kStaleMs)
        pending_.clear();

    for (char c : bytes) {
        if (pending_.isEmpty())
            firstByteMs_ = nowMs;
        pending_.append(c);
        if (c == '\r' || pending_.size() >= kMaxLine) {
            lines.append(pending_);
            pending_.clear();
        }
    }
    return lines;
}

} // namespace vandrel::link
