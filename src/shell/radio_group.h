#pragma once
// A titled group of mutually exclusive choices addressed by item index, like a radio group of
// the classic desktop toolkits: the index is -1 when nothing is chosen.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace shell {

class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)

public:
    // The items are laid out row by row in `columns` columns.
    RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    int itemIndex() const;
    // Chooses an item (-1: none). A change is announced as a click by the operator would be.
    void setItemIndex(int index);
    QRadioButton* button(int index) const;

signals:
    // Emitted whenever the chosen item changes, by the operator or by the program.
    void itemIndexChanged(int index);

private:
    QStringList items_;
    QButtonGroup* buttons_ = nullptr;
    int lastIndex_ = -1;
};

}  // namespace shell
