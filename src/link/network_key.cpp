/*
 * Assembles a channel's network key from two entries of an INI file and words the failures.
 * networkKeyForChannel reads and decodes the file, checks the prefix and then the channel's
 * suffix, and stops at the first fault with a status; networkKeyRefusal turns that status into the
 * user's message. The key is set only once both parts have passed, so each early return leaves it
 * empty.
 */
#include "link/network_key.h"

#include "files/profile_text.h"
#include "files/regular_file.h"
#include "files/settings.h"

#include <QDir>

namespace vandrel::link {

namespace {
// The digits are compared as ASCII ranges, so fullwidth and other Unicode digits fail. The length
// must match exactly, so an empty value fails as well.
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

// Why the file could not be read, as the lookup tells it.
NetworkKeyLookup::Status lookupStatus(files::FileStatus status)
{
    using Status = NetworkKeyLookup::Status;
    switch (status) {
    case files::FileStatus::Ok: return Status::Ok;
    case files::FileStatus::Missing: return Status::FileMissing;
    case files::FileStatus::Denied: return Status::FileDenied;
    case files::FileStatus::NotRegular: return Status::FileNotRegular;
    case files::FileStatus::TooLarge: return Status::FileTooLarge;
    // Failed leaves the switch and becomes FileUnreadable, the one status for which the lookup
    // also passes on a reason.
    case files::FileStatus::Failed: break;
    }
    return Status::FileUnreadable;
}

} // namespace

NetworkKeyLookup networkKeyForChannel(const QString& keyFilePath, const QString& channel)
{
    NetworkKeyLookup result;
    const files::FileResult file = files::readRegularFile(keyFilePath, kMaxNetworkKeyFileSize);
    if (!file.ok()) {
        result.status = lookupStatus(file.status);
        if (result.status == NetworkKeyLookup::Status::FileUnreadable)
            result.reason = file.reason;
        return result;
    }

    // Read as the settings file is: Notepad saves "Unicode" as UTF-16.
    const QByteArray text = files::profileFileText(file.content).text;
    const QString section = QStringLiteral("NetworkKey");
    const QString prefix = files::profileString(text, section, QStringLiteral("Prefix"), QString()).trimmed();
    // The value is trimmed first, so blanks around it don't count towards the 28. With both
    // entries malformed the lookup reports BadPrefix, as the suffix hasn't been looked at yet.
    if (!isHex(prefix, 28)) {
        result.status = NetworkKeyLookup::Status::BadPrefix;
        return result;
    }
    const QString suffix = files::profileString(text, section, channel, QString()).trimmed();
    if (!isHex(suffix, 4)) {
        result.status = NetworkKeyLookup::Status::BadChannelKey;
        return result;
    }
    result.status = NetworkKeyLookup::Status::Ok;
    // 28 + 4 digits give 32; a suffix 0a1f ends the key as 0A1F.
    result.key = (prefix + suffix).toUpper();
    return result;
}

QString networkKeyRefusal(const NetworkKeyLookup& lookup, const QString& keyFilePath, const QString& channel,
                          const std::function<QString(const char* key)>& text)
{
    const QString shown = QDir::toNativeSeparators(keyFilePath);
    switch (lookup.status) {
    case NetworkKeyLookup::Status::Ok: return {};
    case NetworkKeyLookup::Status::FileMissing: return text("IDS_201").arg(shown);
    case NetworkKeyLookup::Status::FileDenied: return text("IDS_233").arg(shown);
    case NetworkKeyLookup::Status::FileNotRegular: return text("IDS_234").arg(shown);
    case NetworkKeyLookup::Status::FileTooLarge:
        // Both values go in with one arg call, so a "%2" in the path isn't taken for the size's
        // place.
        return text("IDS_235").arg(shown, QString::number(kMaxNetworkKeyFileSize));
    case NetworkKeyLookup::Status::FileUnreadable:
        return text("IDS_236").arg(shown, files::shownExcerpt(lookup.reason));
    case NetworkKeyLookup::Status::BadPrefix: return text("IDS_202").arg(shown);
    case NetworkKeyLookup::Status::BadChannelKey: return text("IDS_203").arg(shown, channel);
    }
    return {};
}

} // namespace vandrel::link
