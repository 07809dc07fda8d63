#include "link/network_key.h"

#include "app/settings.h"

#include <QDir>
#include <QFileInfo>

namespace vandrel::link {

namespace {
bool isHex(const QString& text, qsizetype digits)
{
    if (text.size() != digits)
        return false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    return true;
}
} // namespace

NetworkKeyLookup networkKeyForChannel(const QString& keyFilePath, const QString& channel)
{
    NetworkKeyLookup result;
    if (!QFileInfo(keyFilePath).isFile())
        return result;

    const app::Settings file(keyFilePath);
    const QString section = QStringLiteral("NetworkKey");
    const QString prefix = file.readString(section, QStringLiteral("Prefix"), QString()).trimmed();
    if (!isHex(prefix, 28)) {
        result.status = NetworkKeyLookup::Status::BadPrefix;
        return result;
    }
    const QString suffix = file.readString(section, channel, QString()).trimmed();
    if (!isHex(suffix, 4)) {
        result.status = NetworkKeyLookup::Status::BadChannelKey;
        return result;
    }
    result.status = NetworkKeyLookup::Status::Ok;
    result.key = (prefix + suffix).toUpper();
    return result;
}

QString networkKeyRefusal(const NetworkKeyLookup& lookup, const QString& keyFilePath, const QString& channel,
                          const std::function<QString(const char* key)>& text)
{
    const QString shown = QDir::toNativeSeparators(keyFilePath);
    switch (lookup.status) {
    case NetworkKeyLookup::Status::Ok:
        return {};
    case NetworkKeyLookup::Status::FileMissing:
        return text("IDS_201").arg(shown);
    case NetworkKeyLookup::Status::BadPrefix:
        return text("IDS_202").arg(shown);
    case NetworkKeyLookup::Status::BadChannelKey:
        return text("IDS_203").arg(shown, channel);
    }
    return {};
}

} // namespace vandrel::link
