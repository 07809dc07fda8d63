/*
 * Turns the text form of a translation table into rows per section and back. splitLines cuts the
 * text into views, TableParser takes them one at a time through addLine, and finish checks that no
 * section is lacking before the table is taken. parseTableText runs these steps for a text holding
 * a single table, while the translation file's reader drives the parser itself between its own
 * marker lines. The first fault ends the parse for good, and its message stays in the parser.
 */
#include "i18n/translation_table.h"

namespace vandrel::i18n {

namespace {

// Indexed by Section; the same order is demanded of the headers in a text, so moving an entry
// changes the layout that can be read.
constexpr std::array<QLatin1StringView, kSectionCount> kSectionNames = {
    QLatin1StringView("stCaptions_Unicode"),      QLatin1StringView("stHints_Unicode"),
    QLatin1StringView("stDisplayLabels_Unicode"), QLatin1StringView("stFonts_Unicode"),
    QLatin1StringView("stMultiLines_Unicode"),    QLatin1StringView("stDlgsCaptions_Unicode"),
    QLatin1StringView("stStrings_Unicode"),       QLatin1StringView("stOtherStrings_Unicode"),
    QLatin1StringView("stLocales_Unicode"),       QLatin1StringView("stCollections_Unicode"),
    QLatin1StringView("stCharSets_Unicode"),
};

} // namespace

QString sectionName(Section section)
{
    return kSectionNames[std::size_t(section)];
}

// Languages count from 1. Any number outside the row's cells, such as 0 for a language not found,
// reads as empty text.
QString TranslationRow::cell(int language) const
{
    return language >= 1 && language <= cells.size() ? cells.at(language - 1) : QString();
}

// Searches in row order, so the first of several equal keys wins. The pointer leads into the
// table's own list and must not be kept across a change to it.
const TranslationRow* TranslationTable::findRow(Section s, QStringView key, Qt::CaseSensitivity cs) const
{
    for (const TranslationRow& row : rows(s)) {
        if (QStringView(row.key).compare(key, cs) == 0)
            return &row;
    }
    return nullptr;
}

TableParser::TableParser(int languageCount, CellStorage storage) : storage_(storage)
{
    table_.languageCount = languageCount;
}

bool TableParser::fail(const QString& why)
{
    error_ = why;
    return false;
}

bool TableParser::addLine(QStringView line)
{
    if (!error_.isEmpty())
        return false;
    if (line.isEmpty())
        return true;

    if (!line.contains(kCellDelimiter)) {
        for (int s = 0; s < kSectionCount; ++s) {
            if (line != kSectionNames[std::size_t(s)])
                continue;
            // nextSection_ is the number of headers seen. After two headers it is 2: index 1 is
            // then a repeat, and index 4 means that section 2 is missing.
            if (s != nextSection_) {
                return fail(s < nextSection_ ? QStringLiteral("section %1 is repeated or out of order").arg(line)
                                             : QStringLiteral("section %1 is missing before %2")
                                                   .arg(sectionName(Section(nextSection_)), line));
            }
            ++nextSection_;
            return true;
        }
        return fail(QStringLiteral("\"%1\" is neither a section header nor a row").arg(line.left(60)));
    }

    if (nextSection_ == 0)
        return fail(QStringLiteral("a row stands before the first section header"));
    // One pass over the line, which the program also makes at every start
    // for its built-in table: the key and the cells are taken as their
    // delimiters are counted.
    const auto keep = [this](QStringView cell) {
        // fromRawData copies nothing, so with ViewStaticText the parsed text must outlive the
        // table and every string taken from it.
        return storage_ == CellStorage::ViewStaticText ? QString::fromRawData(cell.data(), cell.size())
                                                       : cell.toString();
    };
    TranslationRow row;
    row.cells.reserve(table_.languageCount);
    qsizetype delimiters = 0;
    for (qsizetype start = 0, end = line.indexOf(kCellDelimiter); end >= 0;
         start = end + 1, end = line.indexOf(kCellDelimiter, start), ++delimiters) {
        const QStringView cell = line.sliced(start, end - start);
        if (delimiters == 0) {
            row.key = keep(cell);
        } else if (delimiters <= table_.languageCount) {
            if (cell.size() > kMaxCellLength)
                return fail(QStringLiteral("the cell of language %1 is longer than %2 characters")
                                .arg(delimiters)
                                .arg(kMaxCellLength));
            row.cells.append(keep(cell));
        }
    }
    // With two languages a row has three delimiters: after the key and after each cell. Surplus
    // cells are counted above but not stored, so the message gives the true number.
    if (delimiters != table_.languageCount + 1)
        return fail(
            QStringLiteral("the row has %1 delimiters instead of %2").arg(delimiters).arg(table_.languageCount + 1));
    // Text after the last delimiter passes the count, yet the loop never stored it; without this
    // check it would be lost silently.
    if (!line.endsWith(kCellDelimiter))
        return fail(QStringLiteral("the row does not end with a delimiter"));
    if (row.key.isEmpty())
        return fail(QStringLiteral("the row has no key"));
    table_.rows(Section(nextSection_ - 1)).append(std::move(row));
    return true;
}

bool TableParser::finish()
{
    if (!error_.isEmpty())
        return false;
    // Order is enforced as headers arrive, so only sections at the end can still be lacking. One
    // without rows needs its header too.
    if (nextSection_ < kSectionCount)
        return fail(QStringLiteral("section %1 is missing").arg(sectionName(Section(nextSection_))));
    return true;
}

QList<QStringView> splitLines(QStringView text, bool* complete)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', start);
        if (lf < 0)
            break;
        qsizetype end = lf;
        // The bound keeps an empty line at the very start from reading index -1.
        if (end > start && text.at(end - 1) == u'\r')
            --end;
        lines.append(text.sliced(start, end - start));
        start = lf + 1;
    }
    *complete = start == text.size();
    // An unfinished last line is still handed over, so "a\r\nb" gives "a" and "b" with complete
    // false.
    if (!*complete)
        lines.append(text.sliced(start));
    return lines;
}

std::optional<TranslationTable> parseTableText(QStringView text, int languageCount, QString* error, CellStorage storage)
{
    bool complete = false;
    const QList<QStringView> lines = splitLines(text, &complete);
    TableParser parser(languageCount, storage);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!parser.addLine(lines.at(i))) {
            if (error)
                *error = QStringLiteral("line %1: %2").arg(i + 1).arg(parser.error());
            return std::nullopt;
        }
    }
    // Checked after the lines, so a fault within the unfinished last line is reported first.
    if (!complete) {
        if (error)
            *error = QStringLiteral("line %1: the text ends without a line end").arg(lines.size());
        return std::nullopt;
    }
    if (!parser.finish()) {
        if (error)
            *error = parser.error();
        return std::nullopt;
    }
    return parser.takeTable();
}

QString formatTable(const TranslationTable& table)
{
    QString text;
    const QString lineEnd = QStringLiteral("\r\n");
    for (int s = 0; s < kSectionCount; ++s) {
        text += sectionName(Section(s)) + lineEnd;
        for (const TranslationRow& row : table.rows(Section(s))) {
            text += row.key + kCellDelimiter;
            // Going by languageCount rather than the row's own cells pads a short row with empty
            // cells, which keeps the delimiter count that addLine expects.
            for (int n = 1; n <= table.languageCount; ++n)
                text += row.cell(n) + kCellDelimiter;
            text += lineEnd;
        }
    }
    return text;
}

} // namespace vandrel::i18n
