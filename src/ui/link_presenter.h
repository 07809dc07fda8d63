#pragma once
// The window's view of the modem engine: what the user sees of the dialogue
// (the groups, the toolbar, the trace, the cursor, the messages, the search
// in the title) is decided here from the engine's outcomes, and the user's
// choices become the engine's operations.
//
// What Save writes is the difference between what the groups show and what
// the window knows of the modem on the chosen port: a pick the user made is a
// change for as long as it is shown; a read shows the modem's values and so
// replaces any pick of the same group; a port click forgets what was known of
// the previous modem. No other state of "pending changes" exists.

#include "link/modem_engine.h"
#include "ui/message_boxes.h"
#include "ui/radio_group_model.h"

#include <QPoint>
#include <QString>

#include <functional>

namespace vandrel::ui {

class LinkPresenter {
public:
    // The window's parts the presenter works through.
    struct Parts {
        RadioGroupModel& COMPorts;
        RadioGroupModel& BaudRates;
        RadioGroupModel& PowerLevels;
        RadioGroupModel& Channels;
        // "Read", "Save" and "Defaults.." enabled or not.
        std::function<void(bool read, bool save, bool defaults)> setMenu;
        std::function<void(const QString& line)> appendTrace;
        std::function<void(bool busy)> setBusyCursor;
        // What the dialogue waits for, after the window's title; empty: nothing.
        std::function<void(const QString& status)> showStatus;
        // The text of a key in the active language.
        std::function<QString(const char* key)> text;
        // Where the mouse pointer is, for the box that appears beside it.
        std::function<QPoint()> pointer;
        MessageBoxes& messages;
    };

    LinkPresenter(Parts parts, link::ModemEngine& engine);

    // ---- the window's events ----
    void portChosen();
    // A group's selection moved (by the user or by a read): the toolbar follows.
    void groupChosen();
    void readChosen();
    void saveChosen();
    void kelvaraChosen();
    void factoryChosen();
    // Start-up: the ports that can be opened now, none chosen.
    void listPorts();
    // Devices came or went: the list follows, the choice stays on its port,
    // and a port whose device went is lost (one message).
    void refreshPorts();
    // The open port failed.
    void portFailed(const QString& reason);
    // The window closes: nothing is shown or started any more; a running
    // write ends first (see ModemEngine::finishAndStop).
    void close(std::function<void()> done);

    // What Save would write now.
    link::ModemValues changes() const;
    // What the window knows of the modem on the chosen port.
    const link::ModemValues& known() const { return known_; }

private:
    void onOutcome(const link::Outcome& outcome);
    void found(const link::Found& found);
    void valuesRead(const link::ValuesRead& read);
    void stored(const link::Stored& stored);
    void failed(const link::Failed& failed);
    void onTrace(const link::TraceLine& line);
    void onActivity(const link::Activity& activity);
    void refreshMenu();
    void show(link::Parameter p, std::optional<int> value);
    RadioGroupModel& group(link::Parameter p);
    const RadioGroupModel& group(link::Parameter p) const;
    QString text(const char* key) const { return parts_.text(key); }
    bool stillChosen(int comNumber) const;

    Parts parts_;
    link::ModemEngine& engine_;
    link::ModemValues known_;
    bool closing_ = false;
};

} // namespace vandrel::ui
