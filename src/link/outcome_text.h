#pragma once
// What the user reads of the engine's outcomes and trace lines, in the words
// of the translation table: the window's boxes and the command line's
// messages say the same thing in the same words.

#include "link/modem_outcome.h"

#include <QString>

#include <functional>

namespace vandrel::link {

// The text of a message key in the user's language.
using TextOf = std::function<QString(const char* key)>;

// What went wrong and what the modem may hold now; empty for NotConnected,
// which is no news to the user. `rate`: the rate the modem runs at (a failed
// change to the Kelvara rate names it).
QString failureText(const Failed& failed, BaudCode rate, const TextOf& text);

// One line of the dialogue as the trace shows it.
QString traceText(const TraceLine& line, const TextOf& text);

} // namespace vandrel::link
