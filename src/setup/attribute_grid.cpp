/*
 * A two-column name/value table whose value cells edit in place, writing each change at once
 * through a setter and reporting a refused text only when the edit ends. setRows builds one Row
 * per attribute, with an editor kind and a pick list chosen from its type. The delegate asks the
 * grid for these when an editor opens, forwards every change to valueEdited, and after the editor
 * is destroyed queues editEnded. valueEdited calls the setter and remembers the last refusal with
 * its row; editEnded shows that refusal once, then forgets it. Moving to a row emits its name.
 */
#include "setup/attribute_grid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <exception>

#include "shell/dialogs.h"

namespace setup {

namespace {

constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;

// Gives an empty text for any editor other than the two the delegate makes.
QString editorText(QWidget* editor) {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) return line->text();
    return {};
}

}  // namespace

// Makes the in-place editor each row asks for and passes its every change to the grid.
class AttributeGrid::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(AttributeGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        const int row = index.row();
        // The change handler holds a guarded grid pointer, so a change that arrives after the grid
        // is gone is dropped.
        QPointer<AttributeGrid> grid = grid_;
        const auto edited = [grid, row](const QString& text) {
            if (grid) grid->valueEdited(row, text);
        };
        switch (grid_->editorKindAt(row)) {
            case EditorKind::Pick:
            case EditorKind::PickOrType: {
                auto* combo = new QComboBox(parent);
                // Only an option row gets an editable list; a fixed option gets a pick-only list,
                // and a bool row also gets the editable one.
                combo->setEditable(grid_->editorKindAt(row) == EditorKind::PickOrType);
                // Typed text that matches no entry is the operator's text, not a new entry.
                combo->setInsertPolicy(QComboBox::NoInsert);
                combo->addItems(grid_->pickListAt(row));
                // Every keystroke is written as typed; completing it would write entries never typed.
                if (combo->isEditable()) combo->setCompleter(nullptr);
                // The combo itself is the connection's context, so the connection ends with the
                // editor.
                QObject::connect(combo, &QComboBox::currentTextChanged, combo, edited);
                return combo;
            }
            // Text rows fall through to the line edit below.
            case EditorKind::Text:
                break;
        }
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        QObject::connect(line, &QLineEdit::textChanged, line, edited);
        return line;
    }

    // The editor opens on the text shown, writing nothing.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        // Signals stay blocked while the text is loaded, so opening an editor never calls the
        // setter.
        const QSignalBlocker quiet(editor);
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            // Gives -1 when the shown text is none of the entries.
            const int at = combo->findText(text, Qt::MatchExactly);
            if (combo->isEditable()) {
                // The text is then set over the index, so a value outside the entries still shows
                // as it was.
                combo->setCurrentIndex(at);
                combo->setEditText(text);
            } else {
                // A pick-only list whose value is not an entry opens with nothing selected (index
                // -1).
                combo->setCurrentIndex(at);
            }
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(text);
        }
    }

    // The cell keeps the text the edit ended with, whether the setter took it or not.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, editorText(editor), Qt::EditRole);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        const int row = index.row();
        QStyledItemDelegate::destroyEditor(editor, index);
        // After the view has finished with the editor: a message box must not run inside its teardown.
        QPointer<AttributeGrid> grid = grid_;
        // The grid is the call's context and the guarded pointer is checked, so nothing runs if
        // the grid is deleted before the call is delivered.
        QMetaObject::invokeMethod(
            grid_,
            [grid, row] {
                if (grid) grid->editEnded(row);
            },
            Qt::QueuedConnection);
    }

private:
    AttributeGrid* grid_;
};

AttributeGrid::AttributeGrid(QWidget* parent) : QTableWidget(parent) {
    setColumnCount(2);
    setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value")});
    horizontalHeader()->setStretchLastSection(true);
    horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::ResizeToContents);
    verticalHeader()->setVisible(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // All triggers are on, so moving to a cell, clicking it or typing on it opens its editor at
    // once.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    // Only the value column gets the delegate; name cells are never editable anyway.
    setItemDelegateForColumn(kValueColumn, new Delegate(this));
    // Rows outside rows_, such as -1 when the current cell is cleared, emit nothing.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (row >= 0 && row < static_cast<int>(rows_.size())) emit rowSelected(nameAt(row));
    });
}

AttributeGrid::~AttributeGrid() = default;

// The choice uses the shown text, so a default alone is enough. An option row with a value or a
// default gets an editable list, a fixed option a pick-only list, and either one with nothing
// shown gets a line edit.
AttributeGrid::EditorKind AttributeGrid::editorFor(const QString& type, const QString& shownValue) {
    const bool option = type == QLatin1String(kTypeOption);
    const bool fixed = type == QLatin1String(kTypeOptionFixed);
    if ((option || fixed) && !shownValue.isEmpty()) return fixed ? EditorKind::Pick : EditorKind::PickOrType;
    if (type == QLatin1String(kTypeBool)) return EditorKind::PickOrType;
    return EditorKind::Text;
}

// Commas inside double quotes do not split, and the quotes are dropped: a,"b,c",d gives a, then
// b,c, then d. An empty text gives no entries, while "a," gives a and an empty last entry.
QStringList AttributeGrid::splitOptions(const QString& options) {
    QStringList entries;
    if (options.isEmpty()) return entries;
    QString entry;
    bool quoted = false;
    for (const QChar c : options) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (c == QLatin1Char(',') && !quoted) {
            entries << entry;
            entry.clear();
        } else {
            entry += c;
        }
    }
    entries << entry;
    return entries;
}

void AttributeGrid::setRows(const std::vector<AttributeRow>& rows) {
    // A pending refusal belongs to the old rows and is dropped with them.
    refusedRow_ = -1;
    refusal_.clear();
    rows_.clear();
    // The count goes to 0 first, so every old item is deleted before the new ones are made.
    setRowCount(0);
    setRowCount(static_cast<int>(rows.size()));
    int r = 0;
    for (const AttributeRow& attribute : rows) {
        Row row;
        row.attribute = attribute;
        // An empty value shows the default text, and the editor kind is chosen from that shown
        // text.
        const QString shown = attribute.value.isEmpty() ? attribute.defaultText : attribute.value;
        row.kind = editorFor(attribute.type, shown);
        // Bool rows always offer true and false; option rows split their options text.
        if (row.kind != EditorKind::Text)
            row.pickList = attribute.type == QLatin1String(kTypeBool)
                               ? QStringList{QStringLiteral("true"), QStringLiteral("false")}
                               : splitOptions(attribute.options);
        rows_.push_back(row);
        auto* name = new QTableWidgetItem(attribute.name);
        // Name cells can be selected but never edited.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        name->setToolTip(attribute.help);
        setItem(r, kNameColumn, name);
        auto* value = new QTableWidgetItem(shown);
        value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        setItem(r, kValueColumn, value);
        ++r;
    }
}

QString AttributeGrid::nameAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size())
               ? rows_[static_cast<std::size_t>(row)].attribute.name
               : QString();
}

QString AttributeGrid::valueAt(int row) const {
    // Reads the cell itself, so it returns the text the edit ended with even when the setter
    // refused it.
    const QTableWidgetItem* cell = item(row, kValueColumn);
    return cell != nullptr ? cell->text() : QString();
}

// Rows out of range fall back to a line edit.
AttributeGrid::EditorKind AttributeGrid::editorKindAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].kind
                                                            : EditorKind::Text;
}

QStringList AttributeGrid::pickListAt(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) ? rows_[static_cast<std::size_t>(row)].pickList
                                                            : QStringList();
}

// The first row with the name wins; -1 when there is none.
int AttributeGrid::rowOf(const QString& name) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].attribute.name == name) return static_cast<int>(i);
    return -1;
}

void AttributeGrid::valueEdited(int row, const QString& text) {
    const QString name = nameAt(row);
    // For a row outside rows_, or with no setter, the edit stays in the cell only.
    if (name.isEmpty() || !setter_) return;
    try {
        setter_(name, text);
        // A later accepted text clears that row's refusal, so only a refusal of the final text is
        // ever shown.
        if (refusedRow_ == row) {
            refusedRow_ = -1;
            refusal_.clear();
        }
    } catch (const std::exception& error) {
        // Half-typed texts are often refused on the way to a good one; only the text the edit ends
        // with counts.
        refusedRow_ = row;
        refusal_ = QString::fromUtf8(error.what());
    }
}

void AttributeGrid::editEnded(int row) {
    // Nothing is shown if the last refusal belongs to another row or a later accepted text has
    // cleared it.
    if (refusedRow_ != row || refusal_.isEmpty()) return;
    const QString message = refusal_;
    // Cleared before the box runs, so each refusal is shown only once.
    refusedRow_ = -1;
    refusal_.clear();
    // Shown over the grid's window with the application's display name as the title.
    shell::Dialogs::instance().message(window(), QApplication::applicationDisplayName(), message,
                                       QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace setup
