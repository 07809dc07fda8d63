#include "link/port_map.h"

#include <QDir>
#include <QFileInfo>

namespace vandrel::link {

QString devicePathForCom(int n, const QString& dataFolder)
{
    if (n < 1 || n > kMaxComNumber)
        return {};
#ifdef Q_OS_WIN
    Q_UNUSED(dataFolder);
    return QStringLiteral("\\\\.\\COM%1").arg(n);
#else
    if (!dataFolder.isEmpty()) {
        const QFileInfo link(QDir(dataFolder).filePath(QStringLiteral("ports/com%1").arg(n)));
        if (link.isSymLink())
            return link.symLinkTarget();
    }
    static constexpr const char* kFamilies[] = {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"};
    const int family = (n - 1) / 16;
    if (family >= 3)
        return {};
    return QString::fromLatin1(kFamilies[family]) + QString::number((n - 1) % 16);
#endif
}

} // namespace vandrel::link
