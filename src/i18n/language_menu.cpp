/*
 * Supplies the language menu's data without touching a widget: the fixed items, their start-up
 * states and one message. Item names, tags and states share the language number, while the order
 * of the menu is separate from it.
 */
#include "i18n/language_menu.h"

#include "i18n/languages.h"
#include "i18n/translation_store.h"

#include <algorithm>

namespace vandrel::i18n {

namespace {

LanguageMenuItem item(int tag, const char16_t* caption)
{
    return LanguageMenuItem{languageItemName(tag), tag, QString::fromUtf16(caption)};
}

} // namespace

QString languageItemName(int language)
{
    return QStringLiteral("TBXLang") + QString::number(language);
}

const QList<LanguageMenuItem>& languageMenuItems()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<LanguageMenuItem> items = {
        item(1, u"English"),   item(15, u"català"),     item(13, u"中文\uFF08简体\uFF0C中国\uFF09"),
        item(9, u"Dansk"),     item(4, u"Deutsch"),     item(5, u"Español"),
        item(3, u"Français"),  item(7, u"Hrvatski"),    item(6, u"Italiano"),
        item(2, u"Nederland"), item(16, u"Magyar"),     item(14, u"Norsk"),
        item(12, u"Polski"),   item(11, u"Русский"),    item(10, u"Svenska"),
        item(8, u"Türkçe"),    item(17, u"Українська"),
    };
    return items;
}

QList<LanguageItemState> startupLanguageItemStates(const QString& languageMask, int currentLanguage)
{
    QList<LanguageItemState> states(kLanguageCount);
    // Set before the loop so that a mask reaching position 15 overrides it; the default mask has
    // '0' there and disables Catalan.
    states[kLanguageEnabledInDesign - 1].enabled = true;
    const int positions = int(std::min<qsizetype>(languageMask.size(), kLanguageCount));
    for (int i = 1; i <= positions; ++i) {
        states[i - 1].enabled = languageMask.at(i - 1) == u'1';
        // Independent of the line above: with the default mask and language 4, item 4 is checked
        // yet disabled.
        states[i - 1].checked = i == currentLanguage;
    }
    return states;
}

QString yourLanguageMessage(const TranslationStore& store)
{
    return store.GetTextOrDefault(QStringLiteral("IDS_7")) + QStringLiteral("\r\n") +
        store.GetTextOrDefault(QStringLiteral("IDS_8"));
}

} // namespace vandrel::i18n
