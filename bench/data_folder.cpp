/*
 * Sets up the files a measured program expects, replacing a key file already in the folder.
 */
#include "data_folder.h"

#include <QDir>
#include <QFile>

namespace vandrel::bench {

void prepareDataFolder(const QString& folder)
{
    // mkpath creates missing parents too, `folder` included, so the key file can be opened.
    QDir().mkpath(folder + QStringLiteral("ports"));
    QFile key(folder + QStringLiteral("Vandrel.key"));
    if (key.open(QIODevice::WriteOnly)) {
        key.write("[NetworkKey]\nPrefix=0123456789ABCDEF0123456789AB\n");
        for (const char* channel : {"C", "D", "E", "F", "10", "11", "12", "13", "14", "15", "16", "17"})
            key.write(QByteArray(channel) + "=1A2B\n");
    }
}

} // namespace vandrel::bench
