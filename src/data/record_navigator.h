#pragma once
// A row of buttons that moves through and edits a data source's dataset: first, prior, next,
// last, insert, delete, edit, post, cancel, refresh. Which buttons show, their hints and
// whether a deletion is confirmed are settings of each navigator. Buttons enable by the
// dataset's state and position.

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <array>

class QToolButton;

namespace data {

class DataSource;

class RecordNavigator : public QWidget {
    Q_OBJECT
public:
    enum Button { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };
    static constexpr int kButtonCount = 10;

    explicit RecordNavigator(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);
    DataSource* dataSource() const { return source_; }

    void setVisibleButtons(const QList<Button>& buttons);
    // One hint per button, in button order; shown as tool tips and given as accessible names.
    void setHints(const QStringList& hints);
    // Whether Delete asks "Delete record?" first (it does unless told otherwise).
    void setConfirmDelete(bool confirm) { confirmDelete_ = confirm; }
    bool confirmDelete() const { return confirmDelete_; }

    QToolButton* button(Button which) const { return buttons_[which]; }
    // Runs a button's action as a click does.
    void click(Button which);
    // Re-evaluates which buttons are enabled.
    void updateButtons();

private:
    std::array<QToolButton*, kButtonCount> buttons_{};
    QPointer<DataSource> source_;
    QList<QMetaObject::Connection> links_;
    bool confirmDelete_ = true;
};

}  // namespace data
