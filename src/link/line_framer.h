#pragma once
// Cuts the bytes that come from the modem into CR-terminated lines.

#include <QByteArray>
#include <QList>

namespace vandrel::link {

class LineFramer {
public:
    // A line not finished this long after its first byte is dropped, like the
    // serial component we replace did; a modem always finishes its answers.
    static constexpr qint64 kStaleMs = 2184 * 55; // about 120 s
    // A device that never sends CR must not grow memory without bound: a line
    // reaching this length is delivered as it stands and a new one begins.
    static constexpr qsizetype kMaxLine = 4096;

    // Adds bytes received at `nowMs` (any monotonic clock) and returns the
    // lines they complete, in order, each with its closing CR. An empty line
    // (a lone CR) is a line too.
    QList<QByteArray> feed(const QByteArray& bytes, qint64 nowMs);

    // Forgets an unfinished line (the input buffer was flushed).
    void reset() { pending_.clear(); }

    qsizetype pendingSize() const { return pending_.size(); }

private:
    QByteArray pending_;
    qint64 firstByteMs_ = 0;
};

} // namespace vandrel::link
