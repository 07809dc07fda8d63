#include "i18n/translation_file.h"

#include "app/regular_file.h"
#include "i18n/builtin_table.h"
#include "i18n/languages.h"

#include <QDir>
#include <QSet>
#include <QStringDecoder>

namespace vandrel::i18n {

namespace {

const QString kSetMarker = QStringLiteral("#set ");
const QString kEndMarker = QStringLiteral("#end");
const QString kLanguagesKey = QStringLiteral("#languages");
constexpr qsizetype kMaxWindowClassLength = 255;

// The line "#languages<U+0001>English<U+0001>...": the names of a set's
// columns, each followed by the delimiter like a cell.
std::optional<QStringList> parseLanguagesLine(QStringView line)
{
    // The key's own delimiter and at least one closing delimiter: a line that
    // is only "#languages<U+0001>" has nothing left to chop.
    if (line.size() < kLanguagesKey.size() + 2 || !line.startsWith(kLanguagesKey + kCellDelimiter)
        || !line.endsWith(kCellDelimiter))
        return std::nullopt;
    const QStringView names = line.sliced(kLanguagesKey.size() + 1).chopped(1);
    QStringList result;
    for (QStringView name : names.split(kCellDelimiter))
        result.append(name.toString());
    if (names.isEmpty())
        return std::nullopt;
    return result;
}

} // namespace

std::optional<QList<TranslationSet>> parseTranslationFile(const QByteArray& content, QString* error)
{
    auto fail = [error](qsizetype lineIndex, const QString& why) {
        *error = lineIndex >= 0 ? QStringLiteral("line %1: %2").arg(lineIndex + 1).arg(why) : why;
        return std::nullopt;
    };

    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(content);
    if (decoder.hasError())
        return fail(-1, QStringLiteral("it is not UTF-8 text"));
    if (text.startsWith(QChar(0xFEFF))) // the byte order mark some editors write
        text.remove(0, 1);

    bool complete = false;
    const QList<QStringView> lines = splitLines(text, &complete);
    if (lines.isEmpty() || lines.first() != QLatin1String(kTranslationFileSignature))
        return fail(-1, QStringLiteral("it does not begin with the line \"%1\"").arg(QLatin1String(kTranslationFileSignature)));

    QList<TranslationSet> sets;
    QSet<QString> classes; // case-folded, so that a repeat is found at once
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
                return fail(i, QStringLiteral("the window class name %1 is longer than %2 characters")
                                   .arg(app::shownExcerpt(line.sliced(kSetMarker.size())),
                                        QString::number(kMaxWindowClassLength)));
            const QString windowClass = line.sliced(kSetMarker.size()).toString();
            const QString folded = windowClass.toCaseFolded();
            if (classes.contains(folded))
                return fail(i, QStringLiteral("the set for %1 appears twice").arg(app::shownExcerpt(windowClass)));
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
    if (parser)
        return fail(-1, QStringLiteral("the set for %1 is cut off before \"#end\"")
                            .arg(app::shownExcerpt(sets.last().windowClass)));
    return sets;
}

std::optional<QList<TranslationSet>> readTranslationFile(const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        *error = QStringLiteral("The translation file \"%1\" was not used: %2.").arg(QDir::toNativeSeparators(path), why);
        return std::nullopt;
    };

    // Only a regular file is read, never more than the limit, and a FIFO or
    // device is not even opened.
    const app::FileResult file = app::readRegularFile(path, kMaxTranslationFileSize);
    switch (file.status) {
    case app::FileStatus::Ok:
        break;
    case app::FileStatus::Missing:
        return fail(QStringLiteral("it does not exist"));
    case app::FileStatus::NotRegular:
        return fail(QStringLiteral("it is not a regular file"));
    case app::FileStatus::TooLarge:
        return fail(QStringLiteral("it is larger than %1 bytes").arg(kMaxTranslationFileSize));
    case app::FileStatus::Denied:
    case app::FileStatus::Failed:
        return fail(QStringLiteral("it cannot be read (%1)").arg(app::shownExcerpt(file.reason)));
    }

    QString why;
    std::optional<QList<TranslationSet>> sets = parseTranslationFile(file.content, &why);
    if (!sets)
        return fail(QStringLiteral("it is damaged (%1)").arg(why));
    return sets;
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

} // namespace vandrel::i18n
