#include "i18n/translation_file.h"

#include "files/regular_file.h"
#include "i18n/builtin_table.h"
#include "i18n/languages.h"

#include <QDir>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace vandrel::i18n {

namespace {

constexpr QLatin1StringView kSetMarker("#set ");
constexpr QLatin1StringView kEndMarker("#end");
constexpr QLatin1StringView kLanguagesKey("#languages");
constexpr qsizetype kMaxWindowClassLength = 255;

// The line "#languages<U+0001>English<U+0001>...": the names of a set's
// columns, each followed by the delimiter like a cell.
std::optional<QStringList> parseLanguagesLine(QStringView line)
{
    // The key's own delimiter and at least one closing delimiter: a line that
    // is only "#languages<U+0001>" has nothing left to chop.
    if (line.size() < kLanguagesKey.size() + 2 || !line.startsWith(kLanguagesKey + kCellDelimiter) ||
        !line.endsWith(kCellDelimiter))
        return std::nullopt;
    const QStringView names = line.sliced(kLanguagesKey.size() + 1).chopped(1);
    QStringList result;
    for (QStringView name : names.split(kCellDelimiter))
        result.append(name.toString());
    if (names.isEmpty())
        return std::nullopt;
    return result;
}

// The index of the first line that is not UTF-8 text. A UTF-8 sequence never
// holds the byte LF, so each line can be decoded on its own.
qsizetype firstLineNotUtf8(const QByteArray& content)
{
    qsizetype index = 0;
    for (qsizetype start = 0; start <= content.size(); ++index) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // The decoding is done when its result is taken; only its errors count.
        const QString decoded = // clazy:exclude=unused-non-trivial-variable
            decoder.decode(QByteArrayView(content).sliced(start, end - start));
        if (decoder.hasError())
            return index;
        start = end + 1;
    }
    return 0;
}

} // namespace

std::optional<QList<TranslationSet>> parseTranslationFile(const QByteArray& content, QString* error, int* errorLine)
{
    auto fail = [error, errorLine](qsizetype lineIndex, const QString& why) {
        *error = QStringLiteral("line %1: %2").arg(lineIndex + 1).arg(why);
        if (errorLine)
            *errorLine = int(lineIndex + 1);
        return std::nullopt;
    };

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(content);
    if (decoder.hasError())
        return fail(firstLineNotUtf8(content), QStringLiteral("it is not UTF-8 text"));
    if (text.startsWith(QChar(0xFEFF))) // the byte order mark some editors write
        text.remove(0, 1);

    bool complete = false;
    const QList<QStringView> lines = splitLines(text, &complete);
    if (lines.isEmpty() || lines.first() != QLatin1String(kTranslationFileSignature))
        return fail(0,
                    QStringLiteral("the file does not begin with the line \"%1\"")
                        .arg(QLatin1String(kTranslationFileSignature)));

    QList<TranslationSet> sets;
    QSet<QString> classes;             // case-folded, so that a repeat is found at once
    std::optional<TableParser> parser; // set while inside a set
    bool expectLanguages = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringView line = lines.at(i);
        if (!parser) {
            if (line.isEmpty())
                continue;
            if (!line.startsWith(kSetMarker) || line.size() == kSetMarker.size())
                return fail(i, QStringLiteral("a set must begin with \"#set\" and a window class name"));
            // A class name is an identifier of a few dozen characters; a
            // longer one is no name, and is not copied and compared.
            if (line.size() - kSetMarker.size() > kMaxWindowClassLength)
                return fail(i,
                            QStringLiteral("the window class name %1 is longer than %2 characters")
                                .arg(files::shownExcerpt(line.sliced(kSetMarker.size())),
                                     QString::number(kMaxWindowClassLength)));
            const QString windowClass = line.sliced(kSetMarker.size()).toString();
            const QString folded = windowClass.toCaseFolded();
            if (classes.contains(folded))
                return fail(i, QStringLiteral("the set for %1 appears twice").arg(files::shownExcerpt(windowClass)));
            classes.insert(folded);
            sets.append(TranslationSet{windowClass, {}, {}});
            expectLanguages = true;
            parser.emplace(0);
            continue;
        }
        if (expectLanguages) {
            if (line.isEmpty())
                continue;
            std::optional<QStringList> names = parseLanguagesLine(line);
            if (!names)
                return fail(i, QStringLiteral("the set's first line must be \"#languages\" with the language names"));
            sets.last().languageNames = *names;
            parser.emplace(int(names->size()));
            expectLanguages = false;
            continue;
        }
        if (line == kEndMarker) {
            if (!parser->finish())
                return fail(i, parser->error());
            sets.last().table = parser->takeTable();
            parser.reset();
            continue;
        }
        if (!parser->addLine(line))
            return fail(i, parser->error());
    }
    // The file ends inside a set: the fault is at its last line.
    if (parser)
        return fail(std::max<qsizetype>(lines.size() - 1, 0),
                    QStringLiteral("the set for %1 is cut off before \"#end\"")
                        .arg(files::shownExcerpt(sets.last().windowClass)));
    return sets;
}

std::optional<QList<TranslationSet>> readTranslationFile(const QString& path, TranslationFileError* error)
{
    using Reason = TranslationFileError::Reason;
    auto fail = [error](Reason reason, const QString& systemReason = {}) {
        *error = TranslationFileError{reason, 0, systemReason, {}};
        return std::nullopt;
    };

    // Only a regular file is read, never more than the limit, and a FIFO or
    // device is not even opened.
    const files::FileResult file = files::readRegularFile(path, kMaxTranslationFileSize);
    switch (file.status) {
    case files::FileStatus::Ok: break;
    case files::FileStatus::Missing: return fail(Reason::Missing, file.reason);
    case files::FileStatus::NotRegular: return fail(Reason::NotRegular);
    case files::FileStatus::TooLarge: return fail(Reason::TooLarge);
    case files::FileStatus::Denied: return fail(Reason::Denied);
    case files::FileStatus::Failed: return fail(Reason::Unreadable, file.reason);
    }

    TranslationFileError damaged;
    std::optional<QList<TranslationSet>> sets = parseTranslationFile(file.content, &damaged.detail, &damaged.line);
    if (!sets)
        *error = damaged;
    return sets;
}

QString unusableTranslationFileMessage(const TranslationFileError& error, const QString& path,
                                       const std::function<QString(const char* key)>& text)
{
    using Reason = TranslationFileError::Reason;
    QString why;
    switch (error.reason) {
    case Reason::NotRegular: why = text("IDS_240"); break;
    case Reason::TooLarge: why = text("IDS_241").arg(kMaxTranslationFileSize); break;
    case Reason::Denied: why = text("IDS_242"); break;
    case Reason::Damaged: why = text("IDS_243").arg(error.line); break;
    case Reason::Missing:
    case Reason::Unreadable:
        // The system's own words: they name what went wrong better than any
        // text of ours could.
        why = files::shownExcerpt(error.systemReason);
        break;
    }
    // One pass: a "%2" in the path stays as it is.
    return text("IDS_208").arg(QDir::toNativeSeparators(path), why);
}

QByteArray formatTranslationFile(const QList<TranslationSet>& sets)
{
    const QString lineEnd = QStringLiteral("\r\n");
    QString text = QLatin1String(kTranslationFileSignature) + lineEnd;
    for (const TranslationSet& set : sets) {
        text += kSetMarker + set.windowClass + lineEnd;
        text += kLanguagesKey + kCellDelimiter;
        for (const QString& name : set.languageNames)
            text += name + kCellDelimiter;
        text += lineEnd;
        TranslationTable table = set.table;
        table.languageCount = int(set.languageNames.size());
        text += formatTable(table);
        text += kEndMarker + lineEnd;
    }
    return text.toUtf8();
}

TranslationSet builtinTranslationSet()
{
    return TranslationSet{QLatin1String(kMainWindowClass), builtinLanguageNames(), builtinTable()};
}

TranslationSet translatorsStartingSet()
{
    TranslationSet set = builtinTranslationSet();
    for (TranslationRow& row : set.table.rows(Section::Captions)) {
        if (row.key.compare(QLatin1String(kMainWindowClass), Qt::CaseInsensitive) == 0)
            row.cells.fill(QString());
    }
    return set;
}

} // namespace vandrel::i18n
