#pragma once
// The error report's file: each report appended to "bugreport.txt", the file
// kept under its size cap by dropping the oldest reports, repeats left out.

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vandrel::files {

struct ErrorReport {
    QDateTime time;
    QString version;   // the program's file version
    QString error;     // what went wrong
    QString event;     // the event that raised it
    QStringList trace; // the last lines of the trace
    // Whether the report reached the file; set by ErrorReportLog::append.
    // Not part of the text.
    bool saved = false;

    // The report as it is saved and shown. Anything that looks like a
    // network key (32 hexadecimal digits in a row) is masked, so no report
    // carries one even if it slipped into an error text.
    QString text() const;
};

class ErrorReportLog {
public:
    static constexpr qint64 kDefaultCap = 100000;
    static constexpr int kTraceLines = 20;

    explicit ErrorReportLog(QString filePath, qint64 cap = kDefaultCap);

    QString filePath() const { return path_; }

    // True the first time an error and event pair is seen in this run.
    bool isNew(const ErrorReport& report);

    // Appends the report to the file, dropping whole reports from the front
    // so that the file stays at or under the cap. False when the file cannot
    // be written; the report is then only shown. Only a regular file (or a
    // link to one) of at most the cap is read and replaced: anything else, a
    // FIFO or device included, is left alone, as is the old file whenever
    // the new one cannot be written whole (a full disk).
    bool append(const ErrorReport& report);

private:
    QString path_;
    qint64 cap_;
    QSet<QString> seen_;
};

// Replaces every run of 32 or more hexadecimal digits with "<hidden>".
QString maskKeys(const QString& text);

} // namespace vandrel::files
