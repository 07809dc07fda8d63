#include "ui/radio_group.h"

#include "ui/access_key.h"
#include "ui/dpi.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QStylePainter>

#include <algorithm>

namespace vandrel::ui {

// A radio button that never changes its own check mark: the group sets it from
// the model, so that "none checked" is possible and a click on the checked
// button leaves it checked. It takes no focus of its own; the group draws the
// focus on it.
class RadioGroup::Button : public QRadioButton {
public:
    explicit Button(RadioGroup* group) : QRadioButton(group), group_(group)
    {
        setAutoExclusive(false);
        setFocusPolicy(Qt::NoFocus);
    }

    RadioGroup* owner() const { return group_; }

protected:
    void nextCheckState() override {}

    // The whole row, as a Windows radio button: the group's rows are tall,
    // and a click beside a short text must not go unanswered.
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        if (group_->hasFocus() && group_->button(group_->focusItem()) == this)
            option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
        painter.drawControl(QStyle::CE_RadioButton, option);
    }

private:
    RadioGroup* group_;
};

// The item as assistive technology sees it. Qt names a button that is not
// auto-exclusive a check box, yet the items are exclusive: the group checks
// one or none. The item is focusable through its group and shows as focused
// while the group shows the focus on it; "press" clicks it as the user would.
class RadioGroup::ItemAccessible : public QAccessibleWidget {
public:
    explicit ItemAccessible(Button* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        const auto* button = static_cast<const Button*>(widget());
        s.checkable = true;
        s.checked = button->isChecked();
        s.focusable = true;
        const RadioGroup* group = button->owner();
        s.focused = group->hasFocus() && group->button(group->focusItem()) == button;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty())
            return withoutAccessKey(static_cast<const Button*>(widget())->text());
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override
    {
        if (action == pressAction() && widget()->isEnabled())
            static_cast<Button*>(widget())->click();
        else
            QAccessibleWidget::doAction(action);
    }
    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == pressAction())
            return {QKeySequence(Qt::Key_Space).toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(action);
    }

    static QAccessibleInterface* factory(const QString&, QObject* object)
    {
        auto* button = dynamic_cast<Button*>(object);
        return button ? new ItemAccessible(button) : nullptr;
    }
};

RadioGroup::RadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent)
{
    static const bool itemsAccessible = [] {
        QAccessible::installFactory(&ItemAccessible::factory);
        return true;
    }();
    Q_UNUSED(itemsAccessible);
    setFocusPolicy(Qt::NoFocus);
    model_.onChanged = [this] { modelChanged(); };
}

RadioGroup::~RadioGroup()
{
    model_.onChanged = nullptr;
}

QRadioButton* RadioGroup::button(int index) const
{
    return index >= 0 && index < buttonCount() ? buttons_[std::size_t(index)] : nullptr;
}

int RadioGroup::focusItem() const
{
    if (model_.itemIndex() >= 0)
        return model_.itemIndex();
    return std::min(cursor_, buttonCount() - 1);
}

void RadioGroup::modelChanged()
{
    syncButtons();
    showSelection();
}

void RadioGroup::syncButtons()
{
    const QStringList& items = model_.items();
    const int wanted = int(items.size());
    bool changed = buttonCount() != wanted;
    while (buttonCount() > wanted) {
        // Later, not now: the change may come from within this button's own
        // click handler.
        buttons_.back()->hide();
        buttons_.back()->deleteLater();
        buttons_.pop_back();
    }
    while (buttonCount() < wanted) {
        auto* b = new Button(this);
        const int index = buttonCount();
        connect(b, &QAbstractButton::clicked, this, [this, index] { clickButton(index); });
        buttons_.push_back(b);
        b->show();
    }
    for (int i = 0; i < wanted; ++i) {
        if (buttons_[std::size_t(i)]->text() != items.at(i)) {
            buttons_[std::size_t(i)]->setText(items.at(i));
            changed = true;
        }
    }
    if (!changed)
        return;
    cursor_ = 0;
    // An empty group is no stop in the tab order, as in the Windows dialog
    // manager where the buttons are the stops.
    setFocusPolicy(wanted > 0 ? Qt::StrongFocus : Qt::NoFocus);
    arrangeButtons();
}

void RadioGroup::showSelection()
{
    for (int i = 0; i < buttonCount(); ++i) {
        buttons_[std::size_t(i)]->setChecked(i == model_.itemIndex());
        buttons_[std::size_t(i)]->update();
    }
}

// Spreads the buttons evenly over the height below the caption, one column,
// as the Windows radio group does.
void RadioGroup::arrangeButtons()
{
    arrangedCaption_ = title();
    const int count = buttonCount();
    if (count == 0)
        return;
    const int dpi = logicalDpiY();
    const auto units = [dpi](int x) { return MulDiv(x, dpi, DesignPixelsPerInch); };
    const int extra = extraCaptionHeight();
    // The rows start one pixel below the caption's line.
    int captionHeight = fontMetrics().height();
    int bottomMargin = units(5);
    if (extra > 0) {
        // The rows lose the height of the caption's further lines, and with
        // it the room by which a mark may reach above the frame: they keep
        // to the area the style gives the group's contents, moved down.
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QRect contents = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, this);
        captionHeight = contents.top() + extra - 1;
        bottomMargin = height() - contents.bottom();
    }
    const int space = std::max(0, height() - captionHeight - bottomMargin);
    const int buttonHeight = space / count;
    const int topMargin = captionHeight + 1 + (space % count) / 2;
    const int buttonWidth = std::max(0, width() - units(10));
    for (int i = 0; i < count; ++i)
        buttons_[std::size_t(i)]->setGeometry(units(8), i * buttonHeight + topMargin, buttonWidth, buttonHeight);
}

const RadioGroup::CaptionMeasure& RadioGroup::captionMeasure() const
{
    CaptionMeasure& measure = captionMeasure_;
    const QString caption = title();
    const int dpi = logicalDpiY();
    if (measure.groupWidth == width() && measure.dpi == dpi && measure.caption == caption && measure.font == font())
        return measure;
    measure.caption = caption;
    measure.groupWidth = width();
    measure.dpi = dpi;
    measure.font = font();
    // The width the style gives the caption's line: the group less the
    // caption's indent on both sides.
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    measure.width = std::max(1, width() - 2 * std::max(0, label.left()));
    measure.extra = 0;
    const QFontMetrics metrics = fontMetrics();
    if (!caption.isEmpty() && metrics.size(Qt::TextShowMnemonic, caption).width() > measure.width) {
        const QRect wrapped = metrics.boundingRect(QRect(0, 0, measure.width, QWIDGETSIZE_MAX),
                                                   Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
        measure.extra = std::max(0, wrapped.height() - metrics.height());
    }
    return measure;
}

int RadioGroup::captionWidth() const
{
    return captionMeasure().width;
}

int RadioGroup::extraCaptionHeight() const
{
    return captionMeasure().extra;
}

void RadioGroup::paintEvent(QPaintEvent* e)
{
    if (arrangedCaption_ != title())
        arrangeButtons();
    const int extra = extraCaptionHeight();
    if (extra == 0) {
        QGroupBox::paintEvent(e);
        return;
    }
    // The style's own places for caption and frame, the frame moved down by
    // the caption's further lines.
    QStylePainter painter(this);
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    const QRect label = style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    QStyleOptionFrame frame;
    frame.QStyleOption::operator=(option);
    frame.features = option.features;
    frame.lineWidth = option.lineWidth;
    frame.midLineWidth = option.midLineWidth;
    frame.rect =
        style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this).adjusted(0, extra, 0, 0);
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
    const QRect lines(label.left(), label.top(), captionWidth(), label.height() + extra);
    // Styles whose frame line runs through the caption (Windows) leave the
    // caption's place free of it.
    painter.setClipRegion(QRegion(rect()).subtracted(fontMetrics().boundingRect(lines, flags, title())));
    painter.drawPrimitive(QStyle::PE_FrameGroupBox, frame);
    painter.setClipping(false);
    painter.drawItemText(lines, flags, palette(), isEnabled(), title(), QPalette::WindowText);
}

void RadioGroup::clickButton(int index)
{
    cursor_ = index;
    model_.clickItem(index);
}

bool RadioGroup::event(QEvent* e)
{
    // The caption's access key moves the focus into the group.
    if (e->type() == QEvent::Shortcut) {
        if (buttonCount() > 0)
            setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    // QGroupBox takes Space for a check box in its caption, which this group
    // has not: Space is the key that picks the item with the focus.
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        keyPressEvent(static_cast<QKeyEvent*>(e));
        return e->isAccepted();
    }
    return QGroupBox::event(e);
}

void RadioGroup::resizeEvent(QResizeEvent* e)
{
    QGroupBox::resizeEvent(e);
    arrangeButtons();
}

void RadioGroup::changeEvent(QEvent* e)
{
    QGroupBox::changeEvent(e);
    // Another style may indent the caption otherwise.
    if (e->type() == QEvent::StyleChange)
        captionMeasure_ = {};
    if (e->type() == QEvent::FontChange)
        arrangeButtons();
}

void RadioGroup::keyPressEvent(QKeyEvent* e)
{
    const int count = buttonCount();
    if (count == 0) {
        QGroupBox::keyPressEvent(e);
        return;
    }
    const int current = focusItem();
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left: clickButton((current + count - 1) % count); break;
    case Qt::Key_Down:
    case Qt::Key_Right: clickButton((current + 1) % count); break;
    case Qt::Key_Space: clickButton(current); break;
    default: QGroupBox::keyPressEvent(e); return;
    }
    showSelection();
    announceFocusItem();
}

void RadioGroup::focusInEvent(QFocusEvent* e)
{
    // Not QGroupBox's, which would hand the focus on to the first item: the
    // group itself keeps the focus and shows its selection.
    QWidget::focusInEvent(e); // NOLINT(bugprone-parent-virtual-call)
    showSelection();
    announceFocusItem();
}

// The group holds the focus, the item shows it: a screen reader is told of the
// item, after Qt has told it of the group.
void RadioGroup::announceFocusItem()
{
    if (!QAccessible::isActive())
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QRadioButton* item = hasFocus() ? button(focusItem()) : nullptr) {
                QAccessibleEvent focus(item, QAccessible::Focus);
                QAccessible::updateAccessibility(&focus);
            }
        },
        Qt::QueuedConnection);
}

void RadioGroup::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    showSelection();
}

} // namespace vandrel::ui
