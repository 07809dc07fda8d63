// Fuzzes the reply framing and the reply handler: whatever the modem sends,
// cut anywhere and mixed with timer ticks, clicks, stale lines and a
// vanishing port, against a link that is handshaking, reading or writing.
//
// Input: the first byte picks the state the link is brought into; every
// further byte comes from the modem, except for these:
//   FF  the handshake timer fires (when it runs)
//   FE  the next byte comes from the modem as it is (F9..FF included)
//   FD  the next byte is a click of the user: low 3 bits which control,
//       the rest which item (ports, baud, power, channel, Read, Save,
//       Defaults, or the port is clicked again after it vanished)
//   FC  four minutes pass, so an unfinished line goes stale
//   FB  the device vanishes (the port reports an error)
//   FA  what came so far arrives as one chunk
//   F9  the next byte arrives 1500 times over, a flood without end of line
// Bytes arrive in chunks: each special byte delivers what came before it.

#include "fuzz_support.h"

#include "link/fake_link.h"
#include "link/line_framer.h"
#include "link/modem_link.h"
#include "link/network_key.h"

#include <QDir>

#include <exception>

using namespace vandrel;

namespace {

constexpr unsigned char kTick = 0xFF;
constexpr unsigned char kEscape = 0xFE;
constexpr unsigned char kClick = 0xFD;
constexpr unsigned char kLater = 0xFC;
constexpr unsigned char kPortLost = 0xFB;
constexpr unsigned char kSplit = 0xFA;
constexpr unsigned char kFlood = 0xF9;
constexpr qsizetype kFloodBytes = 1500;

// The secret part of every channel's key; no line of the trace may hold it.
constexpr char kKeyPrefix[] = "0F1E2D3C4B5A69788796A5B4C3D2";

QString keyFolder()
{
    static const QString folder = [] {
        QByteArray text = "[NetworkKey]\r\nPrefix=" + QByteArray(kKeyPrefix) + "\r\n";
        int n = 0;
        for (const QString& channel : link::ModemLink::channelNames())
            text += channel.toLatin1() + '=' + QByteArray::number(0xA000 + n++, 16) + "\r\n";
        fuzz::scratchFile(text, QString::fromLatin1(link::kNetworkKeyFileName));
        return fuzz::scratchFolder();
    }();
    return folder;
}

struct Rig {
    test::LinkFixture f{{"3", "7"}};
    link::ModemLink& link = f.link;
    test::ManualTimer& timer = f.timer;
    test::RecordingView& view = f.view;
    // A twin of the link's framer, fed the same bytes at the same moments,
    // so that its bounds can be watched from outside.
    link::LineFramer framer;
    QByteArray chunk;

    Rig()
    {
        link.setDataFolder(keyFolder());
        f.port.onInputFlushed = [this, inner = f.port.onInputFlushed] {
            inner();
            framer.reset();
        };
    }

    void receive(const QByteArray& bytes)
    {
        // A closed port hears nothing.
        if (bytes.isEmpty() || !f.port.isOpen())
            return;
        for (const QByteArray& line : framer.feed(bytes, timer.now)) {
            FUZZ_CHECK(!line.isEmpty());
            FUZZ_CHECK(line.endsWith('\r') || line.size() == link::LineFramer::kMaxLine);
            FUZZ_CHECK(!line.chopped(1).contains('\r'));
        }
        FUZZ_CHECK(framer.pendingSize() < link::LineFramer::kMaxLine);
        f.port.receive(bytes);
        timer.pass(1);
    }
    void reply(const char* line) { receive(QByteArray(line) + '\r'); }
    void flushChunk() { receive(std::exchange(chunk, QByteArray())); }

    void tick()
    {
        if (timer.enabled())
            timer.tick();
    }

    void click(unsigned char code)
    {
        const int item = code >> 3;
        switch (code & 7) {
        case 0: f.comPorts.clickItem(item % f.comPorts.count()); break;
        case 1: f.baudRates.clickItem(item % f.baudRates.count()); break;
        case 2: f.powerLevels.clickItem(item % f.powerLevels.count()); break;
        case 3: f.channels.clickItem(item % f.channels.count()); break;
        // The toolbar's items only while the window enables them.
        case 4:
            if (view.read)
                link.read();
            break;
        case 5:
            if (view.save)
                link.save();
            break;
        case 6:
            if (view.defaults)
                item % 2 ? link.applyKelvaraPreset() : link.applyFactoryPreset();
            break;
        // The port that vanished is back and the user picks it once more.
        case 7:
            f.comPorts.setItemIndex(-1);
            f.comPorts.clickItem(item % f.comPorts.count());
            break;
        }
    }

    // The first read of a modem at 19200 with channel C and 18 dBm.
    void handshakeAndRead()
    {
        f.comPorts.clickItem(0);
        reply("OK");
        tick(); // ATCN
        reply("OK");
        tick(); // the read's "+++" after the guard time
        for (const char* line : {"OK", "4", "C", "4", "OK"})
            reply(line);
    }

    void setUp(unsigned char scenario)
    {
        switch (scenario % 6) {
        case 0: // the handshake has sent "+++"
            f.comPorts.clickItem(0);
            break;
        case 1: // the read has sent "+++"
            f.comPorts.clickItem(0);
            reply("OK");
            tick();
            reply("OK");
            tick();
            break;
        case 2: // a write of channel, power and baud, with the key, has sent "+++"
            handshakeAndRead();
            f.channels.clickItem(5);
            f.powerLevels.clickItem(1);
            f.baudRates.clickItem(0);
            link.save();
            tick();
            break;
        case 3: // the Kelvara preset has sent "+++"
            handshakeAndRead();
            link.applyKelvaraPreset();
            tick();
            break;
        case 4: // the factory reset has sent "+++"
            handshakeAndRead();
            link.applyFactoryPreset();
            tick();
            break;
        case 5: // idle after a read
            handshakeAndRead();
            break;
        }
    }

    void checkState() const
    {
        const link::LinkState& s = link.state();
        FUZZ_CHECK(int(s.baudCode) >= 0 && int(s.baudCode) <= 7);
        FUZZ_CHECK(!s.newPowerLevel || (*s.newPowerLevel >= 0 && *s.newPowerLevel <= 4));
        FUZZ_CHECK(!s.powerLevel || (*s.powerLevel >= 0 && *s.powerLevel <= 4));
        FUZZ_CHECK(!s.newChannel || (*s.newChannel >= 0 && *s.newChannel < 12));
        // Never stuck: whatever runs has its tick coming, and the hourglass
        // shows exactly while something runs.
        FUZZ_CHECK(link.busy() == timer.enabled());
        FUZZ_CHECK(view.busy == link.busy());
        // The toolbar's commands only for an idle link with a modem.
        FUZZ_CHECK(!view.read || (!link.busy() && s.connected && f.port.isOpen()));
        FUZZ_CHECK(!view.save || view.read);
    }
};

void run(const QByteArray& input)
{
    Rig rig;
    rig.setUp(static_cast<unsigned char>(input[0]));
    rig.checkState();
    for (qsizetype i = 1; i < input.size(); ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte < kFlood) {
            rig.chunk.append(char(byte));
            continue;
        }
        if (byte == kEscape) {
            if (++i < input.size())
                rig.chunk.append(input[i]);
            continue;
        }
        rig.flushChunk();
        rig.checkState();
        switch (byte) {
        case kTick: rig.tick(); break;
        case kClick:
            if (++i < input.size())
                rig.click(static_cast<unsigned char>(input[i]));
            break;
        case kLater: rig.timer.pass(int(2 * link::LineFramer::kStaleMs)); break;
        case kPortLost: rig.f.port.onError(QStringLiteral("The device is gone.")); break;
        case kFlood:
            if (++i < input.size())
                rig.receive(QByteArray(kFloodBytes, input[i]));
            break;
        case kSplit: // the chunk went out above
        default: break;
        }
        rig.checkState();
    }
    rig.flushChunk();
    rig.checkState();

    // The key reaches the port only, never the trace, whatever the device
    // sends back.
    for (const QString& line : rig.view.trace)
        FUZZ_CHECK(!line.contains(QLatin1String(kKeyPrefix), Qt::CaseInsensitive));
    for (const QString& message : rig.view.errors + rig.view.infos)
        FUZZ_CHECK(!message.contains(QLatin1String(kKeyPrefix), Qt::CaseInsensitive));

    // To see what a seed or a found input does: VANDREL_FUZZ_TRACE=1.
    if (qEnvironmentVariableIsSet("VANDREL_FUZZ_TRACE")) {
        for (const QString& line : rig.view.trace)
            std::fprintf(stderr, "trace: %s\n", qPrintable(QString(line).replace(u'\r', QStringLiteral("<CR>"))));
        for (const QByteArray& sent : rig.f.port.sent)
            std::fprintf(stderr, "sent: %s\n", QByteArray(sent).replace('\r', "<CR>").constData());
        for (const QString& message : rig.view.errors + rig.view.infos)
            std::fprintf(stderr, "message: %s\n", qPrintable(message));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    try {
        run(fuzz::bytesOf(data, size));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exception escaped: %s\n", e.what());
        std::abort();
    }
    return 0;
}
