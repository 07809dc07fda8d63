#pragma once
// The selection rules of a one-column radio group, kept apart from any widget
// so that the window can drive and test the groups without a screen.

#include <QString>
#include <QStringList>
#include <functional>

namespace vandrel::ui {

class RadioGroupModel {
public:
    RadioGroupModel() = default;
    explicit RadioGroupModel(QStringList items, int itemIndex = -1);

    const QStringList& items() const { return items_; }
    int count() const { return int(items_.size()); }
    QString itemText(int index) const;

    // Replaces the items; the selection stays where it was, moved onto the
    // last item when the list got shorter. Raises no click.
    void setItems(const QStringList& items);
    // Replaces the items and puts the selection on `itemIndex` (-1: none) in
    // one change. Raises no click: the choice stays what it was.
    void setItems(const QStringList& items, int itemIndex);

    int itemIndex() const { return index_; }
    // A position below -1 becomes -1 and one beyond the last item the last
    // item. Asking for the current position changes nothing. Moving to an item
    // raises OnClick once, with the new position already in place; moving to
    // -1 clears the selection and raises nothing.
    void setItemIndex(int index);

    // What a click of the user on item `index` does: the same as setItemIndex.
    void clickItem(int index) { setItemIndex(index); }

    std::function<void()> OnClick;
    // For a view that mirrors the model: called after the items or the
    // selection changed, before OnClick.
    std::function<void()> onChanged;

private:
    QStringList items_;
    int index_ = -1;
};

} // namespace vandrel::ui
