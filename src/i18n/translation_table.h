#pragma once
// The translation table in memory, and its text layout: section header lines
// followed by rows of a key and one cell per language, each cell closed by U+0001.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

namespace vandrel::i18n {

inline constexpr QChar kCellDelimiter{char16_t(0x0001)};
// The longest cell a table may hold. The longest message of the built-in
// table is a little over 200 characters; a cell of many thousands is no
// translation, and laying it out would stall the window for seconds when
// its message box or caption is shown.
inline constexpr qsizetype kMaxCellLength = 1000;

// The sections in the order in which they stand in the table.
enum class Section {
    Captions,
    Hints,
    DisplayLabels,
    Fonts,
    MultiLines,
    DlgsCaptions,
    Strings,
    OtherStrings,
    Locales,
    Collections,
    CharSets,
};
inline constexpr int kSectionCount = 11;

// "stCaptions_Unicode" and so on: the header line of a section.
QString sectionName(Section section);

struct TranslationRow {
    QString key;
    QStringList cells; // cells[0] belongs to language 1

    // The cell of language n (1-based); empty for a number the row lacks.
    QString cell(int language) const;
};

struct TranslationTable {
    int languageCount = 0;
    std::array<QList<TranslationRow>, kSectionCount> sections;

    QList<TranslationRow>& rows(Section s) { return sections[std::size_t(s)]; }
    const QList<TranslationRow>& rows(Section s) const { return sections[std::size_t(s)]; }

    // The first row of the section with this key, or nullptr.
    const TranslationRow* findRow(Section s, QStringView key, Qt::CaseSensitivity cs) const;
};

// Reads the table one line at a time. The same reader serves the table built
// into the program and every set of a translation file, so a translator's
// file is held to exactly the rules of the built-in one:
// - an empty line is ignored;
// - a line without U+0001 is a section header; all eleven sections must come,
//   each once and in table order;
// - any other line is a data row of the last section: a non-empty key and one
//   cell per language, each followed by U+0001, so exactly languageCount + 1
//   delimiters and a delimiter as the last character; no cell longer than
//   kMaxCellLength.
// How the parser keeps the key and the cells of a row.
enum class CellStorage {
    Copy,           // its own strings: the text may go away after parsing
    ViewStaticText, // strings that view the text, which must never go away
};

class TableParser {
public:
    explicit TableParser(int languageCount, CellStorage storage = CellStorage::Copy);

    // Takes the next line without its line end. On a line that breaks the
    // rules it returns false, error() says why, and the parser stays failed.
    bool addLine(QStringView line);
    // Checks that the last section has been reached; false with error() if not.
    bool finish();

    QString error() const { return error_; }
    TranslationTable takeTable() { return std::move(table_); }

private:
    bool fail(const QString& why);

    TranslationTable table_;
    CellStorage storage_;
    int nextSection_ = 0; // index of the next header expected
    QString error_;
};

// Splits text into lines at CR LF (a lone LF is taken as a line end too) and
// parses them. Every line, the last included, must end with its line end.
// On failure returns nullopt and, when given, *error names the line.
std::optional<TranslationTable> parseTableText(QStringView text, int languageCount, QString* error = nullptr,
                                               CellStorage storage = CellStorage::Copy);

// The table in its text layout, CR LF after every line.
QString formatTable(const TranslationTable& table);

// Splits text into lines without their line ends; *complete tells whether the
// text ended with a line end (a missing one means a cut-off text).
QList<QStringView> splitLines(QStringView text, bool* complete);

} // namespace vandrel::i18n
