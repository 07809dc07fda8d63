// What the fuzz targets share: a broken invariant stops the run loudly, and a
// scratch folder holds the inputs of the readers that only take a file path.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer keeps the input that made the run abort, so an invariant that
// does not hold is reported like a crash, with the condition and its place.
#define FUZZ_CHECK(condition)                                                                                          \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "fuzz invariant broken: %s (%s:%d)\n", #condition, __FILE__, __LINE__);               \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace vandrel::fuzz {

inline QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A private folder for the whole run, removed when the process ends; in
// memory where the system offers a folder for that, as every input is
// written anew.
inline QString scratchFolder()
{
    static QTemporaryDir dir(
        (QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
        QStringLiteral("/vandrel-fuzz-XXXXXX"));
    FUZZ_CHECK(dir.isValid());
    return dir.path();
}

// Writes `content` to the file `name` in the scratch folder, replacing what
// the previous input left there, and returns its path.
inline QString scratchFile(const QByteArray& content, const QString& name)
{
    const QString path = scratchFolder() + u'/' + name;
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(content) == content.size());
    return path;
}

} // namespace vandrel::fuzz
