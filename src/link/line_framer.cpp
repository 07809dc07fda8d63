/*
 * Gathers bytes across calls until a CR closes the line, so an answer split over several reads
 * comes out whole.
 */
#include "link/line_framer.h"

namespace vandrel::link {

QList<FramedLine> LineFramer::feed(const QByteArray& bytes, qint64 nowMs)
{
    QList<FramedLine> lines;
    // A line that began too long ago is dropped, whatever was kept of it.
    if ((!pending_.isEmpty() || dropping_) && nowMs - firstByteMs_ >= kStaleMs)
        reset();

    for (char c : bytes) {
        if (dropping_) {
            if (c == '\r')
                dropping_ = false;
            continue;
        }
        // Not touched while a cut line is being dropped, so the time limit ends the dropping too.
        if (pending_.isEmpty())
            firstByteMs_ = nowMs;
        pending_.append(c);
        // Tested before the length, so a line whose CR is byte 4096 is still whole.
        if (c == '\r') {
            lines.append(FramedLine{pending_, false});
            pending_.clear();
        } else if (pending_.size() >= kMaxLine) {
            lines.append(FramedLine{pending_, true});
            pending_.clear();
            dropping_ = true;
        }
    }
    return lines;
}

} // namespace vandrel::link
