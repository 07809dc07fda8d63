// Fuzzes the reply framing and the modem engine: whatever the modem sends,
// cut anywhere and mixed with timer ticks, the user's operations, stale
// lines and a vanishing port, against an engine that is finding, reading or
// writing.
//
// Input: the first byte picks the state the engine is brought into; every
// further byte comes from the modem, except for these:
//   FF  the timer fires (when it runs)
//   FE  the next byte comes from the modem as it is (F9..FF included)
//   FD  the next byte is an operation of the user: low 3 bits which one
//       (find on a port, read, write, preset, set to 19200, reset, stop),
//       the rest what it takes (the port, the changes, the preset)
//   FC  four minutes pass, so an unfinished line goes stale
//   FB  the device vanishes (the port reports an error)
//   FA  what came so far arrives as one chunk
//   F9  the next byte arrives 1500 times over, a flood without end of line
// Bytes arrive in chunks: each special byte delivers what came before it.

#include "fuzz_support.h"

#include "support/fake_port.h"

#include "link/data_packet.h"
#include "link/line_framer.h"
#include "link/modem_engine.h"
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
        for (const QString& channel : link::offeredTexts(link::Parameter::Channel))
            text += channel.toLatin1() + '=' + QByteArray::number(0xA000 + n++, 16) + "\r\n";
        fuzz::scratchFile(text, QString::fromLatin1(link::kNetworkKeyFileName));
        return fuzz::scratchFolder();
    }();
    return folder;
}

struct Rig {
    test::FakePort port;
    test::ManualTimer timer;
    link::DataPacket packet{port};
    link::ModemEngine engine{port, timer,
                             link::LinkSystem{[](const QString&) { return true; }, [](const QString&) { return true; },
                                              [this] { return timer.now; }}};
    // A twin of the engine's framer, fed the same bytes at the same moments,
    // so that its bounds can be watched from outside.
    link::LineFramer framer;
    QByteArray chunk;
    QStringList trace, messages;
    link::Activity activity;

    Rig()
    {
        engine.setDataFolder(keyFolder() + u'/');
        packet.clockMs = [this] { return timer.now; };
        packet.OnStringPacket = [this](const QByteArray& line, bool cut) { engine.onLine(line, cut); };
        port.onError = [this](const QString& reason) { engine.portLost(reason); };
        port.onInputFlushed = [this, inner = port.onInputFlushed] {
            inner();
            framer.reset();
        };
        timer.OnTimer = [this] { engine.onTick(); };
        engine.onTrace = [this](const link::TraceLine& line) { trace.append(line.text); };
        engine.onActivity = [this](const link::Activity& a) { activity = a; };
        engine.onOutcome = [this](const link::Outcome& o) {
            if (const auto* f = std::get_if<link::Failed>(&o))
                messages += {f->command, f->detail};
        };
    }

    void receive(const QByteArray& bytes)
    {
        // A closed port hears nothing.
        if (bytes.isEmpty() || !port.isOpen())
            return;
        for (const link::FramedLine& line : framer.feed(bytes, timer.now)) {
            FUZZ_CHECK(!line.bytes.isEmpty());
            FUZZ_CHECK(line.cut ? line.bytes.size() == link::LineFramer::kMaxLine : line.bytes.endsWith('\r'));
            FUZZ_CHECK(!line.bytes.chopped(1).contains('\r'));
        }
        FUZZ_CHECK(framer.pendingSize() < link::LineFramer::kMaxLine);
        port.receive(bytes);
        timer.now += 1;
    }
    void reply(const char* line) { receive(QByteArray(line) + '\r'); }
    void flushChunk() { receive(std::exchange(chunk, QByteArray())); }

    void tick()
    {
        if (timer.enabled()) {
            timer.now = std::max(timer.now, timer.dueAt());
            timer.fire();
        }
    }

    void operate(unsigned char code)
    {
        const int arg = code >> 3;
        switch (code & 7) {
        case 0: engine.find(arg % 2 ? 7 : 3, arg & 2); break;
        case 1: engine.read(); break;
        case 2: {
            link::ModemValues changes;
            if (arg & 1)
                changes.set(link::Parameter::Power, arg % 5);
            if (arg & 2)
                changes.set(link::Parameter::Channel, 0x0C + arg % 12);
            if (arg & 4)
                changes.set(link::Parameter::Baud, arg & 8 ? 3 : 4);
            engine.write(changes);
            break;
        }
        case 3: engine.applyPreset(arg % 2 ? link::Operation::KelvaraPreset : link::Operation::FactoryPreset); break;
        case 4: engine.setKelvaraRate(); break;
        case 5: engine.resetToStored(); break;
        case 6: engine.finishAndStop([] {}); break;
        default: engine.stop(); break;
        }
    }

    // The find and first read of a modem at 19200 with channel C and 18 dBm,
    // answered at the moments it waits for.
    void findAndRead()
    {
        engine.find(3);
        reply("OK");
        tick(); // the hold after "+++": the "OK" was the last line
        reply("OK");
        engine.read();
        tick(); // the silence before the read's "+++"
        reply("OK");
        tick(); // its hold
        for (const char* line : {"4", "C", "4", "OK"})
            reply(line);
    }

    void setUp(unsigned char scenario)
    {
        switch (scenario % 6) {
        case 0: engine.find(3); break; // the search has sent "+++"
        case 1:                        // the read has sent "+++"
            findAndRead();
            engine.read();
            tick();
            break;
        case 2: { // a write of channel, power and baud, with the key, has sent "+++"
            findAndRead();
            link::ModemValues changes;
            changes.set(link::Parameter::Channel, 0x11);
            changes.set(link::Parameter::Power, 1);
            changes.set(link::Parameter::Baud, 3);
            engine.write(changes);
            tick();
            break;
        }
        case 3: // the Kelvara preset has sent "+++"
            findAndRead();
            engine.applyPreset(link::Operation::KelvaraPreset);
            tick();
            break;
        case 4: // the factory reset has sent "+++"
            findAndRead();
            engine.applyPreset(link::Operation::FactoryPreset);
            tick();
            break;
        case 5: // idle after a read
            findAndRead();
            break;
        }
    }

    void checkState() const
    {
        // Never stuck: whatever runs has its tick coming, and the activity
        // reported is the engine's.
        FUZZ_CHECK(!engine.busy() || timer.enabled());
        FUZZ_CHECK(activity.busy == engine.busy());
        FUZZ_CHECK(int(engine.rate()) >= 0 && int(engine.rate()) <= 7);
        FUZZ_CHECK(!engine.connected() || port.isOpen());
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
                rig.operate(static_cast<unsigned char>(input[i]));
            break;
        case kLater: rig.timer.now += 2 * link::LineFramer::kStaleMs; break;
        case kPortLost: rig.port.onError(QStringLiteral("The device is gone.")); break;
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
    for (const QString& line : rig.trace)
        FUZZ_CHECK(!line.contains(QLatin1String(kKeyPrefix), Qt::CaseInsensitive));
    for (const QString& message : rig.messages)
        FUZZ_CHECK(!message.contains(QLatin1String(kKeyPrefix), Qt::CaseInsensitive));

    // To see what a seed or a found input does: VANDREL_FUZZ_TRACE=1.
    if (qEnvironmentVariableIsSet("VANDREL_FUZZ_TRACE")) {
        for (const QString& line : rig.trace)
            std::fprintf(stderr, "trace: %s\n", qPrintable(QString(line).replace(u'\r', QStringLiteral("<CR>"))));
        for (const QByteArray& sent : rig.port.sent)
            std::fprintf(stderr, "sent: %s\n", QByteArray(sent).replace('\r', "<CR>").constData());
        for (const QString& message : rig.messages)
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
