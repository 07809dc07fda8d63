// Finding and changing one key in the text of a Windows profile (INI) file, line by line, as the system's profile functions do.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vandrel::app {

// How a line is read (the same rules as the Windows profile functions):
// - lines end at CR LF, LF or CR; blanks (space, tab, VT, FF) around a line are
//   ignored and a line of blanks only is skipped; a UTF-8 byte-order mark at the
//   start of the text is skipped;
// - "[name]" starts a section: its name lies between the '[' and the last ']';
// - any other line is a key: its name is the text before the first '=', its
//   value the text after it, both without surrounding blanks. A line without
//   '=' is a key without a value, which reads as absent. A comment line such as
//   ";x=1" is therefore the key ";x" and never matches a real key name;
// - section and key names are compared without regard to letter case, the
//   names asked for without their surrounding blanks; only the first section of
//   a name counts, and in it the first key of a name.
// The text is UTF-8.

// The value text of `key` in `section`, quotes and all; nullopt when the
// section or key is absent or the key has no value.
std::optional<QString> profileValue(const QByteArray& text, const QString& section, const QString& key);

// `text` with `key` in `section` set to `value`; nullopt when the key already
// holds exactly that value. Only the key's own line changes: an existing line
// keeps everything up to its value and its line break; a new key is added after
// the last line of the section and a new section at the end of the text, both
// with CR LF line ends (a last line without line break first gets one).
// The caller makes sure that names and value fit on one line (see
// checkProfileEntry).
std::optional<QByteArray> withProfileValue(const QByteArray& text, const QString& section, const QString& key,
                                           const QString& value);

// Throws std::invalid_argument when section, key and value cannot be stored so
// that they read back as the same entry: a line break anywhere, an empty
// section or key name, a '=' in the key name, or a key name that would read as
// a section line (with the value: "[x" and "]" give the line "[x=]").
void checkProfileEntry(const QString& section, const QString& key, const QString& value);

} // namespace vandrel::app
