#pragma once
// The help program's window: the user guide, compiled in, in a text browser.

#include <QWidget>

class QTextBrowser;
class QUrl;

namespace vandrel::help {

class GuideWindow : public QWidget {
    Q_OBJECT
public:
    // The guide's place among the program's resources.
    static const QString GuideUrl;

    explicit GuideWindow(QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }
    // The names of the guide's headings, the targets of its "#name" links.
    QStringList anchors() const { return anchors_; }

    // A click on a link: "#name" moves to that heading of the guide; a web
    // or mail address goes to the desktop's own program for it.
    void followLink(const QUrl& link);

private:
    QTextBrowser* browser_;
    QStringList anchors_;
};

} // namespace vandrel::help
