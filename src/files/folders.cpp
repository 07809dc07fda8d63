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
    if (!folder)
        return {};
    return QDir::toNativeSeparators(fromNativePath(*folder));
}

bool ensureFolder(const QString& folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

} // namespace vandrel::files
