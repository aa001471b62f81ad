#pragma once
// A titled group of mutually exclusive choices addressed by item index, like a radio group of
// the classic desktop toolkits: the index is -1 when nothing is chosen. Forms place it as a
// promoted group box and give it its items and columns as properties.

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace shell {

class RadioGroup : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QStringList items READ items WRITE setItems)
    Q_PROPERTY(int columns READ columns WRITE setColumns)
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)

public:
    explicit RadioGroup(QWidget* parent = nullptr);
    // The items are laid out row by row in `columns` columns.
    RadioGroup(const QString& title, const QStringList& items, int columns, QWidget* parent = nullptr);

    QStringList items() const { return items_; }
    // New items or columns replace the buttons; nothing is chosen afterwards.
    void setItems(const QStringList& items);
    int columns() const { return columns_; }
    void setColumns(int columns);
    int itemIndex() const;
    // Chooses an item (-1: none). A change is announced as a click by the operator would be.
    void setItemIndex(int index);
    QRadioButton* button(int index) const;

signals:
    // Emitted whenever the chosen item changes, by the operator or by the program.
    void itemIndexChanged(int index);

private:
    void rebuild();

    QStringList items_;
    int columns_ = 1;
    QButtonGroup* buttons_ = nullptr;
    int lastIndex_ = -1;
};

}  // namespace shell
