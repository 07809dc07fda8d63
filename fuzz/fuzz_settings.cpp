// Fuzzes the settings file: values read from any INI text, and a write of one
// key that must change that key's line only and read back as written, both
// in memory and through the file on disk; the same file grown past the size
// limit is neither read nor written. Text that begins with a UTF-16
// byte-order mark is a UTF-16 file: its text and its bytes must convert
// both ways without a byte lost, an odd last byte and lone surrogates
// included, and a write keeps its form.
//
// Input: the file's bytes. When it holds at least three NUL bytes, the three
// fields after the last three of them are the section, key and value of the
// write (UTF-8) and the text ends before them; otherwise the write is
// [General] Language=2. (A UTF-16 text holds NUL bytes of its own: its seeds
// end with the three fields.)

#include "fuzz_support.h"

#include "files/profile_text.h"
#include "files/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <stdexcept>

using namespace vandrel;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QString withoutBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// The text's lines, each with its line break (CR LF, LF or CR).
QList<QByteArray> linesOf(const QByteArray& text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
            lines.append(text.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// Every line of `before` is in `after` unchanged, except for at most one (the
// key's own, or a last line that only gained its line break); at most three
// lines were added (a section header, the key, and that changed last line).
void checkOneLineChanged(const QByteArray& before, const QByteArray& after)
{
    const QList<QByteArray> a = linesOf(before);
    const QList<QByteArray> b = linesOf(after);
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head])
        ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    const qsizetype changedBefore = a.size() - head - tail;
    const qsizetype changedAfter = b.size() - head - tail;
    FUZZ_CHECK(changedBefore <= 1);
    FUZZ_CHECK(changedAfter >= changedBefore && changedAfter <= 3);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

void run(const QByteArray& input)
{
    QByteArray text = input;
    QString section = QStringLiteral("General");
    QString key = QStringLiteral("Language");
    QString value = QStringLiteral("2");
    if (input.count('\0') >= 3) {
        const QList<QByteArray> parts = input.split('\0');
        const qsizetype n = parts.size();
        section = QString::fromUtf8(parts[n - 3]);
        key = QString::fromUtf8(parts[n - 2]);
        value = QString::fromUtf8(parts[n - 1]);
        text = input.left(input.size() - parts[n - 3].size() - parts[n - 2].size() - parts[n - 1].size() - 3);
    }

    // The file's text gives back its bytes exactly, whatever its form.
    files::ProfileFileText file = files::profileFileText(text);
    FUZZ_CHECK(files::profileFileContent(file) == text);
    FUZZ_CHECK(file.tail.size() <= (file.encoding == files::ProfileEncoding::Utf8 ? 0 : 1));
    const QByteArray content = text;
    text = file.text;

    // Reads never fail, whatever the text.
    const std::optional<QString> old = files::profileValue(text, section, key);
    for (const char* name : {"Language", "Languages", "Prefix"})
        files::profileValue(text, QStringLiteral("General"), QString::fromLatin1(name));

    const QString path = fuzz::scratchFile(content, QStringLiteral("Vandrel.ini"));
    files::Settings settings(path);
    const QString read = settings.readString(section, key, QStringLiteral("default"));
    FUZZ_CHECK(old ? read.size() <= old->size() : read == QStringLiteral("default"));
    const int number = settings.readInteger(section, key, -7);
    if (number != -7)
        FUZZ_CHECK(old.has_value());

    bool storable = true;
    try {
        files::checkProfileEntry(section, key, value);
    } catch (const std::invalid_argument&) {
        storable = false;
    }
    if (!storable) {
        // The file refuses the same entry and stays as it was.
        bool refused = false;
        try {
            settings.writeString(section, key, value);
        } catch (const std::invalid_argument&) {
            refused = true;
        }
        FUZZ_CHECK(refused);
        FUZZ_CHECK(contentOf(path) == content);
        return;
    }

    const std::optional<QByteArray> changed = files::withProfileValue(text, section, key, value);
    if (changed) {
        FUZZ_CHECK(files::profileValue(*changed, section, key) == withoutBlanks(value));
        checkOneLineChanged(text, *changed);
        // Writing the same value again changes nothing more.
        if (files::profileValue(*changed, section, key) == value)
            FUZZ_CHECK(!files::withProfileValue(*changed, section, key, value));
    } else {
        FUZZ_CHECK(old == value);
    }

    // On disk the change is in the file's own form, and reads back as the
    // same text.
    file.text = changed.value_or(text);
    const QByteArray written = files::profileFileContent(file);
    const files::ProfileFileText reread = files::profileFileText(written);
    FUZZ_CHECK(reread.encoding == file.encoding && reread.text == file.text && reread.tail == file.tail);
    settings.writeString(section, key, value);
    FUZZ_CHECK(contentOf(path) == written);

    // One byte over the limit (the file made sparse, so that no megabyte is
    // written) and it is neither read nor replaced, and the user is told why.
    FUZZ_CHECK(QFile::resize(path, files::Settings::kMaxFileSize + 1));
    FUZZ_CHECK(settings.readFile().status == files::FileStatus::TooLarge && settings.readFile().content.isEmpty());
    FUZZ_CHECK(settings.readString(section, key, QStringLiteral("default")) == QStringLiteral("default"));
    const auto textOf = [](const char* k) { return QString::fromLatin1(k) + QStringLiteral(" %1 %2"); };
    FUZZ_CHECK(files::settingsReadRefusal(settings.readFile(), path, textOf).startsWith(QStringLiteral("IDS_231")));
    bool refused = false;
    try {
        settings.writeString(section, key, value);
    } catch (const files::SettingsWriteError&) {
        refused = true;
    }
    FUZZ_CHECK(refused && QFileInfo(path).size() == files::Settings::kMaxFileSize + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    run(fuzz::bytesOf(data, size));
    return 0;
}
