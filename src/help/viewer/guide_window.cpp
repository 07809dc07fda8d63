/*
 * Loads the Markdown guide into a text browser that fills the window, then names its headings so
 * that links inside the guide have somewhere to land. Clicks come back to followLink, which either
 * scrolls or hands the address to the desktop.
 */
#include "help/viewer/guide_window.h"

#include "help/viewer/heading_anchors.h"

#include <QDesktopServices>
#include <QKeySequence>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vandrel::help {

namespace {

// The window's size in units of a 96-dpi screen.
constexpr int DesignWidth = 760;
constexpr int DesignHeight = 680;

} // namespace

const QString GuideWindow::GuideUrl = QStringLiteral("qrc:/guide/user-guide.md");

GuideWindow::GuideWindow(QWidget* parent) : QWidget(parent), browser_(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("GuideWindow"));
    setWindowTitle(QStringLiteral("Vandrel Help"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);

    browser_->setObjectName(QStringLiteral("GuideBrowser"));
    // An eighth of an inch: 12 pixels at 96 dpi.
    browser_->document()->setDocumentMargin(logicalDpiX() / 8.0);
    // Links are ours to follow: the browser would load the guide anew for a
    // "#name" and lose the names of its headings on the way.
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, &GuideWindow::followLink);
    browser_->setSource(QUrl(GuideUrl), QTextDocument::MarkdownResource);
    // Must follow setSource, which replaces the document's content and with it any names set
    // earlier.
    anchors_ = addHeadingAnchors(browser_->document());

    const auto shortcut = [this](const QKeySequence& keys, auto slot) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence::Close, [this] { close(); });
    shortcut(QKeySequence::Quit, [this] { close(); });
    shortcut(QKeySequence(Qt::Key_Escape), [this] { close(); });
    shortcut(QKeySequence(Qt::ALT | Qt::Key_Home), [this] { browser_->verticalScrollBar()->setValue(0); });

    // Multiplied before dividing, since 144 / 96 is 1 in integers: at 144 dpi the window becomes
    // 1140 by 1020.
    resize(DesignWidth * logicalDpiX() / 96, DesignHeight * logicalDpiY() / 96);
}

void GuideWindow::followLink(const QUrl& link)
{
    const QUrl guide(GuideUrl);
    // A bare "#name" becomes the guide's own address plus that fragment, while an absolute address
    // stays as it is, so one comparison tells them apart.
    const QUrl target = guide.resolved(link);
    if (target.adjusted(QUrl::RemoveFragment) == guide) {
        if (target.hasFragment())
            browser_->scrollToAnchor(target.fragment());
        return;
    }
    QDesktopServices::openUrl(target);
}

} // namespace vandrel::help
