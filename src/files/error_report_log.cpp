/*
 * Formats error reports and keeps them in one file of limited size. Adding a report reads the old
 * file whole, drops reports from its front until the new one fits, and writes the result back as
 * one replacement. Appending does not check for repeats; that is a separate question to ask first.
 */
#include "files/error_report_log.h"

#include "files/regular_file.h"

#include <QRegularExpression>

namespace vandrel::files {

namespace {
// Each report starts with this line, which is how the oldest ones are found
// and dropped when the file would grow past its cap.
constexpr QByteArrayView kSeparator("==== Vandrel error report ====\r\n");
} // namespace

QString maskKeys(const QString& text)
{
    static const QRegularExpression hexRun(QStringLiteral("[0-9A-Fa-f]{32,}"));
    QString masked = text;
    masked.replace(hexRun, QStringLiteral("<hidden>"));
    return masked;
}

QString ErrorReport::text() const
{
    QString out;
    out += QStringLiteral("Time: %1\r\n").arg(time.toString(Qt::ISODate));
    out += QStringLiteral("Version: %1\r\n").arg(version);
    out += QStringLiteral("Event: %1\r\n").arg(event);
    out += QStringLiteral("Error: %1\r\n").arg(error);
    out += QStringLiteral("Last lines of the trace:\r\n");
    for (const QString& line : trace.mid(qMax<qsizetype>(0, trace.size() - ErrorReportLog::kTraceLines))) {
        QString shown = line;
        shown.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral(" "));
        out += QStringLiteral("  ") + shown + QStringLiteral("\r\n");
    }
    return maskKeys(out);
}

ErrorReportLog::ErrorReportLog(QString filePath, qint64 cap) : path_(std::move(filePath)), cap_(cap)
{
}

// Asking also records the pair, so a second call for the same report answers false.
bool ErrorReportLog::isNew(const ErrorReport& report)
{
    const QString signature = report.event + QLatin1Char('\n') + report.error;
    if (seen_.contains(signature))
        return false;
    seen_.insert(signature);
    return true;
}

bool ErrorReportLog::append(const ErrorReport& report)
{
    QByteArray entry = kSeparator.toByteArray() + report.text().toUtf8();
    if (entry.size() > cap_)
        entry.truncate(cap_);

    const FileResult existing = readRegularFile(path_, cap_);
    // A missing file counts as empty; after any other failure, going on would replace reports that
    // could not be read.
    if (!existing.ok() && existing.status != FileStatus::Missing)
        return false;
    // Drop whole reports from the front until the new one fits.
    const QByteArray& old = existing.content;
    qsizetype keptFrom = 0;
    // With a cap of 100, old reports starting at 0 and 40 in 90 bytes, and a new entry of 30, 90 +
    // 30 is too much, so the first is dropped and 50 + 30 fits. The search starts one byte on, or
    // it would find the same separator again; when none follows, all the old content goes.
    while (keptFrom < old.size() && old.size() - keptFrom + entry.size() > cap_) {
        const qsizetype next = old.indexOf(kSeparator, keptFrom + 1);
        keptFrom = next < 0 ? old.size() : next;
    }
    return replaceRegularFile(path_, old.sliced(keptFrom) + entry).ok();
}

} // namespace vandrel::files
