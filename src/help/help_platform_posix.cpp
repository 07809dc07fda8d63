#include "help/help_platform.h"

#include <QFileInfo>
#include <QProcess>

namespace vandrel::help {

PlatformStartResult platformStartHelp(const std::string& utf8Path, std::uintptr_t /*ownerWindow*/)
{
    const QString path = QString::fromStdString(utf8Path);
    const QFileInfo info(path);
    QProcess process;
    if (info.isFile() && info.isExecutable()) {
        process.setProgram(path);
    } else {
        // A help document rather than a program: the desktop knows what opens it.
        process.setProgram(QStringLiteral("xdg-open"));
        process.setArguments({path});
    }
    if (process.startDetached())
        return {true, {}};
    const QString why = process.errorString();
    return {false, (why.isEmpty() ? QStringLiteral("%1 could not be run").arg(process.program()) : why).toStdString()};
}

} // namespace vandrel::help
