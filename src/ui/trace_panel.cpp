#include "ui/trace_panel.h"

#include "ui/access_key.h"
#include "link/visible_text.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace vandrel::ui {

namespace {

// The line as a QTextDocument takes it: only CR LF pairs break it.
QString lineForDocument(const QString& line)
{
    QString text;
    text.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\r' && i + 1 < line.size() && line.at(i + 1) == u'\n') {
            text += u'\n';
            ++i;
        } else if (c != u'\r' && c != u'\n') {
            text += c;
        }
    }
    return text;
}

} // namespace

TracePanel::TracePanel(Window window) : QObject(&window.widget), window_(std::move(window))
{
    setObjectName(QStringLiteral("TracePanel"));
    QWidget* parent = &window_.widget;

    TraceMemo = new QPlainTextEdit(parent);
    TraceMemo->setObjectName(QStringLiteral("TraceMemo"));
    TraceMemo->setGeometry(window_.designRect(363, 104, 185, 384));
    TraceMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    TraceMemo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    TraceMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TraceMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the memo, as in a memo that does not want tabs.
    TraceMemo->setTabChangesFocus(true);
    TraceMemo->setPlainText(QStringLiteral("\n"));
    // A long session, or a modem that streams data, must not grow the trace
    // without end: it keeps its last lines and the empty line that waits for
    // the next one, and drops the oldest.
    TraceMemo->setMaximumBlockCount(TraceLinesKept + 1);
    // That also ends the undo history, which Qt cannot keep across dropped
    // lines: trace lines cannot be undone (Ctrl+Z must not eat them), and
    // the history cannot grow with every line of a long session.
    TraceMemo->document()->setUndoRedoEnabled(false);
    follow_.setSingleShot(true);
    follow_.setInterval(TraceFollowMs);
    connect(&follow_, &QTimer::timeout, this, &TracePanel::followTrace);
    // Lines of a batch still unwritten when an event loop waits (a message
    // box amid a delivery) are written then.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TracePanel::writePending);

    TraceCheckbox = new QCheckBox(parent);
    TraceCheckbox->setObjectName(QStringLiteral("TraceCheckbox"));
    TraceCheckbox->setGeometry(window_.designRect(304, 70, 20, 17));

    ClearButton = new QPushButton(QStringLiteral("Erase trace"), parent);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    ClearButton->setGeometry(window_.designRect(376, 61, 153, 37));
    ClearButton->setAutoDefault(false);

    // Reads with the check box as one labelled check box, yet clicking it does
    // nothing: it is no buddy and takes no focus.
    TraceLabel = new QLabel(QStringLiteral("Trace"), parent);
    TraceLabel->setObjectName(QStringLiteral("TraceLabel"));
    TraceLabel->setGeometry(window_.designRect(184, 71, 114, 15));
    TraceLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    TraceLabel->setFocusPolicy(Qt::NoFocus);

    beyondNarrowEdge_ = {{{TraceMemo, TraceMemo->focusPolicy()}, {ClearButton, ClearButton->focusPolicy()}}};

    // Any change of the mark, as the class library's OnClick: also one made
    // by assistive technology's "toggle", which is no click.
    connect(TraceCheckbox, &QCheckBox::toggled, this, &TracePanel::TraceCheckboxClick);
    connect(ClearButton, &QPushButton::clicked, this, &TracePanel::ClearButtonClick);
    // Whatever sizes the window (the rule, the user, the window system),
    // the focus stays on what is in view.
    window_.widget.installEventFilter(this);
}

void TracePanel::followInTabOrder(QWidget* previous)
{
    QWidget::setTabOrder(previous, TraceMemo);
    QWidget::setTabOrder(TraceMemo, TraceCheckbox);
    QWidget::setTabOrder(TraceCheckbox, ClearButton);
}

void TracePanel::nameControls(const QString& traceName)
{
    // The check box reads as one with the label beside it.
    TraceCheckbox->setAccessibleName(withoutAccessKey(TraceLabel->text()));
    TraceMemo->setAccessibleName(traceName);
}

void TracePanel::startNarrow()
{
    ShowTrace = false;
    CheckFormSize();
}

void TracePanel::CheckFormSize()
{
    // A frame thinner than the design's 16 units (or none) must not bring
    // the trace's left edge into the narrow window.
    window_.setWholeWidth(ShowTrace ? WideWidth : NarrowWidth, ShowTrace ? 0 : TraceMemo->x());
    // A hidden window gets its resize event only when shown.
    keepFocusInView();
}

void TracePanel::TraceCheckboxClick()
{
    ShowTrace = TraceCheckbox->isChecked();
    CheckFormSize();
}

void TracePanel::ClearButtonClick()
{
    TraceMemo->clear();
}

void TracePanel::appendTrace(const QString& line)
{
    pending_.append(link::visibleText(line));
    if (batches_ == 0)
        writePending();
}

QStringList TracePanel::lines()
{
    writePending();
    return TraceMemo->toPlainText().split(QLatin1Char('\n'));
}

void TracePanel::writePending()
{
    if (pending_.isEmpty())
        return;
    const QStringList lines = std::exchange(pending_, {});
    QTextDocument* document = TraceMemo->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    // A block's length counts the separator after it: 1 is an empty line.
    bool lastLineEmpty = cursor.block().length() <= 1;
    QString text;
    for (const QString& line : lines) {
        const QString shown = lineForDocument(line);
        if (lastLineEmpty) {
            text += shown;
            text += u'\n';
        } else {
            text += u'\n';
            text += shown;
        }
        lastLineEmpty = text.endsWith(u'\n');
    }
    // One edit, so the document lays the new lines out once.
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    // A modem that streams data would have the trace scrolled and repainted
    // for every line; the view catches up once for a burst of lines instead.
    if (!follow_.isActive()) {
        TraceMemo->viewport()->setUpdatesEnabled(false);
        follow_.start();
    }
}

void TracePanel::followTrace()
{
    QTextCursor end(TraceMemo->document());
    end.movePosition(QTextCursor::End);
    TraceMemo->setTextCursor(end);
    TraceMemo->ensureCursorVisible();
    TraceMemo->viewport()->setUpdatesEnabled(true);
}

// A control out of view is out of the tab order too, so that the focus never
// goes where it cannot be seen; it is back once the window shows it.
void TracePanel::keepFocusInView()
{
    const int width = window_.widget.width();
    for (const auto& [control, policy] : beyondNarrowEdge_) {
        const bool inView = control->geometry().center().x() < width;
        control->setFocusPolicy(inView ? policy : Qt::NoFocus);
        if (!inView && control->hasFocus())
            TraceCheckbox->setFocus(Qt::OtherFocusReason);
    }
}

bool TracePanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_.widget && event->type() == QEvent::Resize)
        keepFocusInView();
    return QObject::eventFilter(watched, event);
}

} // namespace vandrel::ui
