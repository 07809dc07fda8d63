#pragma once
// The language menu without its widgets: the seventeen items, their state at
// start-up from the mask, and the text of the "Your language" item.

#include <QList>
#include <QString>

namespace vandrel::i18n {

class TranslationStore;

// Offers English, Spanish, Italian, Russian, Polish and Norwegian.
inline constexpr char kDefaultLanguageMask[] = "10001100001101000";
inline constexpr char kYourLanguageItemName[] = "TBXLangX";
// The one item enabled before the mask is applied: Catalan.
inline constexpr int kLanguageEnabledInDesign = 15;

struct LanguageMenuItem {
    QString name;    // "TBXLang" + tag
    int tag = 0;     // the language number
    QString caption; // the language's own name; never translated
};

// The seventeen items in menu order: English, català, Chinese, Dansk, ...
const QList<LanguageMenuItem>& languageMenuItems();

// "TBXLang" followed by the number in decimal.
QString languageItemName(int language);

struct LanguageItemState {
    bool enabled = false;
    bool checked = false;
};

// The state of each language item after start-up, indexed by language number
// minus 1. Position i of the mask (up to 17) enables item i when it is '1' and
// disables it otherwise, and checks it exactly when i is currentLanguage.
// Items past the end of a shorter mask keep their design state: disabled,
// except Catalan (15) enabled, and unchecked. Characters after the 17th are
// ignored.
QList<LanguageItemState> startupLanguageItemStates(const QString& languageMask, int currentLanguage);

// The message of the "Your language" item in the active language: IDS_7, CR
// LF, IDS_8.
QString yourLanguageMessage(const TranslationStore& store);

} // namespace vandrel::i18n
