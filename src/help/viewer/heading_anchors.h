#pragma once
// Names for the headings of a Markdown document, the targets of its "#name" links.
// They are the names the guide's links use where it is read on the web.

#include <QString>
#include <QStringList>

class QTextDocument;

namespace vandrel::help {

// A heading's name in links: lower case, spaces as hyphens, letters, digits,
// hyphens and underscores kept, anything else left out ("Access to the
// port: the dialout group" -> "access-to-the-port-the-dialout-group").
QString headingAnchorName(const QString& heading);

// Makes every heading of `document` an anchor under its name; a name already
// taken gets "-1", "-2", ... Headings that carry their name already are not
// touched. Returns the names in document order.
QStringList addHeadingAnchors(QTextDocument* document);

} // namespace vandrel::help
