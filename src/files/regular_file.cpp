/*
 * Carries file reads and replacements between Qt types and the platform functions, and shortens
 * text for messages. Both file functions convert the path with toNativePath and turn the
 * platform's answer into a FileResult through fromPlatform. shownExcerpt stands apart and touches
 * no file.
 */
#include "files/regular_file.h"

#include "files/file_access_platform.h"
#include "files/native_path.h"

namespace vandrel::files {
namespace {

FileResult fromPlatform(const platform::FileAccess& access)
{
    FileResult result;
    // Converts by number alone, so a new outcome needs the same position in both enumerations and
    // a line in the assertion below.
    result.status = FileStatus(int(access.outcome));
    result.reason = QString::fromLocal8Bit(access.systemText);
    return result;
}

// The two enumerations name the same outcomes in the same order.
static_assert(int(platform::FileOutcome::Ok) == int(FileStatus::Ok) &&
              int(platform::FileOutcome::Missing) == int(FileStatus::Missing) &&
              int(platform::FileOutcome::Denied) == int(FileStatus::Denied) &&
              int(platform::FileOutcome::NotRegular) == int(FileStatus::NotRegular) &&
              int(platform::FileOutcome::TooLarge) == int(FileStatus::TooLarge) &&
              int(platform::FileOutcome::Failed) == int(FileStatus::Failed));

} // namespace

FileResult readRegularFile(const QString& path, qint64 limit)
{
    QByteArray content;
    // A negative limit becomes 0 first; cast directly to the unsigned size, -1 would be the
    // largest limit there is.
    const platform::FileAccess access = platform::readRegularFile(
        toNativePath(path), std::size_t(qMax<qint64>(limit, 0)), [&](std::size_t n) {
            content.resize(qsizetype(n));
            // The buffer is this function's own, not a temporary.
            return content.data(); // clazy:exclude=returning-data-from-temporary
        });
    FileResult result = fromPlatform(access);
    // After a failure the content stays empty, even if the buffer was already sized.
    if (result.ok())
        result.content = std::move(content);
    return result;
}

FileResult replaceRegularFile(const QString& path, const QByteArray& content)
{
    return fromPlatform(
        platform::replaceRegularFile(toNativePath(path), content.constData(), std::size_t(content.size())));
}

QString shownExcerpt(QStringView text, qsizetype length)
{
    const bool cut = text.size() > length;
    // The dots count towards the length: at 60, a text of 61 characters keeps 57 plus "...".
    QString shown = text.left(cut ? length - 3 : length).toString();
    // A surrogate pair cut in two would show as a stray box.
    if (cut && !shown.isEmpty() && shown.back().isHighSurrogate())
        shown.chop(1);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u' ';
    }
    return cut ? shown + QStringLiteral("...") : shown;
}

} // namespace vandrel::files
