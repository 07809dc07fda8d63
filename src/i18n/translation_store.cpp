#include "i18n/translation_store.h"

#include "i18n/builtin_table.h"
#include "i18n/comma_text.h"
#include "i18n/languages.h"
#include "i18n/translation_file.h"

namespace vandrel::i18n {

namespace {

// Components whose texts are not the table's business: the trace keeps the
// lines as written, and each language item always shows its own language.
const QStringList& doNotTranslate()
{
    static const QStringList names = {
        QStringLiteral("TraceMemo"),
        QStringLiteral("ApdDataPacket1"),
        QStringLiteral("TBXLang1"),
        QStringLiteral("TBXLang15"),
        QStringLiteral("TBXLang13"),
        QStringLiteral("TBXLang9"),
        QStringLiteral("TBXLang4"),
        QStringLiteral("TBXLang5"),
        QStringLiteral("TBXLang3"),
        QStringLiteral("TBXLang7"),
        QStringLiteral("TBXLang6"),
        QStringLiteral("TBXLang2"),
        QStringLiteral("TBXLang16"),
        QStringLiteral("TBXLang14"),
        QStringLiteral("TBXLang12"),
        QStringLiteral("TBXLang11"),
        QStringLiteral("TBXLang10"),
        QStringLiteral("TBXLang8"),
        QStringLiteral("TBXLang17"),
        QStringLiteral("ComPort"),
        QStringLiteral("IconFontsImageCollection1"),
        QStringLiteral("VirtualImageList1"),
    };
    return names;
}

// Single properties kept out of translation, as component.property.
const QStringList& smartExcludeProps()
{
    static const QStringList properties = {QStringLiteral("TfrmMain.Font"), QStringLiteral("TraceCheckbox.Caption")};
    return properties;
}

// Rows of these properties are dropped whenever a table is loaded.
const QStringList& excludedProperties()
{
    static const QStringList properties = {
        QStringLiteral("Category"),        QStringLiteral("SecondaryShortCuts"),
        QStringLiteral("HelpKeyword"),     QStringLiteral("InitialDir"),
        QStringLiteral("ActivePage"),      QStringLiteral("ImeName"),
        QStringLiteral("DefaultExt"),      QStringLiteral("FileName"),
        QStringLiteral("FieldName"),       QStringLiteral("PickList"),
        QStringLiteral("DisplayFormat"),   QStringLiteral("EditMask"),
        QStringLiteral("KeyList"),         QStringLiteral("LookupDisplayFields"),
        QStringLiteral("DropDownSpecRow"), QStringLiteral("TableName"),
        QStringLiteral("DatabaseName"),    QStringLiteral("IndexName"),
        QStringLiteral("MasterFields"),    QStringLiteral("SQL"),
        QStringLiteral("DeleteSQL"),       QStringLiteral("UpdateSQL"),
        QStringLiteral("ModifySQL"),       QStringLiteral("KeyFields"),
        QStringLiteral("LookupKeyFields"), QStringLiteral("LookupResultField"),
        QStringLiteral("DataField"),       QStringLiteral("KeyField"),
        QStringLiteral("ListField"),       QStringLiteral("CharSet"),
    };
    return properties;
}

// A row key "Component.Property" split at its first dot; property is empty
// for a key without one.
struct PropertyKey {
    QString component;
    QString property;
};

PropertyKey splitKey(const QString& key)
{
    const qsizetype dot = key.indexOf(u'.');
    if (dot < 0)
        return {key, {}};
    return {key.left(dot), key.mid(dot + 1)};
}

// The component a row names, or nullptr when the row is not to be applied:
// the window has no such component, or it is kept out of translation.
TranslatableComponent* target(ComponentRegistry& window, const QString& component, const QString& property)
{
    if (doNotTranslate().contains(component, Qt::CaseInsensitive) ||
        smartExcludeProps().contains(component + u'.' + property, Qt::CaseInsensitive))
        return nullptr;
    if (component.compare(QLatin1String(kMainWindowClass), Qt::CaseInsensitive) == 0)
        return window.window();
    return window.findComponent(component);
}

// Calls apply(component, property, cell) for each row "Component.Property"
// whose cell of the language is non-empty and whose component is there and
// not kept out of translation.
template <typename Apply>
void forEachPropertyRow(const QList<TranslationRow>& rows, int language, ComponentRegistry& window, Apply apply)
{
    for (const TranslationRow& row : rows) {
        const QString text = row.cell(language);
        const PropertyKey key = splitKey(row.key);
        if (text.isEmpty() || key.property.isEmpty())
            continue;
        if (TranslatableComponent* component = target(window, key.component, key.property))
            apply(*component, key.property, text);
    }
}

bool isExcludedProperty(const QString& key)
{
    const qsizetype dot = key.lastIndexOf(u'.');
    return dot >= 0 && excludedProperties().contains(key.mid(dot + 1), Qt::CaseInsensitive);
}

void dropExcludedProperties(TranslationTable& table)
{
    for (QList<TranslationRow>& rows : table.sections)
        rows.removeIf([](const TranslationRow& row) { return isExcludedProperty(row.key); });
}

// The text of a strings-section row in language, else in language 1, else
// the empty text.
QString textOf(const TranslationRow* row, int language)
{
    if (!row)
        return {};
    const QString text = row->cell(language);
    return text.isEmpty() ? row->cell(kEnglish) : text;
}

QString textIn(const TranslationTable& table, const QString& key, int language)
{
    return textOf(table.findRow(Section::Strings, key, Qt::CaseInsensitive), language);
}

// textIn for the built-in table, from its one row.
QString builtinTextIn(const QString& key, int language)
{
    const std::optional<TranslationRow> row = builtinRow(Section::Strings, key);
    return textOf(row ? &*row : nullptr, language);
}

} // namespace

TranslationStore::TranslationStore()
    : langNames_(builtinLanguageNames()), fileName_(QLatin1String(kTranslationFileName))
{
}

const TranslationTable& TranslationStore::table() const
{
    if (!table_) {
        TranslationTable builtin = builtinTable();
        dropExcludedProperties(builtin);
        table_ = std::move(builtin);
    }
    return *table_;
}

void TranslationStore::setTable(TranslationTable table, QStringList langNames)
{
    dropExcludedProperties(table);
    table_ = std::move(table);
    langNames_ = std::move(langNames);
}

QString TranslationStore::GetTextOrDefault(const QString& key) const
{
    // Until a file is loaded the table is the built-in one; its rows of
    // excluded properties are not in the table.
    QString text = table_ ? textIn(*table_, key, active_)
                          : (isExcludedProperty(key) ? QString() : builtinTextIn(key, active_));
    if (!text.isEmpty())
        return text;
    // A file written by hand, or before a message existed, lacks it: the
    // program's own text says what happened, where an empty box says nothing.
    return builtinTextIn(key, builtinColumn(active_));
}

int TranslationStore::builtinColumn(int n) const
{
    // A translator's column n may hold another language than the program's
    // language n; the name tells which.
    return int(builtinLanguageNames().indexOf(langNames_.value(n - 1))) + 1;
}

void TranslationStore::SetActiveLanguage(int n, ComponentRegistry& window)
{
    if (n == active_ || n < 1 || n > NumOfLanguages())
        return;
    active_ = n;
    apply(n, window);
}

void TranslationStore::apply(int language, ComponentRegistry& window) const
{
    // Captions have no fallback: an empty cell leaves whatever is shown.
    for (const TranslationRow& row : table().rows(Section::Captions)) {
        const QString text = row.cell(language);
        if (text.isEmpty())
            continue;
        if (TranslatableComponent* component = target(window, row.key, QStringLiteral("Caption")))
            component->setCaption(text);
    }

    // Hints, display labels and fonts are not applied: the window shows no
    // hints from the table and keeps its font in every language.

    // A list is replaced only when it differs, so that the selection of a
    // radio group survives every change of language.
    forEachPropertyRow(table().rows(Section::MultiLines), language, window,
                       [](TranslatableComponent& component, const QString& property, const QString& text) {
                           const std::optional<QStringList> current = component.items(property);
                           if (current && toCommaText(*current) != text)
                               component.setItems(property, fromCommaText(text));
                       });

    forEachPropertyRow(table().rows(Section::OtherStrings), language, window,
                       [](TranslatableComponent& component, const QString& property, const QString& text) {
                           const std::optional<QString> current = component.stringProperty(property);
                           if (current && *current != text)
                               component.setStringProperty(property, text);
                       });

    // The dialog captions and the strings are read by key when needed.
}

LoadResult TranslationStore::LoadAllFromFile(const QString& path, ComponentRegistry& window)
{
    LoadResult result;
    std::optional<QList<TranslationSet>> sets = readTranslationFile(path, &result.error);
    if (!sets)
        return result;
    for (TranslationSet& set : *sets) {
        if (set.windowClass.compare(QLatin1String(kMainWindowClass), Qt::CaseInsensitive) != 0)
            continue;
        setTable(std::move(set.table), std::move(set.languageNames));
        // Every non-empty cell of the active language is shown at once, the
        // window's caption included: a file that leaves that cell empty
        // (as vandrel-sibtool writes it) keeps the versioned title.
        apply(active_, window);
        result.status = LoadResult::Status::Loaded;
        return result;
    }
    result.status = LoadResult::Status::NoSetForWindow;
    return result;
}

} // namespace vandrel::i18n
