// The program's settings file: a Windows profile (INI) file, read and written one key at a time.
#pragma once

#include "files/regular_file.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <stdexcept>

namespace vandrel::files {

// A write (or the release) could not put the file on disk. The message is
// "Unable to write to <full path>"; filePath() lets a caller word it anew.
class SettingsWriteError : public std::runtime_error {
public:
    explicit SettingsWriteError(const QString& filePath);
    const QString& filePath() const { return filePath_; }

private:
    QString filePath_;
};

// The file is read afresh on every read and changed on disk by every write,
// as the Windows profile functions do; reads never touch the file. How lines,
// names and values are matched is described in profile_text.h. The text is
// UTF-8, or UTF-16 when the file begins with a UTF-16 byte-order mark (as
// Notepad's "Unicode" saves it); writes keep the file's form.
// Only a regular file (or a link to one) of at most kMaxFileSize bytes (on
// disk, in either form) is read
// or written: anything else reads as an absent file and refuses every write.
class Settings {
public:
    // A settings file holds a few lines; this is far above any real one.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // Only names the file; nothing on disk is touched.
    explicit Settings(QString filePath);

    const QString& filePath() const { return filePath_; }

    // The key's text read as an integer: "0x" or "0X" followed by at least one
    // more character is hexadecimal, anything else decimal with an optional
    // sign. Text that is no number, or a number outside the 32-bit signed
    // range (hexadecimal included: 0x80000000 is out of range, not negative),
    // gives `def`, as does an absent key.
    int readInteger(const QString& section, const QString& key, int def) const;

    // The key's text without surrounding blanks and, when it is enclosed in a
    // matching pair of single or double quotes, without them. `def` (without
    // its trailing spaces) only when the file, the section or the key is
    // absent or the key's line has no '='; an empty value reads as "".
    QString readString(const QString& section, const QString& key, const QString& def) const;

    // Each write puts the value into the file on disk at once, creating the
    // key, the section or the file where missing, and leaves every other byte
    // of the file as it was. A write that would not change the stored text
    // does not touch the file. Missing folders are not created.
    // The new content goes to a temporary file beside the settings file that
    // replaces it only once every write and the sync succeeded, so a failed
    // write (a full disk) leaves the old file byte for byte.
    // Throws SettingsWriteError when the file cannot be read or replaced
    // (missing or read-only folder, read-only file, full disk, a file that is
    // not a regular file or is larger than kMaxFileSize), and
    // std::invalid_argument for names or values that cannot be stored (see
    // checkProfileEntry in profile_text.h).
    void writeInteger(const QString& section, const QString& key, int value);
    void writeString(const QString& section, const QString& key, const QString& value);

    // Makes what the writes stored durable (the file's data and its folder's
    // entry are synced to the disk). Throws SettingsWriteError when that fails.
    // Does nothing when nothing was written.
    void release();

    // How the last attempt to read the file went, for a message at start-up
    // (see settingsReadRefusal).
    FileResult readFile() const;

private:
    QString filePath_;
    bool written_ = false;
};

// A key's text in profile text as Settings::readString gives it (blanks and a
// matching pair of quotes removed), or `def` without its trailing spaces.
QString profileString(const QByteArray& text, const QString& section, const QString& key, const QString& def);

// The user's message, in the active language (`text` gives the text of a
// key), for a settings file that is there but cannot be used: not a regular
// file, too large, or unreadable. Empty when the file was read or is simply
// absent (the defaults apply then, without a word).
QString settingsReadRefusal(const FileResult& read, const QString& filePath,
                            const std::function<QString(const char* key)>& text);

} // namespace vandrel::files
