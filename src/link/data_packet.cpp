#include "link/data_packet.h"

#include <QElapsedTimer>

#include <utility>

namespace vandrel::link {

DataPacket::DataPacket(SerialPort& port)
{
    clockMs = [] {
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    };
    port.onData = [this](const QByteArray& bytes) { receive(bytes); };
    port.onInputFlushed = [this] { framer_.reset(); };
}

void DataPacket::receive(const QByteArray& bytes)
{
    // A handler may open a message box whose event loop delivers more bytes;
    // those wait until the line in hand is done, so lines stay in order and
    // no two handlers run at once.
    backlog_.append(bytes);
    if (delivering_)
        return;
    delivering_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{delivering_};
    while (!backlog_.isEmpty()) {
        const QByteArray chunk = std::exchange(backlog_, QByteArray());
        for (const FramedLine& line : framer_.feed(chunk, clockMs()))
            if (OnStringPacket)
                OnStringPacket(line.bytes, line.cut);
    }
}

} // namespace vandrel::link
