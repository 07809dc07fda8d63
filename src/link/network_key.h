#pragma once
// The per-channel network key, read from the installation's key file when a
// write needs it and never kept, traced or shown.

#include <QString>

#include <functional>

namespace vandrel::link {

// DataFolder + this name; INI text, section [NetworkKey], key Prefix = 28
// hexadecimal digits and one key per channel (C, D, E, F, 10 ... 17) = 4.
// UTF-8, or UTF-16 with its byte-order mark, as the settings file.
inline constexpr const char* kNetworkKeyFileName = "Vandrel.key";
// A key file holds a dozen short lines; a larger file is not read at all.
inline constexpr qint64 kMaxNetworkKeyFileSize = 64 * 1024;

struct NetworkKeyLookup {
    enum class Status {
        Ok,
        FileMissing,    // no file of that name (or a link to nothing there)
        FileDenied,     // the user may not read it
        FileNotRegular, // a folder, device, FIFO or socket (or a link to one)
        FileTooLarge,   // more than kMaxNetworkKeyFileSize bytes
        FileUnreadable, // another error while reading; `reason` says which
        BadPrefix,
        BadChannelKey
    };
    Status status = Status::FileMissing;
    // The 32 upper-case hexadecimal digits, only when status is Ok.
    QString key;
    // The system's words when status is FileUnreadable.
    QString reason;
};

// The key for `channel` (the text of its item, "D", "10", ...): the prefix
// followed by the channel's suffix, in upper case. The file is read once, only
// when it is (or links to) a regular file within its size limit; a FIFO or
// device is never opened.
NetworkKeyLookup networkKeyForChannel(const QString& keyFilePath, const QString& channel);

// The user's message for a lookup that failed, in the active language
// (`text` gives the text of a key), naming the file and the real cause (or
// the malformed entry); never the key's digits. Empty for a lookup that
// succeeded.
QString networkKeyRefusal(const NetworkKeyLookup& lookup, const QString& keyFilePath, const QString& channel,
                          const std::function<QString(const char* key)>& text);

} // namespace vandrel::link
