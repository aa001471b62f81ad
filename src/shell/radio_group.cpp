/*
 * Builds a group box of radio buttons from a list of items. Each button is registered in a
 * QButtonGroup under its item index and placed row by row in a grid. rebuild replaces every button
 * and the layout when the items or the column count change. Operator clicks and setItemIndex both
 * report through itemIndexChanged, and lastIndex_ keeps the same index from being reported twice.
 */
#include "shell/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace shell {

RadioGroup::RadioGroup(QWidget* parent) : QGroupBox(parent), buttons_(new QButtonGroup(this)) {
    rebuild();
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // The unchecked half of each switch is ignored, so one change emits once, with the new id.
        if (!checked || id == lastIndex_) return;
        lastIndex_ = id;
        emit itemIndexChanged(id);
    });
}

RadioGroup::RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : RadioGroup(parent) {
    setTitle(title);
    items_ = items;
    columns_ = std::max(1, columns);
    rebuild();
}

void RadioGroup::setItems(const QStringList& items) {
    if (items == items_) return;
    items_ = items;
    rebuild();
}

void RadioGroup::setColumns(int columns) {
    columns = std::max(1, columns);
    if (columns == columns_) return;
    columns_ = columns;
    rebuild();
}

void RadioGroup::rebuild() {
    const int chosen = itemIndex();
    qDeleteAll(buttons_->buttons());
    lastIndex_ = -1;
    // A fresh grid, so that no row or column of an earlier arrangement lingers.
    delete layout();
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setSpacing(4);
    for (int i = 0; i < items_.size(); ++i) {
        auto* radio = new QRadioButton(items_.at(i), this);
        buttons_->addButton(radio, i);
        // Example: item 4 in 3 columns lands at row 1, column 1.
        grid->addWidget(radio, i / columns_, i % columns_);
    }
    if (chosen >= 0) emit itemIndexChanged(-1);
}

int RadioGroup::itemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (index == itemIndex()) return;
    // An index with no button, such as -1, falls through to clearing the choice. Checking a real
    // button emits through the idToggled connection.
    if (QAbstractButton* radio = buttons_->button(index)) {
        radio->setChecked(true);
        return;
    }
    // Clearing the choice needs the exclusivity lifted for a moment.
    buttons_->setExclusive(false);
    if (QAbstractButton* checked = buttons_->checkedButton()) checked->setChecked(false);
    buttons_->setExclusive(true);
    lastIndex_ = -1;
    emit itemIndexChanged(-1);
}

QRadioButton* RadioGroup::button(int index) const {
    return qobject_cast<QRadioButton*>(buttons_->button(index));
}

}  // namespace shell
