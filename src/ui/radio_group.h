// A one-column group of radio buttons that shows and edits a RadioGroupModel.
#pragma once

#include "ui/radio_group_model.h"

#include <QGroupBox>

#include <vector>

class QRadioButton;

namespace vandrel::ui {

// The buttons mirror the model: they are rebuilt when its items change and
// the checked one follows its selection (none checked for -1). A click of the
// user on a button goes to model().clickItem; a change made by code through
// the model raises nothing beyond what the model itself raises.
//
// Like a radio group of the Windows dialog manager, the group is one stop in
// the tab order (when it has items): it takes the focus itself, shows it on the
// selected button (the first when none is selected), and the arrow keys select
// the previous or next item; Space selects the focused item. A click anywhere
// on a button's row selects it.
//
// To assistive technology the items are radio buttons, named by their texts,
// and the item that shows the focus is the focused one.
//
// A caption wider than the group (a long translation) wraps onto more lines
// inside the group's fixed size, above its frame, rather than being cut off.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& caption = {}, QWidget* parent = nullptr);
    ~RadioGroup() override;

    RadioGroupModel& model() { return model_; }
    const RadioGroupModel& model() const { return model_; }

    int buttonCount() const { return int(buttons_.size()); }
    QRadioButton* button(int index) const;

    // The item that shows the focus while the group has it.
    int focusItem() const;

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    class Button;
    class ItemAccessible;

    void modelChanged();
    void syncButtons();
    void showSelection();
    void arrangeButtons();
    // The caption's height beyond one line, 0 when it fits on one.
    int extraCaptionHeight() const;
    int captionWidth() const;
    // Both measures of the caption for the group as it is now, taken once
    // for each caption, width, font and density: every measure runs the text
    // through the shaper, and arranging and painting ask for them often.
    struct CaptionMeasure {
        QString caption;
        int groupWidth = -1;
        int dpi = 0;
        QFont font;
        int width = 1;
        int extra = 0;
    };
    const CaptionMeasure& captionMeasure() const;
    void clickButton(int index);
    void announceFocusItem();

    RadioGroupModel model_;
    std::vector<Button*> buttons_;
    // Where the focus shows while nothing is selected.
    int cursor_ = 0;
    // The caption the buttons were last arranged under; a new one (set
    // through QGroupBox::setTitle, which tells no one) may need other lines.
    QString arrangedCaption_;
    mutable CaptionMeasure captionMeasure_;
};

} // namespace vandrel::ui
