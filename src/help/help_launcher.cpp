#include "help/help_launcher.h"

#include "help/help_platform.h"

#include "files/regular_file.h"

#include <QDir>
#include <QFileInfo>

namespace vandrel::help {

LaunchResult launchHelp(const QString& helpFile, quintptr ownerWindow)
{
    LaunchResult result;
    result.helpFile = helpFile;
    // Told here rather than left to the platform, which says nothing on
    // most desktops when the program is not there, and on Windows opens a
    // folder of that name in the file manager.
    const QFileInfo info(helpFile);
    if (helpFile.isEmpty() || !info.exists())
        return result;
    if (!info.isFile()) {
        result.status = LaunchResult::Status::NotExecutable;
        return result;
    }
    const PlatformStartResult started = platformStartHelp(helpFile.toStdString(), ownerWindow);
    switch (started.outcome) {
    case PlatformStartResult::Outcome::Started: result.status = LaunchResult::Status::Started; break;
    case PlatformStartResult::Outcome::Missing: result.status = LaunchResult::Status::Missing; break;
    case PlatformStartResult::Outcome::NotExecutable: result.status = LaunchResult::Status::NotExecutable; break;
    case PlatformStartResult::Outcome::Denied: result.status = LaunchResult::Status::Denied; break;
    case PlatformStartResult::Outcome::Failed:
        result.status = LaunchResult::Status::NotStarted;
        result.systemReason = QString::fromStdString(started.error);
        break;
    }
    return result;
}

QString launchFailureMessage(const LaunchResult& result, const std::function<QString(const char* key)>& text)
{
    const QString shown = QDir::toNativeSeparators(result.helpFile);
    QString why;
    switch (result.status) {
    case LaunchResult::Status::Started: return {};
    case LaunchResult::Status::Missing: return text("IDS_206").arg(shown);
    case LaunchResult::Status::NotExecutable: why = text("IDS_244"); break;
    case LaunchResult::Status::Denied: why = text("IDS_242"); break;
    case LaunchResult::Status::NotStarted:
        // The system's words, on one line and cut, so that the box stays
        // narrower than the screen.
        why = files::shownExcerpt(result.systemReason, 120);
        break;
    }
    // One pass: a "%2" in the path stays as it is.
    return text("IDS_207").arg(shown, why);
}

} // namespace vandrel::help
