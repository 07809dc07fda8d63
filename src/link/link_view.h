#pragma once
// What the modem dialogue needs of the window: the trace, the cursor, the
// toolbar's three items, the messages, a question, the search's status and
// the texts by key.

#include <QString>

namespace vandrel::link {

class LinkView {
public:
    virtual ~LinkView() = default;

    // The text of a key such as "IDS_86" in the active language.
    virtual QString text(const char* key) const = 0;
    // Appends one line to the trace.
    virtual void appendTrace(const QString& line) = 0;
    // The hourglass from a port click until the read ends or the handshake fails.
    virtual void setBusyCursor(bool busy) = 0;
    // "Read", "Save" and "Defaults.." enabled or not.
    virtual void setMenu(bool read, bool save, bool defaults) = 0;
    // A modal error box, centred on the screen.
    virtual void showError(const QString& message) = 0;
    // A modal information box whose top-left corner lies 20 pixels right of
    // the mouse pointer; returns when the user has closed it.
    virtual void showInfoAtPointer(const QString& message) = 0;
    // A modal question with "Yes" and "No"; true for "Yes". Where nobody
    // can be asked, the answer is no: the modem is left as it is.
    virtual bool askYesNo(const QString& message)
    {
        (void)message;
        return false;
    }
    // Shows that the handshake searches the modem's rates (`status` names
    // the rate tried); an empty status ends the showing.
    virtual void showSearch(const QString& status) { (void)status; }
};

} // namespace vandrel::link
