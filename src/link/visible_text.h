// One line of the dialogue as the user sees it: what a device sent, made
// visible without changing what it says (in the window's trace and on a
// terminal, where a device's escape sequence would act on the screen).
#pragma once

#include <QString>

namespace vandrel::link {

// `line` as the trace shows it. Characters that would show as nothing or as a
// box, or would act on the text around them, become visible escapes:
// - control characters as their ASCII names in angle brackets, "<NUL>",
//   "<ESC>", "<BEL>", "<CR>", "<LF>", "<DEL>", ...;
// - the C1 controls, format characters (the right-to-left override and the
//   other bidirectional marks, zero-width characters, the byte-order mark),
//   the line and paragraph separators and unpaired surrogates as "<U+202E>".
// Two are not escaped: one CR at the very end, the end of a command or
// reply, is left out, and a CR LF pair stays a line break.
// Every other character stays as it is, letters of every script included,
// so the line reads as sent. (A device that sends the text "<ESC>" itself
// reads the same as the escape; nothing of a modem's dialogue looks like that.)
QString visibleText(const QString& line);

// What a device sent, as text without losing a byte: UTF-8 where it is valid
// (the modem's answers are ASCII), and each byte that is not as a character
// of its own that visibleText shows as "<xFF>".
QString deviceText(const QByteArray& bytes);

} // namespace vandrel::link
