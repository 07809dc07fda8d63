// Finding and changing one key in the text of a Windows profile (INI) file, line by line, as the system's profile
// functions do, in the file's UTF-8 or UTF-16 form.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vandrel::files {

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
// The text is UTF-8; profileFileText gives it for a file stored as UTF-16.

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

// How a profile file stores its text. As with the Windows profile functions,
// a file is UTF-16 only when it begins with a UTF-16 byte-order mark (FF FE,
// as Notepad's "Unicode" saves it, or FE FF); anything else, a UTF-16 file
// without the mark included, is read as UTF-8.
enum class ProfileEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian };

// A profile file's content as the functions above take it, with what it
// takes to store it again in the file's own form.
struct ProfileFileText {
    ProfileEncoding encoding = ProfileEncoding::Utf8;
    // UTF-8 (as it stands for a UTF-8 file). From a UTF-16 file, without its
    // mark: a surrogate without its partner becomes the three bytes that
    // UTF-8 would give its code (as WTF-8 does), so that it is kept.
    QByteArray text;
    // The last byte of a UTF-16 file of an odd size, which is no character.
    QByteArray tail;
};

// The file's text; never fails, whatever the bytes.
ProfileFileText profileFileText(const QByteArray& content);

// The file's bytes for `file`, in its form: the mark, the text (changed or
// not) and the tail. For text from profileFileText, changed only by
// withProfileValue, every byte that the change did not touch comes back as
// it was read.
QByteArray profileFileContent(const ProfileFileText& file);

} // namespace vandrel::files
