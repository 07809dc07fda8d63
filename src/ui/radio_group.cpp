#include "ui/radio_group.h"

#include "ui/dpi.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>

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

protected:
    void nextCheckState() override {}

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

RadioGroup::RadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent)
{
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
    const int count = buttonCount();
    if (count == 0)
        return;
    const int dpi = logicalDpiY();
    const auto units = [dpi](int x) { return MulDiv(x, dpi, DesignPixelsPerInch); };
    const int textHeight = fontMetrics().height();
    const int space = std::max(0, height() - textHeight - units(5));
    const int buttonHeight = space / count;
    const int topMargin = textHeight + 1 + (space % count) / 2;
    const int buttonWidth = std::max(0, width() - units(10));
    for (int i = 0; i < count; ++i)
        buttons_[std::size_t(i)]->setGeometry(units(8), i * buttonHeight + topMargin, buttonWidth, buttonHeight);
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
    case Qt::Key_Left:
        clickButton((current + count - 1) % count);
        break;
    case Qt::Key_Down:
    case Qt::Key_Right:
        clickButton((current + 1) % count);
        break;
    case Qt::Key_Space:
        clickButton(current);
        break;
    default:
        QGroupBox::keyPressEvent(e);
        return;
    }
    showSelection();
}

void RadioGroup::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    showSelection();
}

void RadioGroup::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    showSelection();
}

} // namespace vandrel::ui
