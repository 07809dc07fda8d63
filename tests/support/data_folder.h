#pragma once
// Gives a window test a data folder of its own, found the way the program finds it on Linux.

#include <QDir>
#include <QString>

namespace vandrel::test {

// Points $XDG_DATA_HOME at `home` and the locale at British English, and
// returns the data folder below it (ending in '/'), emptied and created.
inline QString freshDataFolder(const QString& home)
{
    qputenv("XDG_DATA_HOME", home.toLocal8Bit());
    qputenv("LC_ALL", "en_GB.UTF-8");
    const QString data = home + "/Hollin/Tarnfield/";
    QDir(data).removeRecursively();
    QDir().mkpath(data);
    return data;
}

} // namespace vandrel::test
