/*
 * Copies a caption, dropping each "&" but keeping the character after it: "&Save" gives "Save",
 * "A&&B" gives "A&B".
 */
#include "ui/access_key.h"

namespace vandrel::ui {

QString withoutAccessKey(const QString& caption)
{
    QString text;
    text.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == u'&' && ++i == caption.size())
            break;
        text += caption.at(i);
    }
    return text;
}

} // namespace vandrel::ui
