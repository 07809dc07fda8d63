#pragma once
// The log of a fleet's set-up: one CSV file per installation (RFC 4180,
// UTF-8, CRLF), one line per modem plugged in: when, on which port, which
// modem (serial number, firmware), what it held before and after, and how it
// ended. Each line is added by replacing the file with its old content and
// the new line, so a crash or a full disk leaves the file as it was or with
// the line whole, never with half of it.

#include <QString>
#include <QStringList>

namespace vandrel::link {

class FleetLog {
public:
    // The columns, as the first line names them.
    static const QStringList& header();
    // A log grows by a line of some hundred bytes per modem; this is far beyond any sitting.
    static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

    explicit FleetLog(QString filePath) : path_(std::move(filePath)) {}
    const QString& filePath() const { return path_; }

    // Appends one line (the header first, into a new or empty file). False,
    // with the system's words in `reason`, when the file could not be
    // replaced; it is then as it was.
    bool append(const QStringList& fields, QString& reason);

    // One line of fields, quoted where RFC 4180 asks for it, without its CRLF.
    static QByteArray csvLine(const QStringList& fields);

private:
    QString path_;
};

// The log of an installation whose log was not named: beside the
// installation file, with its name and ".csv".
QString defaultLogPath(const QString& installationPath);

} // namespace vandrel::link
