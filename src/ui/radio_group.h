// A one-column group of radio buttons that shows and edits a RadioGroupModel.
#pragma once

#include "link/radio_group_model.h"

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
// the previous or next item; Space selects the focused item.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit RadioGroup(const QString& caption = {}, QWidget* parent = nullptr);
    ~RadioGroup() override;

    link::RadioGroupModel& model() { return model_; }
    const link::RadioGroupModel& model() const { return model_; }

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

private:
    class Button;

    void modelChanged();
    void syncButtons();
    void showSelection();
    void arrangeButtons();
    void clickButton(int index);

    link::RadioGroupModel model_;
    std::vector<Button*> buttons_;
    // Where the focus shows while nothing is selected.
    int cursor_ = 0;
};

} // namespace vandrel::ui
