#include "files/settings.h"

#include "files/file_sync_platform.h"
#include "files/native_path.h"
#include "files/profile_text.h"

#include <QDir>
#include <limits>
#include <optional>

namespace vandrel::files {
namespace {

int digitValue(QChar c, int base)
{
    const char16_t u = c.unicode();
    int value = 99;
    if (u >= u'0' && u <= u'9')
        value = u - u'0';
    else if (u >= u'a' && u <= u'z')
        value = u - u'a' + 10;
    else if (u >= u'A' && u <= u'Z')
        value = u - u'A' + 10;
    return value < base ? value : -1;
}

// Digits only, at least one, in the given base; nullopt beyond `limit`.
std::optional<qint64> parseDigits(QStringView digits, int base, qint64 limit)
{
    if (digits.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = digitValue(c, base);
        if (digit < 0)
            return std::nullopt;
        value = value * base + digit;
        if (value > limit)
            return std::nullopt;
    }
    return value;
}

std::optional<int> parseInteger(const QString& text)
{
    constexpr qint64 maxInt = std::numeric_limits<int>::max();
    if (text.size() > 2 && (text.startsWith(u"0x") || text.startsWith(u"0X"))) {
        const auto value = parseDigits(QStringView(text).mid(2), 16, maxInt);
        return value ? std::optional<int>(int(*value)) : std::nullopt;
    }
    QStringView digits(text);
    const bool negative = digits.startsWith(u'-');
    if (negative || digits.startsWith(u'+'))
        digits = digits.mid(1);
    const auto value = parseDigits(digits, 10, negative ? maxInt + 1 : maxInt);
    if (!value)
        return std::nullopt;
    return int(negative ? -*value : *value);
}

// GetPrivateProfileString hands back a value enclosed in a matching pair of
// quotes without them, so a value with surrounding blanks can be stored.
QString unquoted(const QString& value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.mid(1, value.size() - 2);
    return value;
}

QString withoutTrailingSpaces(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace

SettingsWriteError::SettingsWriteError(const QString& filePath)
    : std::runtime_error(QStringLiteral("Unable to write to %1").arg(filePath).toStdString()), filePath_(filePath)
{
}

Settings::Settings(QString filePath) : filePath_(std::move(filePath))
{
}

int Settings::readInteger(const QString& section, const QString& key, int def) const
{
    return parseInteger(readString(section, key, QString())).value_or(def);
}

QString profileString(const QByteArray& text, const QString& section, const QString& key, const QString& def)
{
    const auto value = profileValue(text, section, key);
    return value ? unquoted(*value) : withoutTrailingSpaces(def);
}

FileResult Settings::readFile() const
{
    return readRegularFile(filePath_, kMaxFileSize);
}

QString Settings::readString(const QString& section, const QString& key, const QString& def) const
{
    // A file that is missing or cannot be read holds no keys.
    const FileResult read = readFile();
    return profileString(read.ok() ? profileFileText(read.content).text : QByteArray(), section, key, def);
}

QString settingsReadRefusal(const FileResult& read, const QString& filePath,
                            const std::function<QString(const char* key)>& text)
{
    const QString shown = QDir::toNativeSeparators(filePath);
    switch (read.status) {
    case FileStatus::Ok:
    case FileStatus::Missing: return {};
    case FileStatus::NotRegular: return text("IDS_230").arg(shown);
    case FileStatus::TooLarge: return text("IDS_231").arg(shown, QString::number(Settings::kMaxFileSize));
    case FileStatus::Denied:
    case FileStatus::Failed: break;
    }
    return text("IDS_232").arg(shown, shownExcerpt(read.reason));
}

void Settings::writeInteger(const QString& section, const QString& key, int value)
{
    writeString(section, key, QString::number(value));
}

void Settings::writeString(const QString& section, const QString& key, const QString& value)
{
    checkProfileEntry(section, key, value);

    // Writing without having read everything would lose the rest of the file;
    // a file that is no regular file, or too large to read, is left alone.
    const FileResult current = readFile();
    if (!current.ok() && current.status != FileStatus::Missing)
        throw SettingsWriteError(filePath_);
    // A UTF-16 file is written back as UTF-16, its mark and every untouched
    // byte as they were: UTF-8 lines added to it would damage it.
    ProfileFileText file = profileFileText(current.content);
    auto changed = withProfileValue(file.text, section, key, value);
    if (!changed)
        return;
    file.text = std::move(*changed);
    const QByteArray content = profileFileContent(file);
    // A file the next start would refuse to read is not written either; the
    // limit is on the bytes on disk, whatever their form.
    if (content.size() > kMaxFileSize)
        throw SettingsWriteError(filePath_);

    if (!replaceRegularFile(filePath_, content).ok())
        throw SettingsWriteError(filePath_);
    written_ = true;
}

void Settings::release()
{
    if (!written_)
        return;
    if (!platform::syncFileToDisk(toNativePath(filePath_)))
        throw SettingsWriteError(filePath_);
    written_ = false;
}

} // namespace vandrel::files
