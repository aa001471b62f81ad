#pragma once
// A two-column name/value grid that edits a list of self-describing settings (an engine option's
// attributes, a device's properties) without knowing what they are: each row brings its type word,
// value, default, allowed values and help, and the grid picks the cell editor from that. Every change
// of a value cell (each keystroke, each pick) goes at once to a setter, which may refuse it; a refused
// value is reported once, when the edit of that cell ends, not once per keystroke. Owned by the form
// that places it; user-interface thread.

#include <QStringList>
#include <QTableWidget>
#include <functional>
#include <vector>

namespace setup {

// Type words the grid gives an editor of their own; any other word gets a plain text cell.
inline constexpr char kTypeOption[] = "option";             // a pick list open to typing
inline constexpr char kTypeOptionFixed[] = "option_fixed";  // a pick list only
inline constexpr char kTypeBool[] = "bool";                 // "true"/"false", open to typing

struct AttributeRow {
    QString name;
    QString type;
    QString value;  // empty: the default is in effect
    QString defaultText;
    QString options;  // allowed values separated by commas
    QString help;
};

class AttributeGrid : public QTableWidget {
    Q_OBJECT
public:
    enum class EditorKind { Text, PickOrType, Pick };

    // Writes one value; throws std::exception, with a sentence for the operator, to refuse it.
    using Setter = std::function<void(const QString& name, const QString& value)>;

    explicit AttributeGrid(QWidget* parent = nullptr);
    ~AttributeGrid() override;

    void setSetter(Setter setter) { setter_ = std::move(setter); }

    // Fills the grid, one row per entry: its name, then its value or, when that is empty, its default.
    // Nothing is written.
    void setRows(const std::vector<AttributeRow>& rows);

    // The name (key) of a row, its editor and the entries of its pick list.
    QString nameAt(int row) const;
    QString valueAt(int row) const;
    EditorKind editorKindAt(int row) const;
    QStringList pickListAt(int row) const;
    int rowOf(const QString& name) const;

    // The editor a row gets: options ("option", "option_fixed") with a value shown pick from their list,
    // "bool" picks true or false; both but "option_fixed" can be typed into. Type words are compared
    // exactly.
    static EditorKind editorFor(const QString& type, const QString& shownValue);
    // An options text split at commas only: blanks stay part of an entry, double quotes group (a comma
    // inside them belongs to the entry; the quotes themselves are dropped).
    static QStringList splitOptions(const QString& options);

    // Hands one text of a value cell to the setter, as each change of the in-place editor does; a
    // refusal is kept to be reported when the edit ends. Public so that a page can drive the grid.
    void valueEdited(int row, const QString& text);
    // The edit of a cell ended: a refusal of the text it ended with is reported now, once.
    void editEnded(int row);

signals:
    // A row became the current one (selected), with its name.
    void rowSelected(const QString& name);

private:
    class Delegate;
    struct Row {
        AttributeRow attribute;
        EditorKind kind = EditorKind::Text;
        QStringList pickList;
    };

    std::vector<Row> rows_;
    Setter setter_;
    // The latest refusal during the current edit, for the row it belongs to; -1 when none.
    int refusedRow_ = -1;
    QString refusal_;
};

}  // namespace setup
