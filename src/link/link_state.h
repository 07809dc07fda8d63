#pragma once
// The state shared by the handshake, the read and the write: one set for the
// whole program, touched only on the user-interface thread.

#include <QString>
#include <QStringList>

namespace vandrel::link {

struct LinkState {
    int BaudCode = 0;           // 3 = 9600, 4 = 19200, as last found or set
    int BaudRate = 0;           // line speed the port is opened at
    QString BaudText;           // BaudRate as decimal text
    int NewBaudCode = -1;       // baud code chosen, not yet written; -1 = none
    int PowerLevel = -1;        // 0..4 as last read or written; -1 = not read
    int NewPowerLevel = -1;     // chosen, not yet written; -1 = none
    QString Channel;            // "C".."17" as last read or written; empty = not read
    QString NewChannel;         // chosen, not yet written; empty = none
    int NewChannelIndex = 0;    // position of NewChannel in the channel list
    QString Reply;              // last reply line without trailing controls/spaces

    bool Reading = false;       // a read sequence is running
    bool AwaitingOK = false;    // "+++" sent by the handshake, waiting for "OK"
    bool Connected = false;     // a modem answered the handshake on this port
    bool Writing = false;       // a write sequence is running
    bool BaudChanged = false;   // the running write changes the modem's baud rate
    bool ReadAfterExit = false; // "ATCN\r" sent by the handshake; next tick reads

    QStringList CommandQueue;   // commands still to send, head first, as on the wire
    QStringList StepQueue;      // read steps still to run, head first
    QStringList PortList;       // decimal numbers of the ports found available

    // The start values that start-up gives the link.
    void reset()
    {
        *this = LinkState{};
        BaudCode = 4;
        BaudRate = 19200;
        BaudText = QStringLiteral("19200");
    }
};

} // namespace vandrel::link
