#pragma once
// Cuts the bytes that come from the modem into CR-terminated lines.

#include <QByteArray>
#include <QList>

namespace vandrel::link {

struct FramedLine {
    QByteArray bytes; // the line, its closing CR included (a cut line has none)
    // The line ran longer than kMaxLine: `bytes` is its start, the rest up to
    // its CR was dropped. Never a modem's answer.
    bool cut = false;
    bool operator==(const FramedLine&) const = default;
};

class LineFramer {
public:
    // A line not finished this long after its first byte is dropped, like the
    // serial component we replace did; a modem always finishes its answers.
    static constexpr qint64 kStaleMs = 2184 * 55; // about 120 s
    // A device that never sends CR must not grow memory without bound: a line
    // reaching this length is delivered at once as its start, marked cut, and
    // the rest of it, up to its CR, is dropped: one line, never several.
    static constexpr qsizetype kMaxLine = 4096;

    // Adds bytes received at `nowMs` (any monotonic clock) and returns the
    // lines they complete, in order. An empty line (a lone CR) is a line too.
    QList<FramedLine> feed(const QByteArray& bytes, qint64 nowMs);

    // Forgets an unfinished line (the input buffer was flushed).
    void reset()
    {
        pending_.clear();
        dropping_ = false;
    }

    qsizetype pendingSize() const { return pending_.size(); }

private:
    QByteArray pending_;
    qint64 firstByteMs_ = 0;
    // The rest of a cut line is being dropped.
    bool dropping_ = false;
};

} // namespace vandrel::link
