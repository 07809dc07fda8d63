#include "help/help_launcher.h"

#include "help/help_platform.h"

#include <QDir>
#include <QFileInfo>

namespace vandrel::help {

LaunchResult launchHelp(const QString& helpFile, quintptr ownerWindow)
{
    LaunchResult result;
    result.helpFile = helpFile;
    const QString shown = QDir::toNativeSeparators(helpFile);
    if (helpFile.isEmpty()) {
        result.message = QStringLiteral("No help program has been chosen yet.");
        return result;
    }
    // Told here rather than left to the platform, which says nothing on
    // most desktops when the program is not there.
    if (!QFileInfo::exists(helpFile)) {
        result.message = QStringLiteral("The help program \"%1\" was not found.").arg(shown);
        return result;
    }
    const PlatformStartResult started = platformStartHelp(helpFile.toStdString(), ownerWindow);
    if (!started.started) {
        result.status = LaunchResult::Status::NotStarted;
        result.message = QStringLiteral("The help program \"%1\" could not be started: %2.")
                             .arg(shown, QString::fromStdString(started.error));
        return result;
    }
    result.status = LaunchResult::Status::Started;
    return result;
}

} // namespace vandrel::help
