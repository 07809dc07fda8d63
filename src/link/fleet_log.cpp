/*
 * Turns rows of text into CSV and extends the log by reading the whole file, adding to the bytes
 * in memory and handing them all back for replacement. Nothing is kept between calls, so each
 * append works from what the file holds at that moment.
 */
#include "link/fleet_log.h"

#include "files/regular_file.h"

#include <QDir>
#include <QFileInfo>

namespace vandrel::link {

const QStringList& FleetLog::header()
{
    static const QStringList names = {QStringLiteral("time"),     QStringLiteral("port"),   QStringLiteral("serial"),
                                      QStringLiteral("firmware"), QStringLiteral("before"), QStringLiteral("after"),
                                      QStringLiteral("result"),   QStringLiteral("detail")};
    return names;
}

QByteArray FleetLog::csvLine(const QStringList& fields)
{
    QByteArray line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += ',';
        const QByteArray field = fields[i].toUtf8();
        const bool quote = field.contains(',') || field.contains('"') || field.contains('\r') || field.contains('\n');
        // The field a"b goes out as "a""b"; a plain one stays bare.
        if (quote)
            line += '"' + QByteArray(field).replace("\"", "\"\"") + '"';
        else
            line += field;
    }
    return line;
}

bool FleetLog::append(const QStringList& fields, QString& reason)
{
    const files::FileResult old = files::readRegularFile(path_, kMaxFileSize);
    QByteArray content;
    if (old.ok()) {
        content = old.content;
    } else if (old.status != files::FileStatus::Missing) {
        // Only a missing file counts as an empty log. Any other read failure ends here, before the
        // write, so existing rows are not replaced by a fresh log.
        reason = old.reason;
        return false;
    }
    // A last row without its line break gets one first, or the new row would run on from it.
    if (content.isEmpty())
        content = csvLine(header()) + "\r\n";
    else if (!content.endsWith('\n'))
        content += "\r\n";
    content += csvLine(fields) + "\r\n";
    const files::FileResult written = files::replaceRegularFile(path_, content);
    reason = written.reason;
    return written.ok();
}

QString defaultLogPath(const QString& installationPath)
{
    const QFileInfo file(installationPath);
    // Only the last suffix is dropped: hall.east.ini gives hall.east.csv.
    return file.dir().filePath(file.completeBaseName() + QStringLiteral(".csv"));
}

} // namespace vandrel::link
