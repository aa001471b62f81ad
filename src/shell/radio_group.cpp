#include "shell/radio_group.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>
#include <algorithm>

namespace shell {

RadioGroup::RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent)
    : QGroupBox(title, parent), items_(items), buttons_(new QButtonGroup(this)) {
    columns = std::max(1, columns);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 4, 8, 4);
    grid->setSpacing(4);
    for (int i = 0; i < items_.size(); ++i) {
        auto* radio = new QRadioButton(items_.at(i), this);
        buttons_->addButton(radio, i);
        grid->addWidget(radio, i / columns, i % columns);
    }
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (!checked || id == lastIndex_) return;
        lastIndex_ = id;
        emit itemIndexChanged(id);
    });
}

int RadioGroup::itemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    if (index == itemIndex()) return;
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
