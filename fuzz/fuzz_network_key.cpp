// Fuzzes the network key file: whatever it holds, every channel's lookup
// gives either a key of 32 upper-case hexadecimal digits or an error, and
// never the error of a missing file for a file that is there.
//
// Input: the content of the key file.

#include "fuzz_support.h"

#include "link/modem_link.h"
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
    const QString path = fuzz::scratchFile(fuzz::bytesOf(data, size), QString::fromLatin1(link::kNetworkKeyFileName));
    for (const QString& channel : link::ModemLink::channelNames()) {
        const link::NetworkKeyLookup found = link::networkKeyForChannel(path, channel);
        FUZZ_CHECK(found.status != Status::FileMissing);
        if (found.status == Status::Ok)
            FUZZ_CHECK(isUpperHexKey(found.key));
        else
            FUZZ_CHECK(found.key.isEmpty());
    }
    return 0;
}
