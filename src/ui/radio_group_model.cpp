/*
 * Keeps the selected index between -1 and the last item by clamping it on each change before
 * onChanged runs; only setItemIndex goes on to OnClick.
 */
#include "ui/radio_group_model.h"

#include <algorithm>

namespace vandrel::ui {

RadioGroupModel::RadioGroupModel(QStringList items, int itemIndex) : items_(std::move(items))
{
    index_ = std::clamp(itemIndex, -1, count() - 1);
}

QString RadioGroupModel::itemText(int index) const
{
    return index >= 0 && index < count() ? items_.at(index) : QString();
}

void RadioGroupModel::setItems(const QStringList& items)
{
    items_ = items;
    // Index 2 becomes 1 when two items remain, and -1 when none do.
    index_ = std::min(index_, count() - 1);
    if (onChanged)
        onChanged();
}

void RadioGroupModel::setItems(const QStringList& items, int itemIndex)
{
    items_ = items;
    index_ = std::clamp(itemIndex, -1, count() - 1);
    if (onChanged)
        onChanged();
}

void RadioGroupModel::setItemIndex(int index)
{
    index = std::clamp(index, -1, std::max(-1, count() - 1));
    if (index == index_)
        return;
    index_ = index;
    if (onChanged)
        onChanged();
    // Tests index_ rather than index because onChanged may have cleared the selection meanwhile,
    // which then raises no click.
    if (index_ >= 0 && OnClick)
        OnClick();
}

} // namespace vandrel::ui
