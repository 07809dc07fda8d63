/*
 * Lists the internal language names in the order of the language numbers, so the name of language
 * n is at index n - 1: Norwegian, 14, is at index 13. Reordering the list would attach names to
 * the wrong columns.
 */
#include "i18n/languages.h"

namespace vandrel::i18n {

QStringList builtinLanguageNames()
{
    return {QStringLiteral("English"),   QStringLiteral("Dutch"),     QStringLiteral("French"),
            QStringLiteral("German"),    QStringLiteral("Spanish"),   QStringLiteral("Italian"),
            QStringLiteral("Croatian"),  QStringLiteral("Turkish"),   QStringLiteral("Danish"),
            QStringLiteral("Swedish"),   QStringLiteral("Russian"),   QStringLiteral("Polish"),
            QStringLiteral("Chinese"),   QStringLiteral("Norwegian"), QStringLiteral("Catalan"),
            QStringLiteral("Hungarian"), QStringLiteral("Ukrainian")};
}

} // namespace vandrel::i18n
