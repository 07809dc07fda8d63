/*
 * Walks the document block by block and gives each heading that has text a unique anchor name
 * derived from it. The names are returned in document order, including those that were already in
 * place.
 */
#include "help/viewer/heading_anchors.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vandrel::help {

QString headingAnchorName(const QString& heading)
{
    QString name;
    const QString text = heading.trimmed();
    // Other characters are dropped: "What's new?" becomes "whats-new".
    for (const QChar c : text) {
        if (c.isLetterOrNumber() || c == u'_' || c == u'-')
            name += c.toLower();
        else if (c.isSpace())
            name += u'-';
    }
    return name;
}

QStringList addHeadingAnchors(QTextDocument* document)
{
    QStringList names;
    QSet<QString> taken;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() <= 0 || block.text().isEmpty())
            continue;
        const QString base = headingAnchorName(block.text());
        QString name = base;
        // Suffixed names count as taken too: "Setup", "Setup" and "Setup 1" become "setup",
        // "setup-1" and "setup-1-1".
        for (int n = 1; taken.contains(name); ++n)
            name = base + u'-' + QString::number(n);
        taken.insert(name);
        names.append(name);

        // A document that has its names already is left untouched: any
        // change to it would move the view back to the cursor.
        const QTextCharFormat current = block.begin().fragment().charFormat();
        if (current.isAnchor() && current.anchorNames() == QStringList{name})
            continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat anchor;
        anchor.setAnchor(true);
        anchor.setAnchorNames({name});
        // Merging sets only the anchor properties and keeps the heading's font and size.
        cursor.mergeCharFormat(anchor);
    }
    return names;
}

} // namespace vandrel::help
