#pragma once
// A query dataset on a connection: the SELECT's result held in memory with a current record,
// the states inactive / browse / edit / insert, navigation, locate, a filter evaluated in the
// program, editing with row writes by key (row_writer.h: bound parameters only), and the
// classic events. Data sources, grids and bound controls follow it through its signals.
// Owned by whoever opens it (usually beside its data source); lives on the user-interface
// thread.

#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <vector>

#include "data/field.h"
#include "data/field_def.h"
#include "data/field_filter.h"
#include "data/result_loader.h"
#include "data/row_store.h"

namespace data {

class Connection;
class RowWriter;

class Dataset : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    enum LocateOption { NoLocateOptions = 0, CaseInsensitive = 1, PartialKey = 2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    // Event handlers run synchronously inside the operation, in the classic order; an
    // exception from one ends the operation and reaches its caller. A "before" handler may
    // throw data::Abort to abandon the operation silently.
    using Handler = std::function<void(Dataset&)>;

    explicit Dataset(Connection* connection, QObject* parent = nullptr);
    ~Dataset() override;

    // --- Statement -----------------------------------------------------------------------
    // The SELECT, one entry per line; `params` are bound to its "?" placeholders in order.
    void setSql(const QStringList& lines, const QVariantList& params = {});
    const QStringList& sql() const { return sql_; }
    QString sqlText() const { return sql_.join(QLatin1Char('\n')); }
    const QVariantList& params() const { return params_; }
    // Close, clear the text, add `line`, open. The filter stays in force.
    void replaceSql(const QString& line, const QVariantList& params = {});
    // Table that row writes go to: the one named after FROM unless set here.
    QString updateTable() const;
    void setUpdateTable(const QString& table) { updateTable_ = table; }
    // Key of row writes ("ID" unless set).
    const QString& keyField() const { return keyField_; }
    void setKeyField(const QString& name) { keyField_ = name; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    bool isReadOnly() const { return readOnly_; }
    void setFetchPath(FetchPath path) { fetchPath_ = path; }

    // --- Fields ----------------------------------------------------------------------------
    // Persistent fields: the columns the dataset must find in its result, with their types
    // and sizes, plus calculated ones. Without them the fields come from each result.
    void setFields(const QList<FieldDef>& fields);
    const QList<FieldDef>& fields() const { return fields_; }
    int fieldCount() const { return static_cast<int>(fields_.size()); }
    // Index of the field named `name` (ignoring case), -1 when there is none.
    int fieldIndex(const QString& name) const;
    const FieldDef& fieldDef(int index) const { return fields_[index]; }
    // Throws DatabaseError when there is no such field.
    Field field(const QString& name);
    void setFieldTag(const QString& name, int tag);

    // --- Life ------------------------------------------------------------------------------
    void open();
    // Closes; an edit in progress is dropped.
    void close();
    bool isActive() const { return state_ != State::Inactive; }
    State state() const { return state_; }
    // Runs the SELECT again and stays on the same record (by key) when it is still there.
    void refresh();

    // --- Navigation --------------------------------------------------------------------------
    // Moving posts a modified record first (and drops an unmodified new one).
    void first();
    void next();
    void prior();
    void last();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty() const { return view_.empty(); }
    int recordCount() const { return static_cast<int>(view_.size()); }
    // 1-based position of the current record in the (filtered) result; 0 when empty.
    int recNo() const { return cur_ + 1; }
    void setRecNo(int recNo);
    // Moves to the first record whose field equals `value` (or begins with it, PartialKey),
    // optionally ignoring case; stays put and gives false when there is none.
    bool locate(const QString& field, const QVariant& value, LocateOptions options = NoLocateOptions);

    // --- Filter ------------------------------------------------------------------------------
    void setFilter(const FieldFilter& filter);
    void setFilterText(const QString& text) { setFilter(FieldFilter::fromText(text)); }
    const FieldFilter& filter() const { return filter_; }
    QString filterText() const { return filter_.text(); }
    void setFiltered(bool filtered);
    bool isFiltered() const { return filtered_; }

    // --- Editing -----------------------------------------------------------------------------
    // Edit on an empty dataset starts a new record instead; in edit or insert it does nothing.
    void edit();
    void append();
    void insert();
    // Writes the record (INSERT of every column but the key, which is read back; UPDATE of the
    // changed columns by key). A text longer than its field is refused before anything is
    // written; on any error the record stays in edit and DatabaseError is thrown. When another
    // desk changed the same fields since they were read (RowChangedElsewhere), the row is also read
    // again: a second post writes these changes knowingly, a cancel shows the other desk's.
    void post();
    void cancel();
    // Deletes the current record (DELETE by key); the next one becomes current, or the one
    // before when it was the last. Gives false when a before-delete handler abandoned it.
    bool deleteRecord();
    bool isModified() const { return modified_; }
    // Posts a modified record, drops an unmodified one.
    void checkBrowseMode();

    // --- Values ------------------------------------------------------------------------------
    // Of the current record (or of the record being calculated, inside the calc handler).
    QVariant value(int field) const;
    QString text(int field) const;
    void setValue(int field, const QVariant& value);
    // Of any row of the result (0-based), as grids read them.
    QVariant valueAt(int row, int field) const;
    QString textAt(int row, int field) const;

    // --- Bound controls ------------------------------------------------------------------------
    // While disabled (calls nest), recordChanged and fieldChanged are held back; enabling
    // sends one recordChanged. State changes and row signals for grids still go out.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

    // --- Events ------------------------------------------------------------------------------
    void setOnNewRecord(Handler handler) { onNewRecord_ = std::move(handler); }
    void setBeforeEdit(Handler handler) { beforeEdit_ = std::move(handler); }
    void setAfterPost(Handler handler) { afterPost_ = std::move(handler); }
    void setBeforeDelete(Handler handler) { beforeDelete_ = std::move(handler); }
    void setAfterDelete(Handler handler) { afterDelete_ = std::move(handler); }
    void setAfterRefresh(Handler handler) { afterRefresh_ = std::move(handler); }
    void setOnCalcFields(Handler handler) { onCalcFields_ = std::move(handler); }

signals:
    void stateChanged(data::Dataset::State state);
    // The current record moved or was reloaded.
    void recordChanged();
    // A value of the current record was assigned.
    void fieldChanged(int field);
    // The whole result changed (opened, closed, refreshed, filtered).
    void resultReset();
    // One row of the result (0-based) added, written or removed.
    void rowInserted(int row);
    void rowUpdated(int row);
    void rowRemoved(int row);
    // A field's definition (its tag) changed.
    void fieldsChanged();

private:
    using Row = RowStore::Row;

    void checkActive() const;
    void checkWritable() const;
    void setState(State state);
    void notifyRecord();
    void load(RowStore& store, QList<FieldDef>& fields) const;
    void rebuildView();
    bool passesFilter(Row row) const;
    int viewIndexOf(Row row) const;
    void startInsert(bool atEnd);
    void dropEdit();
    QVariant calculated(Row row, int field) const;
    void runCalc(Row row, bool fromBuffer) const;
    QVariant coerce(int field, const QVariant& value) const;
    void writeInsert(const RowWriter& writer);
    void writeUpdate(const RowWriter& writer);
    void rereadChangedRow(Row row);
    QVariant keyValue() const;
    QVariant rowValue(Row row, int field) const;

    Connection* connection_;
    QStringList sql_;
    QVariantList params_;
    QString updateTable_;
    QString keyField_ = QStringLiteral("ID");
    bool readOnly_ = false;
    FetchPath fetchPath_ = FetchPath::Native;

    QList<FieldDef> persistent_;
    QList<FieldDef> fields_;
    RowStore store_;
    std::size_t lastRowCount_ = 0;                // size of the last result, to size the next one
    mutable std::vector<std::uint8_t> calcDone_;  // per stored row: calculated fields are current
    std::vector<Row> all_;                        // every row, in the result's order
    std::vector<Row> view_;                       // the rows that pass the filter
    int cur_ = -1;                                // index in view_
    bool bof_ = true;
    bool eof_ = true;

    FieldFilter filter_;
    bool filtered_ = false;

    State state_ = State::Inactive;
    QVariantList buffer_;        // the record in edit or insert
    std::vector<bool> changed_;  // fields assigned since edit
    bool modified_ = false;
    std::size_t insertAt_ = 0;  // position in all_ of a record being inserted
    int restoreCur_ = -1;       // current record before an insert

    // The record being calculated: a stored row or the edit buffer.
    mutable bool calculating_ = false;
    mutable Row calcRow_ = 0;
    mutable bool calcFromBuffer_ = false;
    mutable QVariantList calcValues_;

    int controlsDisabled_ = 0;

    Handler onNewRecord_, beforeEdit_, afterPost_, beforeDelete_, afterDelete_, afterRefresh_, onCalcFields_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(Dataset::LocateOptions)

}  // namespace data
