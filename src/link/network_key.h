#pragma once
// The per-channel network key, read from the installation's key file when a
// write needs it and never kept, traced or shown.

#include <QString>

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

} // namespace vandrel::link
