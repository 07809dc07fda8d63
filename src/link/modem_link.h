#pragma once
// The dialogue with the modem: port discovery, the handshake and its baud
// detection, the read of the parameters, editing them and writing them back,
// the two presets, and the reply handler that paces all of it.

#include "link/handshake_timer.h"
#include "link/line_framer.h"
#include "link/link_state.h"
#include "link/link_view.h"
#include "link/radio_group_model.h"
#include "link/serial_port.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace vandrel::link {

// The four radio groups of the window, as the link sees them.
struct LinkGroups {
    RadioGroupModel& COMPorts;
    RadioGroupModel& BaudRates;
    RadioGroupModel& PowerLevels;
    RadioGroupModel& Channels;
};

class ModemLink {
public:
    ModemLink(SerialPort& port, HandshakeTimer& timer, LinkView& view, LinkGroups groups);

    LinkState& state() { return s_; }
    const LinkState& state() const { return s_; }

    // Where the port map and the network key file live (DataFolder).
    void setDataFolder(const QString& folder) { dataFolder_ = folder; }
    QString dataFolder() const { return dataFolder_; }

    // The availability test of a device; the platform's by default.
    std::function<bool(const QString& devicePath)> portAvailable;
    // A clock for the framer's stale-line rule, in milliseconds.
    std::function<qint64()> clockMs;
    // Where an error that escapes an event of the link goes (the
    // application's error report). Without it the error propagates.
    std::function<void(const char* event)> reportError;

    // Start-up: the link state's start values.
    void start() { s_.reset(); }
    // Start-up: lists the ports that can be opened now, into PortList and COMPorts.
    void GetPorts();
    // Close: the port is closed if open; nothing more is sent.
    void closePort();

    // Events.
    void COMPortsClick();
    void TestingTimerTimer();
    void SpTBXReadClick() { ReadParameters(); }
    void SpTBXSaveClick() { WriteSelectedParameters(); }
    void SpTBXKelvaraClick();
    void SpTBXFactoryClick();
    void BaudRatesClick();
    void PowerLevelsClick();
    void ChannelsClick();
    // Bytes from the port: framed into lines, each handed to the reply handler.
    void receiveBytes(const QByteArray& bytes);
    // One complete line, its closing CR included.
    void ApdDataPacket1StringPacket(const QByteArray& data);
    // The first failure of the open port.
    void portFailed(const QString& reason);

    // Sequences and their steps.
    void ReTest();
    void ReadParameters();
    void ReadParams();
    void ShowBaud();
    void ShowChannel();
    void ShowPower();
    void EndReading();
    void SetMenu();
    void WriteSelectedParameters();
    void WriteParams();
    void EndWriting();

    // The channel texts in channel order, as the Channels group lists them.
    static const QStringList& channelNames();

private:
    // What a queued write took over, so that a write that does not complete
    // leaves the current values and the pending changes as they were.
    struct WriteUndo {
        int PowerLevel, NewPowerLevel, NewBaudCode, NewChannelIndex;
        QString Channel, NewChannel;
    };
    // Settings that the modem accepted ("OK") and holds in its working memory
    // but has not stored: the power level, and the channel with its key and
    // encryption switch. A new baud code needs no such care: the modem takes
    // it up when it leaves command mode, and only a new handshake finds it.
    struct Unstored {
        bool power = false;
        bool channel = false;
        Unstored operator|(const Unstored& o) const { return {power || o.power, channel || o.channel}; }
    };

    void send(const QString& command);
    void trace(const char* key);
    void sendNextReadCommand();
    void startWrite(const QStringList& commands, const char* traceKey);
    void startPreset(int baudCode, const QStringList& commands, const char* traceKey);
    void writeRefused();
    void abandonSequences();
    void rememberBeforeWrite();
    void restoreBeforeWrite();
    void noteAccepted(const QString& command);
    static void appendChannel(QStringList& commands, const QString& channel, const QString& key);
    // BaudCode with the BaudRate and BaudText that go with it.
    void setRate(int baudCode);
    // Flushes, then "+++" and one tick to wait for its "OK".
    void probe();
    void failedToOpen(int n, const std::exception& error);
    void guarded(const char* event, const std::function<void()>& body);

    SerialPort& port_;
    HandshakeTimer& timer_;
    LinkView& view_;
    LinkGroups g_;
    LinkState s_;
    LineFramer framer_;
    QString dataFolder_;
    QString lastSent_;
    std::optional<WriteUndo> undo_;
    Unstored accepted_;  // by the running write
    Unstored unstored_;  // left by writes that did not end; the next write sets them back
    // The baud code the running write sends. NewBaudCode cannot serve: a
    // click on the baud group while the write runs changes it.
    int writeBaudCode_ = -1;
    QByteArray backlog_;
    bool delivering_ = false;
};

} // namespace vandrel::link
