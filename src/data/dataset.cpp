/*
 * Keeps a SELECT's result in a row store and shows it through two lists of row numbers: all_ holds
 * every stored row in result order, view_ the rows passing the filter, and cur_ is a position in
 * view_. open and refresh load a fresh store, rebuild the view and place the cursor, while
 * navigation, locate and the filter setters move only cur_ and the bof/eof flags. An edit collects
 * values in buffer_, one per field, and post hands them to a RowWriter, then patches the store and
 * both lists in place instead of reloading. Calculated fields are filled per stored row by the
 * calc handler on first read and kept until that row's calcDone_ flag is cleared.
 */
#include "data/dataset.h"

#include <QList>
#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <numeric>

#include "data/case_fold.h"
#include "data/connection.h"
#include "data/database_error.h"
#include "data/row_writer.h"
#include "data/wait_cursor.h"

namespace data {

namespace {

// Every refusal in this file goes through here, so callers always get a DatabaseError carrying the
// message as its text.
[[noreturn]] void fail(const QString& message) { throw DatabaseError(message.toStdString()); }

// Fifteen significant digits, so a stored 0.1 reads as "0.1" rather than its full binary
// expansion; 'g' switches to exponent form for very large or very small values.
QString numberText(double value) { return QString::number(value, 'g', 15); }

// The text used for display, filter and calculated-field locate: null gives an empty string, a
// double goes through numberText, anything else through QVariant's own conversion.
QString variantText(const QVariant& value) {
    if (value.isNull()) return QString();
    if (value.metaType().id() == QMetaType::Double) return numberText(value.toDouble());
    return value.toString();
}

}  // namespace

// A dataset is closed whenever its connection is about to disconnect, so no result stays open on a
// closed connection. A null connection is accepted here; load refuses it at open.
Dataset::Dataset(Connection* connection, QObject* parent) : QObject(parent), connection_(connection) {
    if (connection_) QObject::connect(connection_, &Connection::aboutToDisconnect, this, &Dataset::close);
}

Dataset::~Dataset() = default;

// --- Statement ----------------------------------------------------------------------------------

void Dataset::setSql(const QStringList& lines, const QVariantList& params) {
    // Closing first drops any edit and the old result; the new text takes effect only at the next
    // open.
    close();
    sql_ = lines;
    params_ = params;
}

void Dataset::replaceSql(const QString& line, const QVariantList& params) {
    close();
    sql_ = QStringList{line};
    params_ = params;
    open();
}

// The regular expression takes the first name after the first FROM, skipping an opening quote,
// bracket or backtick: "select * from [Items] where" gives Items, and "from main.Items" gives main
// because the dot ends the name.
QString Dataset::updateTable() const {
    if (!updateTable_.isEmpty()) return updateTable_;
    static const QRegularExpression from(QStringLiteral("\\bfrom\\s+[\"\\[`]?([A-Za-z_][A-Za-z0-9_]*)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = from.match(sqlText());
    return match.hasMatch() ? match.captured(1) : QString();
}

// --- Fields ---------------------------------------------------------------------------------------

void Dataset::setFields(const QList<FieldDef>& fields) {
    // Rows already read are addressed by field position, so the field list may only change while
    // closed.
    if (isActive()) fail(QStringLiteral("Fields cannot change while the dataset is open."));
    // persistent_ is the template each open and close starts from; fields_ is what the last load
    // made of it.
    persistent_ = fields;
    fields_ = fields;
}

int Dataset::fieldIndex(const QString& name) const {
    for (qsizetype i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

Field Dataset::field(const QString& name) {
    const int index = fieldIndex(name);
    if (index < 0) fail(QStringLiteral("Field '%1' not found.").arg(name));
    return Field(this, index);
}

void Dataset::setFieldTag(const QString& name, int tag) {
    // Both lists are updated, so the tag shows now and survives the next close, which resets
    // fields_ from persistent_. The signal goes out even when no field has that name.
    for (QList<FieldDef>* list : {&persistent_, &fields_})
        for (FieldDef& def : *list)
            if (def.name.compare(name, Qt::CaseInsensitive) == 0) def.tag = tag;
    emit fieldsChanged();
}

// --- Life -------------------------------------------------------------------------------------------

void Dataset::load(RowStore& store, QList<FieldDef>& fields) const {
    // Works on the caller's store and field list rather than the members, so a failing SELECT
    // leaves the open result untouched.
    if (!connection_) fail(QStringLiteral("The dataset has no connection."));
    loadResult(*connection_, sqlText(), params_, fields, store, fetchPath_, lastRowCount_);
}

// Loads into locals and swaps them in only afterwards, so a failing SELECT leaves the dataset
// closed with its fields as before.
void Dataset::open() {
    if (isActive()) return;
    WaitCursor wait;
    QList<FieldDef> fields = persistent_;
    RowStore store;
    load(store, fields);
    fields_ = fields;
    store_ = std::move(store);
    lastRowCount_ = store_.rowCount();
    // One flag per stored row, all zero: no calculated field has been computed yet.
    calcDone_.assign(store_.rowCount(), 0);
    all_.resize(store_.rowCount());
    // Every stored row in result order: three rows give {0, 1, 2}.
    std::iota(all_.begin(), all_.end(), Row{0});
    // rebuildView throws when the filter names a missing field; the result is thrown away again so
    // the dataset stays Inactive.
    try {
        rebuildView();
    } catch (...) {
        all_.clear();
        store_.reset({});
        fields_ = persistent_;
        throw;
    }
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    // The state is set before the signals, so listeners reacting to resultReset already see
    // Browse.
    setState(State::Browse);
    emit resultReset();
    notifyRecord();
}

void Dataset::close() {
    if (!isActive()) return;
    // Any edit is dropped without writing, unlike navigation, which posts a modified record.
    dropEdit();
    store_.reset({});
    calcDone_.clear();
    all_.clear();
    view_.clear();
    cur_ = -1;
    bof_ = eof_ = true;
    fields_ = persistent_;
    setState(State::Inactive);
    emit resultReset();
    notifyRecord();
}

void Dataset::refresh() {
    checkActive();
    // A pending edit is posted or dropped first, so the reload reads what was just written.
    checkBrowseMode();
    WaitCursor wait;
    // The key and position are taken before the reload, since both refer to the old result.
    const QVariant key = keyValue();
    const int oldCur = cur_;
    QList<FieldDef> fields = persistent_;
    RowStore store;
    load(store, fields);
    fields_ = fields;
    store_ = std::move(store);
    lastRowCount_ = store_.rowCount();
    calcDone_.assign(store_.rowCount(), 0);
    all_.resize(store_.rowCount());
    std::iota(all_.begin(), all_.end(), Row{0});
    rebuildView();
    cur_ = -1;
    const int k = fieldIndex(keyField_);
    // The key is matched as an integer against the new view; a null key or a missing key field
    // skips the search.
    if (key.isValid() && !key.isNull() && k >= 0) {
        const qint64 id = key.toLongLong();
        for (std::size_t i = 0; i < view_.size(); ++i) {
            if (!store_.isNull(view_[i], k) && store_.integer(view_[i], k) == id) {
                cur_ = static_cast<int>(i);
                break;
            }
        }
    }
    // When the record is gone, the same position is kept, clamped: old position 7 with 5 records
    // left gives 4.
    if (cur_ < 0 && !view_.empty()) cur_ = std::clamp(oldCur, 0, recordCount() - 1);
    // Unlike open, bof is false here for a non-empty result; both flags are true only when it is
    // empty.
    bof_ = eof_ = view_.empty();
    emit resultReset();
    notifyRecord();
    // Runs after the signals, so the handler sees the reloaded and repositioned result.
    if (afterRefresh_) afterRefresh_(*this);
}

void Dataset::checkActive() const {
    if (!isActive()) fail(QStringLiteral("Cannot perform this operation on a closed dataset."));
}

void Dataset::checkWritable() const {
    if (readOnly_) fail(QStringLiteral("Cannot modify a read-only dataset."));
}

void Dataset::setState(State state) {
    // Only a real change is signalled.
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

void Dataset::notifyRecord() {
    // While controls are disabled the signal is held back; enableControls sends one catch-up
    // recordChanged.
    if (!controlsDisabled()) emit recordChanged();
}

// --- Filter ----------------------------------------------------------------------------------------

bool Dataset::passesFilter(Row row) const {
    if (!filtered_ || filter_.isEmpty()) return true;
    const int f = fieldIndex(filter_.field());
    if (f < 0) return false;
    // Stored text is compared byte for byte as UTF-8: exact and case-sensitive, and null never
    // passes.
    if (!fields_[f].calculated && store_.kind(f) == RowStore::Kind::Text) {
        if (store_.isNull(row, f)) return false;
        const QByteArray key = filter_.value().toUtf8();
        return store_.utf8(row, f) == std::string_view(key.constData(), static_cast<std::size_t>(key.size()));
    }
    // Other kinds compare their display text with the filter value: a real 2.5 passes the filter
    // value "2.5".
    const QVariant v = fields_[f].calculated ? calculated(row, f) : store_.value(row, f);
    return !v.isNull() && variantText(v) == filter_.value();
}

void Dataset::rebuildView() {
    // With no filter in force the view is a plain copy of all_.
    if (!filtered_ || filter_.isEmpty()) {
        view_ = all_;
        return;
    }
    const int f = fieldIndex(filter_.field());
    // The view is built in a local, so a throw here leaves view_ as it was.
    if (f < 0) fail(QStringLiteral("Filter field '%1' not found.").arg(filter_.field()));
    std::vector<Row> view;
    view.reserve(all_.size());
    if (!fields_[f].calculated && store_.kind(f) == RowStore::Kind::Text) {
        // The common case (a type code) compares UTF-8 bytes with no conversion per row.
        const QByteArray key = filter_.value().toUtf8();
        const std::string_view wanted(key.constData(), static_cast<std::size_t>(key.size()));
        for (Row row : all_)
            if (!store_.isNull(row, f) && store_.utf8(row, f) == wanted) view.push_back(row);
    } else {
        for (Row row : all_)
            if (passesFilter(row)) view.push_back(row);
    }
    view_ = std::move(view);
}

void Dataset::setFilter(const FieldFilter& filter) {
    if (filter == filter_) return;
    // A pending edit is settled first, because cur_ points into the view that is about to change;
    // with filtering off the new filter is only stored and applies when filtering is turned on.
    if (isActive() && filtered_) checkBrowseMode();
    const FieldFilter previous = filter_;
    filter_ = filter;
    if (!isActive() || !filtered_) return;
    try {
        // On failure the previous filter is restored, so filter_ keeps matching the view on
        // screen.
        rebuildView();
    } catch (...) {
        filter_ = previous;
        throw;
    }
    // A new view always puts the cursor on its first record.
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    emit resultReset();
    notifyRecord();
}

void Dataset::setFiltered(bool filtered) {
    if (filtered == filtered_) return;
    if (isActive()) checkBrowseMode();
    filtered_ = filtered;
    if (!isActive()) return;
    try {
        rebuildView();
    } catch (...) {
        // The old flag is put back, since view_ was not replaced.
        filtered_ = !filtered;
        throw;
    }
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    emit resultReset();
    notifyRecord();
}

int Dataset::viewIndexOf(Row row) const {
    // Linear search; -1 when the row is filtered out of the view.
    const auto it = std::find(view_.begin(), view_.end(), row);
    return it == view_.end() ? -1 : static_cast<int>(it - view_.begin());
}

// --- Navigation ------------------------------------------------------------------------------------

void Dataset::first() {
    checkActive();
    checkBrowseMode();
    const int old = cur_;
    cur_ = view_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = view_.empty();
    // Nothing is sent when the cursor was already on the first record.
    if (old != cur_) notifyRecord();
}

void Dataset::next() {
    checkActive();
    checkBrowseMode();
    // On the last record next only sets eof: with 3 records and cur_ at 2, cur_ stays 2 and no
    // signal goes out.
    if (cur_ + 1 < recordCount()) {
        ++cur_;
        bof_ = eof_ = false;
        notifyRecord();
    } else {
        eof_ = true;
    }
}

void Dataset::prior() {
    checkActive();
    checkBrowseMode();
    // On the first record only bof is set; cur_ and bound controls stay as they are.
    if (cur_ > 0) {
        --cur_;
        bof_ = eof_ = false;
        notifyRecord();
    } else {
        bof_ = true;
    }
}

void Dataset::last() {
    checkActive();
    checkBrowseMode();
    const int old = cur_;
    // On an empty view this gives -1, and bof is then true as well.
    cur_ = recordCount() - 1;
    eof_ = true;
    bof_ = view_.empty();
    if (old != cur_) notifyRecord();
}

void Dataset::setRecNo(int recNo) {
    checkActive();
    checkBrowseMode();
    if (view_.empty()) return;
    // recNo is 1-based and clamped: 0 or less gives the first record, 99 with 5 records gives the
    // fifth (cur_ 4).
    const int target = std::clamp(recNo, 1, recordCount()) - 1;
    bof_ = eof_ = false;
    if (target != cur_) {
        cur_ = target;
        notifyRecord();
    }
}

bool Dataset::locate(const QString& fieldName, const QVariant& value, LocateOptions options) {
    checkActive();
    checkBrowseMode();
    const int f = fieldIndex(fieldName);
    if (f < 0) fail(QStringLiteral("Field '%1' not found.").arg(fieldName));
    const bool partial = options.testFlag(PartialKey);
    const bool folded = options.testFlag(CaseInsensitive);
    const bool wantNull = !value.isValid() || value.isNull();

    // Every successful branch ends here: the cursor moves to the match and controls re-read.
    const auto found = [this](std::size_t i) {
        cur_ = static_cast<int>(i);
        bof_ = eof_ = false;
        notifyRecord();
        return true;
    };
    // A null or invalid value finds the first null, calculated fields included through rowValue.
    if (wantNull) {
        for (std::size_t i = 0; i < view_.size(); ++i)
            if (rowValue(view_[i], f).isNull()) return found(i);
        return false;
    }
    // Calculated values are compared as display text, the prefix test serving PartialKey.
    if (fields_[f].calculated) {
        const QString key = value.toString();
        const Qt::CaseSensitivity cs = folded ? Qt::CaseInsensitive : Qt::CaseSensitive;
        for (std::size_t i = 0; i < view_.size(); ++i) {
            const QVariant v = calculated(view_[i], f);
            if (v.isNull()) continue;
            const QString t = variantText(v);
            if (partial ? t.startsWith(key, cs) : t.compare(key, cs) == 0) return found(i);
        }
        return false;
    }
    switch (store_.kind(f)) {
        case RowStore::Kind::Text: {
            // Case-folded comparison of the search text against each stored UTF-8 value, with
            // PartialKey passed on to foldedMatches.
            if (folded) {
                const std::u32string key = foldedText(QStringView(value.toString()));
                for (std::size_t i = 0; i < view_.size(); ++i)
                    if (!store_.isNull(view_[i], f) && foldedMatches(store_.utf8(view_[i], f), key, partial))
                        return found(i);
            } else {
                const QByteArray bytes = value.toString().toUtf8();
                const std::string_view key(bytes.constData(), static_cast<std::size_t>(bytes.size()));
                for (std::size_t i = 0; i < view_.size(); ++i) {
                    if (store_.isNull(view_[i], f)) continue;
                    const std::string_view v = store_.utf8(view_[i], f);
                    // A partial key is a byte prefix: "ab" finds "abc"; a key longer than the
                    // value never matches.
                    if (partial ? v.substr(0, key.size()) == key : v == key) return found(i);
                }
            }
            return false;
        }
        case RowStore::Kind::Integer: {
            bool ok = false;
            // A double key is truncated: 3.9 looks for 3. A value that does not convert finds
            // nothing and leaves the cursor where it was.
            const qlonglong key = value.metaType().id() == QMetaType::Double
                                      ? static_cast<qlonglong>(value.toDouble(&ok))
                                      : value.toLongLong(&ok);
            if (!ok) return false;
            for (std::size_t i = 0; i < view_.size(); ++i)
                if (!store_.isNull(view_[i], f) && store_.integer(view_[i], f) == key) return found(i);
            return false;
        }
        case RowStore::Kind::Real: {
            bool ok = false;
            const double key = value.toDouble(&ok);
            if (!ok) return false;
            for (std::size_t i = 0; i < view_.size(); ++i)
                if (!store_.isNull(view_[i], f) && store_.real(view_[i], f) == key) return found(i);
            return false;
        }
    }
    return false;
}

// --- Editing -------------------------------------------------------------------------------------

void Dataset::edit() {
    checkActive();
    checkWritable();
    // Already editing: nothing happens and beforeEdit does not run again.
    if (state_ == State::Edit || state_ == State::Insert) return;
    if (view_.empty()) {
        insert();
        return;
    }
    // An Abort from the handler leaves the dataset in Browse with nothing changed; any other
    // exception reaches the caller.
    if (beforeEdit_) {
        try {
            beforeEdit_(*this);
        } catch (const Abort&) {
            return;
        }
    }
    const Row row = view_[cur_];
    buffer_.clear();
    for (int f = 0; f < fieldCount(); ++f)
        buffer_ << (fields_[f].calculated ? QVariant() : store_.value(row, f));
    changed_.assign(fields_.size(), false);
    // Unmodified, so moving away without a setValue cancels the edit instead of writing it.
    modified_ = false;
    setState(State::Edit);
    notifyRecord();
}

void Dataset::append() { startInsert(true); }
void Dataset::insert() { startInsert(false); }

void Dataset::startInsert(bool atEnd) {
    checkActive();
    checkWritable();
    // A pending edit on another record is posted or dropped before the new record starts.
    checkBrowseMode();
    restoreCur_ = cur_;
    if (atEnd || cur_ < 0) {
        insertAt_ = atEnd ? all_.size() : 0;
    } else {
        // The insert position is the current row's place in all_, not in view_, so the new row
        // lands before it even while a filter hides rows: with all_ {0, 1, 2} and row 1 current,
        // insertAt_ is 1.
        insertAt_ = static_cast<std::size_t>(std::find(all_.begin(), all_.end(), view_[cur_]) - all_.begin());
    }
    buffer_.clear();
    // Every field starts null; only onNewRecord or the operator fills values.
    for (int f = 0; f < fieldCount(); ++f) buffer_ << QVariant();
    changed_.assign(fields_.size(), false);
    modified_ = false;
    setState(State::Insert);
    // Runs in the Insert state so the handler can assign defaults through setValue; if it throws,
    // the new record is abandoned and the dataset is back in Browse.
    if (onNewRecord_) {
        try {
            onNewRecord_(*this);
        } catch (...) {
            dropEdit();
            setState(State::Browse);
            notifyRecord();
            throw;
        }
    }
    // Defaults alone do not make a new record worth keeping when the operator moves away.
    modified_ = false;
    notifyRecord();
}

void Dataset::dropEdit() {
    // Only the buffer is cleared; callers set the state themselves.
    buffer_.clear();
    changed_.clear();
    modified_ = false;
}

void Dataset::cancel() {
    if (state_ != State::Edit && state_ != State::Insert) return;
    const bool wasInsert = state_ == State::Insert;
    dropEdit();
    // After an insert the cursor goes back to the record that was current, clamped in case the
    // view is now shorter; an edit never moved it.
    if (wasInsert) cur_ = view_.empty() ? -1 : std::clamp(restoreCur_, 0, recordCount() - 1);
    setState(State::Browse);
    notifyRecord();
}

void Dataset::checkBrowseMode() {
    if (state_ != State::Edit && state_ != State::Insert) return;
    if (modified_) {
        post();
    } else {
        cancel();
    }
}

void Dataset::post() {
    checkActive();
    // In Browse there is nothing to write, and the call is silently ignored.
    if (state_ != State::Edit && state_ != State::Insert) return;
    // The writer is built per post from the current field list, table and key field.
    const RowWriter writer(*connection_, updateTable(), fields_, keyField_);
    // Oversized texts are refused here before any write; any throw from here on skips the lines
    // below, so the record stays in edit with its buffer.
    writer.checkSizes(buffer_);
    {
        WaitCursor wait;
        if (state_ == State::Insert) {
            writeInsert(writer);
        } else {
            writeUpdate(writer);
        }
    }
    // Edit state ends only after the write succeeded.
    dropEdit();
    setState(State::Browse);
    notifyRecord();
    // The handler runs last, after controls were told of the saved record.
    if (afterPost_) afterPost_(*this);
}

void Dataset::writeInsert(const RowWriter& writer) {
    // The database assigns the key; its value is read back here and stored in place of the
    // buffer's.
    const QVariant id = writer.insert(buffer_);
    const int k = fieldIndex(keyField_);

    // The new stored row goes to the end of the store, and calcDone_ grows with it so there is
    // still one flag per stored row.
    const Row row = store_.addRow();
    calcDone_.push_back(0);
    for (int f = 0; f < fieldCount(); ++f)
        if (!fields_[f].calculated && f != k) store_.setValue(row, f, buffer_[f]);
    if (k >= 0) store_.setValue(row, k, id);
    // min guards the position against all_ having shrunk since the insert began. Example: all_ {0,
    // 1, 2}, insertAt_ 1, new row 3 gives {0, 3, 1, 2}.
    all_.insert(all_.begin() + static_cast<std::ptrdiff_t>(std::min(insertAt_, all_.size())), row);
    if (!filtered_ || filter_.isEmpty()) {
        view_ = all_;
    } else {
        rebuildView();
    }
    // A row that fails the filter is written but not shown; the cursor then returns to the record
    // that was current before the insert.
    const int at = viewIndexOf(row);
    if (at >= 0) {
        cur_ = at;
        emit rowInserted(at);
    } else {
        cur_ = view_.empty() ? -1 : std::clamp(restoreCur_, 0, recordCount() - 1);
    }
    bof_ = eof_ = view_.empty();
}

void Dataset::writeUpdate(const RowWriter& writer) {
    // Refused before anything is written when no key field is usable for the UPDATE.
    writer.checkKeyed(QStringLiteral("write"));
    const Row row = view_[cur_];
    QVariantList originals;
    // The values as read are passed on, so the writer can tell whether the row was changed
    // elsewhere since then.
    for (int f = 0; f < fieldCount(); ++f)
        originals << (fields_[f].calculated ? QVariant() : store_.value(row, f));
    std::vector<int> written;
    try {
        // The key is taken from the stored row, since setValue refuses the key field.
        written = writer.update(buffer_, changed_, originals[fieldIndex(keyField_)], originals);
    } catch (const RowChangedElsewhere&) {
        // The row is read again before the exception leaves, so the edit stays and post throws as
        // usual.
        rereadChangedRow(row);
        throw;
    }
    // When the writer reports no column written, store and signals stay as they are.
    if (written.empty()) return;

    // Only written columns are patched; clearing calcDone_ makes calculated fields recompute from
    // the new values.
    for (int f : written) store_.setValue(row, f, buffer_[f]);
    calcDone_[row] = 0;
    if (passesFilter(row)) {
        emit rowUpdated(cur_);
        return;
    }
    // Edited out of the filter: it leaves the result like a deleted row.
    const int removedAt = cur_;
    // The row leaves only view_; it stays in all_ and the store, so turning the filter off shows
    // it again. Removing position 4 of 5 makes position 3 current.
    view_.erase(view_.begin() + removedAt);
    cur_ = view_.empty() ? -1 : std::min(removedAt, recordCount() - 1);
    bof_ = eof_ = view_.empty();
    emit rowRemoved(removedAt);
}

// The row as the catalogue now holds it replaces what was read before; the edit stays, so the next post
// writes the operator's changes knowingly and a cancel shows the other desk's. A row deleted meanwhile
// cannot be read again: it stays as it was, and a post fails again.
void Dataset::rereadChangedRow(Row row) {
    // The whole SELECT runs again into a throwaway store and the row is found there by its key
    // value. A failed load is swallowed, so the caller still throws the original
    // RowChangedElsewhere.
    const int k = fieldIndex(keyField_);
    const QVariant key = store_.value(row, k);
    QList<FieldDef> fields = fields_;
    RowStore fresh;
    try {
        load(fresh, fields);
    } catch (const DatabaseError&) {
        return;
    }
    for (Row r = 0; r < fresh.rowCount(); ++r) {
        if (fresh.isNull(r, k) || fresh.value(r, k) != key) continue;
        for (int f = 0; f < fieldCount(); ++f)
            if (!fields_[f].calculated) store_.setValue(row, f, fresh.value(r, f));
        calcDone_[row] = 0;
        const int at = viewIndexOf(row);
        if (at >= 0) emit rowUpdated(at);
        return;
    }
}

bool Dataset::deleteRecord() {
    checkActive();
    checkWritable();
    // A record not yet written is simply dropped, which counts as deleted.
    if (state_ == State::Insert) {
        cancel();
        return true;
    }
    if (view_.empty()) fail(QStringLiteral("Cannot delete a record of an empty dataset."));
    const RowWriter writer(*connection_, updateTable(), fields_, keyField_);
    // The key check comes before beforeDelete, so the handler never runs for a delete that cannot
    // be done.
    writer.checkKeyed(QStringLiteral("delete"));
    if (beforeDelete_) {
        try {
            beforeDelete_(*this);
        } catch (const Abort&) {
            return false;
        }
    }
    {
        WaitCursor wait;
        const Row row = view_[cur_];
        // The DELETE runs first; memory changes only after it succeeded, so a failed delete leaves
        // the result and cursor untouched.
        writer.remove(store_.value(row, fieldIndex(keyField_)));
        const int removedAt = cur_;
        all_.erase(std::find(all_.begin(), all_.end(), row));
        // The stored row itself stays in the store and only leaves both lists; deleting position 4
        // of 5 makes position 3 current.
        view_.erase(view_.begin() + removedAt);
        cur_ = view_.empty() ? -1 : std::min(removedAt, recordCount() - 1);
        bof_ = eof_ = view_.empty();
        // Deleting from Edit discards the pending changes along with the row.
        dropEdit();
        setState(State::Browse);
        emit rowRemoved(removedAt);
    }
    notifyRecord();
    if (afterDelete_) afterDelete_(*this);
    return true;
}

// --- Values ----------------------------------------------------------------------------------------

QVariant Dataset::calculated(Row row, int field) const {
    // Inside the calc handler, calculated fields of the record being calculated come from
    // calcValues_; any other row gives null, so the handler cannot start another calculation.
    if (calculating_) return calcFromBuffer_ || row != calcRow_ ? QVariant() : calcValues_[field];
    // Computed once per stored row and then read from the store until its flag is cleared.
    if (!calcDone_[row]) runCalc(row, false);
    return store_.value(row, field);
}

void Dataset::runCalc(Row row, bool fromBuffer) const {
    // All fields start null; without a handler every calculated field is stored as null.
    calcValues_.clear();
    for (int f = 0; f < fieldCount(); ++f) calcValues_ << QVariant();
    if (onCalcFields_) {
        calculating_ = true;
        calcRow_ = row;
        calcFromBuffer_ = fromBuffer;
        try {
            // The handler works on the dataset as any handler does; only its values are
            // redirected to the record being calculated.
            onCalcFields_(const_cast<Dataset&>(*this));
        } catch (...) {
            // The redirection is switched off before rethrowing, so later reads are not stuck on
            // the calculated record.
            calculating_ = false;
            throw;
        }
        calculating_ = false;
    }
    // Results for the edit buffer live only in calcValues_ and never reach the stored row.
    if (fromBuffer) return;
    auto& store = const_cast<RowStore&>(store_);
    for (int f = 0; f < fieldCount(); ++f)
        if (fields_[f].calculated) store.setValue(row, f, calcValues_[f]);
    calcDone_[row] = 1;
}

QVariant Dataset::rowValue(Row row, int field) const {
    return fields_[field].calculated ? calculated(row, field) : store_.value(row, field);
}

QVariant Dataset::value(int field) const {
    if (field < 0 || field >= fieldCount()) fail(QStringLiteral("No field number %1.").arg(field));
    const FieldDef& def = fields_[field];
    // Inside the calc handler: calculated fields from calcValues_, stored fields from the buffer
    // or the stored row being calculated.
    if (calculating_) {
        if (def.calculated) return calcValues_[field];
        return calcFromBuffer_ ? buffer_[field] : store_.value(calcRow_, field);
    }
    if (state_ == State::Edit || state_ == State::Insert) {
        if (!def.calculated) return buffer_[field];
        // During an edit, calculated fields are recomputed from the buffer on every read, so they
        // follow unposted changes; the row argument is not used for buffer calculations.
        runCalc(0, true);
        return calcValues_[field];
    }
    // No current record gives null rather than an error.
    if (cur_ < 0) return QVariant();
    return rowValue(view_[cur_], field);
}

QString Dataset::text(int field) const { return variantText(value(field)); }

QVariant Dataset::valueAt(int row, int field) const {
    // Out-of-range positions give null instead of throwing. Values come from stored rows only, so
    // a record under edit shows its stored values here until posted.
    if (row < 0 || row >= recordCount() || field < 0 || field >= fieldCount()) return QVariant();
    return rowValue(view_[row], field);
}

QString Dataset::textAt(int row, int field) const { return variantText(valueAt(row, field)); }

QVariant Dataset::coerce(int field, const QVariant& value) const {
    const FieldDef& def = fields_[field];
    // Null or invalid input always stores null, whatever the field's type.
    if (!value.isValid() || value.isNull()) return QVariant();
    const bool isText = value.metaType().id() == QMetaType::QString;
    switch (def.type) {
        case FieldType::AutoIncrement:
        case FieldType::Integer: {
            // Blank text clears the field. Text is trimmed, so " 42 " gives 42 and "4x" is
            // refused; a double is truncated, 2.7 giving 2.
            if (isText && value.toString().trimmed().isEmpty()) return QVariant();
            bool ok = false;
            qlonglong v = 0;
            if (value.metaType().id() == QMetaType::Double) {
                v = static_cast<qlonglong>(value.toDouble(&ok));
            } else {
                v = isText ? value.toString().trimmed().toLongLong(&ok) : value.toLongLong(&ok);
            }
            if (!ok)
                fail(QStringLiteral("'%1' is not a valid integer value for field '%2'.")
                         .arg(value.toString(), def.name));
            return QVariant::fromValue(v);
        }
        case FieldType::Real: {
            if (isText && value.toString().trimmed().isEmpty()) return QVariant();
            bool ok = false;
            double v = 0.0;
            if (isText) {
                const QString t = value.toString().trimmed();
                v = t.toDouble(&ok);
                // Tried in order: the C locale, then the system locale, then a comma read as the
                // decimal point. "3,5" gives 3.5 everywhere, while "1.234,5", having a dot, is not
                // rewritten.
                if (!ok) v = QLocale::system().toDouble(t, &ok);
                // A decimal comma is a number whatever the machine's locale.
                if (!ok && !t.contains(QLatin1Char('.')))
                    v = QString(t).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            } else {
                v = value.toDouble(&ok);
            }
            if (!ok)
                fail(QStringLiteral("'%1' is not a valid number for field '%2'.")
                         .arg(value.toString(), def.name));
            return QVariant(v);
        }
        case FieldType::DateTime:
            if (value.metaType().id() == QMetaType::QDateTime)
                return QVariant(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            return QVariant(value.toString());
        case FieldType::Text:
        case FieldType::Memo:
            // Through variantText, so a double 0.1 is stored as the text "0.1".
            return QVariant(variantText(value));
    }
    // A field type not listed above keeps the value unconverted.
    return value;
}

void Dataset::setValue(int field, const QVariant& value) {
    if (field < 0 || field >= fieldCount()) fail(QStringLiteral("No field number %1.").arg(field));
    const FieldDef& def = fields_[field];
    // Inside the calc handler only calculated fields may be assigned, and they go to calcValues_,
    // not the buffer.
    if (calculating_) {
        if (!def.calculated)
            fail(QStringLiteral("Field '%1' cannot be modified while fields are calculated.").arg(def.name));
        calcValues_[field] = coerce(field, value);
        return;
    }
    if (state_ != State::Edit && state_ != State::Insert)
        fail(QStringLiteral("Dataset not in edit or insert mode (field '%1').").arg(def.name));
    // The key field, AutoIncrement fields and calculated fields are always refused outside the
    // calc handler.
    if (def.calculated || def.type == FieldType::AutoIncrement ||
        def.name.compare(keyField_, Qt::CaseInsensitive) == 0)
        fail(QStringLiteral("Field '%1' cannot be modified.").arg(def.name));
    // coerce runs before anything is stored, so a refused value leaves buffer_, changed_ and
    // modified_ as they were.
    buffer_[field] = coerce(field, value);
    // changed_ selects the columns of the next UPDATE.
    changed_[field] = true;
    modified_ = true;
    if (!controlsDisabled()) emit fieldChanged(field);
}

QVariant Dataset::keyValue() const {
    const int k = fieldIndex(keyField_);
    if (k < 0 || cur_ < 0) return QVariant();
    // The stored value, not the buffer's; null when the key field is missing or there is no
    // current record.
    return store_.value(view_[cur_], k);
}

// --- Bound controls ----------------------------------------------------------------------------

void Dataset::disableControls() { ++controlsDisabled_; }

void Dataset::enableControls() {
    // An enable without a matching disable is ignored; with two disables, the first enable sends
    // nothing and the second sends one recordChanged.
    if (controlsDisabled_ == 0) return;
    if (--controlsDisabled_ == 0) emit recordChanged();
}

}  // namespace data
