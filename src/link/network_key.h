#pragma once
// The per-channel network key, read from the installation's key file when a
// write needs it and never kept, traced or shown.

#include <QString>

#include <functional>

namespace vandrel::link {

// DataFolder + this name; INI text, section [NetworkKey], key Prefix = 28
// hexadecimal digits and one key per channel (C, D, E, F, 10 ... 17) = 4.
inline constexpr const char* kNetworkKeyFileName = "Vandrel.key";

struct NetworkKeyLookup {
    enum class Status { Ok, FileMissing, BadPrefix, BadChannelKey };
    Status status = Status::FileMissing;
    // The 32 upper-case hexadecimal digits, only when status is Ok.
    QString key;
};

// The key for `channel` (the text of its item, "D", "10", ...): the prefix
// followed by the channel's suffix, in upper case.
NetworkKeyLookup networkKeyForChannel(const QString& keyFilePath, const QString& channel);

// The user's message for a lookup that failed, in the active language
// (`text` gives the text of a key), naming the file and the entry; never the
// key's digits. Empty for a lookup that succeeded.
QString networkKeyRefusal(const NetworkKeyLookup& lookup, const QString& keyFilePath, const QString& channel,
                          const std::function<QString(const char* key)>& text);

} // namespace vandrel::link
