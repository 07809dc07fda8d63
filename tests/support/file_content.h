#pragma once
// What a test reads back from a file: its bytes, or a marker when it cannot be read.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace vandrel::test {

inline QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace vandrel::test
