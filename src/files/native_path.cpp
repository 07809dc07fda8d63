#include "files/native_path.h"

#include <QFile>

namespace vandrel::files {

// Windows paths are UTF-16 throughout; elsewhere they are bytes in the
// locale's encoding, which QFile converts the same way Qt does for its own
// file access.
std::filesystem::path toNativePath(const QString& path)
{
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromNativePath(const std::filesystem::path::string_type& path)
{
#ifdef _WIN32
    return QString::fromStdWString(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}

} // namespace vandrel::files
