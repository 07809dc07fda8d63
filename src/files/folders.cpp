#include "files/folders.h"

#include "files/data_folder_path.h"
#include "files/native_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vandrel::files {
namespace {

QString withTrailingDelimiter(const QString& folder)
{
    return folder.endsWith(QDir::separator()) ? folder : folder + QDir::separator();
}

// Whether Qt's name of the folder leads back to the same folder: every file
// of the program is opened by a QString, and a byte that is no text in the
// encoding of file names comes back as U+FFFD, another name.
bool namesItself(const std::filesystem::path::string_type& folder)
{
    return toNativePath(fromNativePath(folder)).native() == folder;
}

} // namespace

QString exeFolder()
{
    const QString exePath = QCoreApplication::applicationFilePath();
    if (exePath.isEmpty())
        return {};
    return withTrailingDelimiter(QDir::toNativeSeparators(QFileInfo(exePath).path()));
}

QString dataFolder()
{
    const auto folder = dataFolderPath();
    if (!folder || !namesItself(*folder))
        return {};
    return QDir::toNativeSeparators(fromNativePath(*folder));
}

QString dataFolderRefusal(const std::function<QString(const char* key)>& text)
{
    const auto folder = dataFolderPath();
    if (folder && !namesItself(*folder))
        return text("IDS_280").arg(QDir::toNativeSeparators(fromNativePath(*folder)));
    return text("IDS_3") + QStringLiteral("\r\n") + text("IDS_4");
}

bool ensureFolder(const QString& folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

} // namespace vandrel::files
