// Fuzzes the network key file: whatever it holds, every channel's lookup
// gives either a key of 32 upper-case hexadecimal digits or an error, and
// never the error of a missing file for a file that is there. The size limit:
// the same content padded with a blank line to exactly the limit gives the
// same lookup, one byte more is refused as too large (for every sixteenth
// length of input).
//
// Input: the content of the key file.

#include "fuzz_support.h"

#include "link/modem_parameters.h"
#include "link/network_key.h"

using namespace vandrel;
using Status = link::NetworkKeyLookup::Status;

namespace {

bool isUpperHexKey(const QString& key)
{
    if (key.size() != 32)
        return false;
    for (QChar c : key) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray content = fuzz::bytesOf(data, size);
    const QString name = QString::fromLatin1(link::kNetworkKeyFileName);
    const QString path = fuzz::scratchFile(content, name);
    QList<link::NetworkKeyLookup> lookups;
    for (const QString& channel : link::offeredTexts(link::Parameter::Channel)) {
        const link::NetworkKeyLookup found = link::networkKeyForChannel(path, channel);
        FUZZ_CHECK(found.status != Status::FileMissing);
        FUZZ_CHECK(content.size() <= link::kMaxNetworkKeyFileSize || found.status == Status::FileTooLarge);
        if (found.status == Status::Ok)
            FUZZ_CHECK(isUpperHexKey(found.key));
        else
            FUZZ_CHECK(found.key.isEmpty());
        lookups.append(found);
    }
    // The limit is checked on every sixteenth length only: a lookup in a file
    // of 64 KiB is slow under coverage and sanitizers, and the search needs
    // its pace for the content.
    if (content.isEmpty() || content.size() % 16 != 0 || content.size() + 2 > link::kMaxNetworkKeyFileSize)
        return 0;

    // A line of blanks is no entry: padded with one up to the limit, the file
    // reads as before; a byte beyond the limit and it is not read at all.
    // One channel stands for all: they read the same file.
    const qsizetype probe = qsizetype(data[0] % lookups.size());
    const QString channel = link::offeredTexts(link::Parameter::Channel).at(probe);
    QByteArray padded = content + "\r\n";
    padded.append(link::kMaxNetworkKeyFileSize - padded.size(), ' ');
    fuzz::scratchFile(padded, name);
    const link::NetworkKeyLookup atLimit = link::networkKeyForChannel(path, channel);
    FUZZ_CHECK(atLimit.status == lookups[probe].status && atLimit.key == lookups[probe].key);
    fuzz::scratchFile(padded + ' ', name);
    const link::NetworkKeyLookup beyond = link::networkKeyForChannel(path, channel);
    FUZZ_CHECK(beyond.status == Status::FileTooLarge && beyond.key.isEmpty());
    return 0;
}
