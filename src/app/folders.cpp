/*
 * Works out the program's own folder and its data folder as native paths ending in a delimiter, so
 * that a file name can be appended directly; an empty string means that the place is unknown, and
 * ensureFolder refuses it.
 */
#include "app/folders.h"

#include "app/folders_platform.h"
#include "app/native_path.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace vandrel::app {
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
    const auto root = platform::dataRoot();
    if (!root || root->empty())
        return {};
    QString folder = QDir::toNativeSeparators(fromNativePath(*root));
    // A root given with a delimiter at its end ("C:\", "/data/") must not double it.
    while (folder.endsWith(QDir::separator()))
        folder.chop(1);
    // A root of "/" alone is empty by now; the delimiter put after it gives "/Hollin/Tarnfield/".
    const QChar delimiter = QDir::separator();
    return folder + delimiter + "Hollin" + delimiter + "Tarnfield" + delimiter;
}

bool ensureFolder(const QString& folder)
{
    return !folder.isEmpty() && QDir().mkpath(folder);
}

} // namespace vandrel::app
