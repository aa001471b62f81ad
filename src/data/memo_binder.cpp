/*
 * Keeps a QPlainTextEdit and one field of a data source's dataset in step in both directions. read
 * copies the field into the memo, along with the read-only state. changed writes the memo's whole
 * text back on each change. One busy_ flag guards both directions. It is set while read calls
 * setPlainText, so the resulting change is not taken as typing, and while changed writes, so the
 * dataset's signals do not re-read the memo.
 */
#include "data/memo_binder.h"

#include <QPlainTextEdit>

#include "data/data_source.h"

namespace data {

MemoBinder::MemoBinder(QPlainTextEdit* memo, DataSource* source, const QString& field)
    : QObject(memo), memo_(memo), source_(source), field_(field) {
    // Qt emits textChanged for programmatic changes as well as typing, which is why read and
    // changed both check busy_.
    connect(memo_, &QPlainTextEdit::textChanged, this, &MemoBinder::changed);
    if (source_) {
        connect(source_, &DataSource::dataChanged, this, &MemoBinder::read);
        connect(source_, &DataSource::stateChanged, this, &MemoBinder::read);
        connect(source_, &DataSource::fieldChanged, this, [this](int field) {
            if (field == fieldIndex()) read();
        });
    }
    read();
}

int MemoBinder::fieldIndex() const {
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    return ds ? ds->fieldIndex(field_) : -1;
}

void MemoBinder::read() {
    if (busy_) return;
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    if (ds && ds->controlsDisabled()) return;  // detached; enableControls re-reads
    const int f = fieldIndex();
    const bool bound = ds && ds->isActive() && f >= 0;
    memo_->setReadOnly(!bound || ds->isReadOnly());
    const QString text = bound ? ds->text(f) : QString();
    // Equal text is left alone, because setPlainText would reset the cursor and clear the undo
    // history.
    if (memo_->toPlainText() == text) return;
    busy_ = true;  // setPlainText reports a change too; it is not the operator's
    memo_->setPlainText(text);
    busy_ = false;
}

void MemoBinder::changed() {
    if (busy_) return;
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    const int f = fieldIndex();
    if (!ds || !ds->isActive() || f < 0) return;
    busy_ = true;
    try {
        ds->edit();
        ds->setValue(f, memo_->toPlainText());
    } catch (...) {
        // busy_ is cleared first so read can run. The memo then shows the record's actual value,
        // and the exception is rethrown.
        busy_ = false;
        read();
        throw;
    }
    busy_ = false;
}

}  // namespace data
