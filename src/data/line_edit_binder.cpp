/*
 * Keeps a QLineEdit and one named field of a data source's dataset in step in both directions. The
 * source's data, state and field signals call read, which copies the field's text, case, length
 * limit and read-only state into the edit. The edit's textEdited signal calls typed, which writes
 * the text back through edit and setValue. The writing_ flag is set only while typed writes, and
 * it makes read return at once, so the record's own change signals cannot overwrite the edit
 * during the write.
 */
#include "data/line_edit_binder.h"

#include <QLineEdit>

#include "data/data_source.h"

namespace data {

// Normal, and any value not listed, falls through and returns the text unchanged.
QString applyCharCase(const QString& text, CharCase charCase) {
    switch (charCase) {
        case CharCase::Upper:
            return text.toUpper();
        case CharCase::Lower:
            return text.toLower();
        case CharCase::Normal:
            break;
    }
    return text;
}

LineEditBinder::LineEditBinder(QLineEdit* edit, DataSource* source, const QString& field, CharCase charCase)
    : QObject(edit), edit_(edit), source_(source), field_(field), charCase_(charCase) {
    // Qt emits textEdited only for user edits and not for setText, so read updating the edit never
    // loops back into typed.
    connect(edit_, &QLineEdit::textEdited, this, &LineEditBinder::typed);
    if (source_) {
        connect(source_, &DataSource::dataChanged, this, &LineEditBinder::read);
        connect(source_, &DataSource::stateChanged, this, &LineEditBinder::read);
        // The index is looked up on every signal rather than cached, so it follows whatever
        // dataset the source holds at that moment.
        connect(source_, &DataSource::fieldChanged, this, [this](int field) {
            if (field == fieldIndex()) read();
        });
    }
    // Fills the edit at once so it is correct before any signal arrives.
    read();
}

int LineEditBinder::fieldIndex() const {
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    return ds ? ds->fieldIndex(field_) : -1;
}

void LineEditBinder::read() {
    if (writing_) return;
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    if (ds && ds->controlsDisabled()) return;  // detached; enableControls re-reads
    const int f = fieldIndex();
    const bool bound = ds && ds->isActive() && f >= 0;
    // An unbound edit has no dataset, an inactive one or an unknown field name; it is read-only
    // and is cleared below.
    edit_->setReadOnly(!bound || ds->isReadOnly());
    if (bound) {
        const FieldDef& def = ds->fieldDef(f);
        // A Text field of size 40 limits input to 40 characters. Any other type, or size 0,
        // restores QLineEdit's default of 32767, which undoes a limit left by an earlier field.
        edit_->setMaxLength(def.type == FieldType::Text && def.size > 0 ? def.size : 32767);
    }
    const QString text = bound ? applyCharCase(ds->text(f), charCase_) : QString();
    // setText moves the cursor to the end, so it is called only when the text really differs.
    if (edit_->text() != text) edit_->setText(text);
}

void LineEditBinder::typed(const QString& text) {
    const QString cased = applyCharCase(text, charCase_);
    if (cased != text) {
        // Forcing the case with setText would leave the cursor at the end, so its position is
        // saved and restored. Typing in the middle of the text keeps the cursor there.
        const int cursor = edit_->cursorPosition();
        edit_->setText(cased);
        edit_->setCursorPosition(cursor);
    }
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    const int f = fieldIndex();
    if (!ds || !ds->isActive() || f < 0) return;
    // The edit already shows what was typed; it must not be re-read from the record midway.
    writing_ = true;
    try {
        ds->edit();
        ds->setValue(f, cased);
    } catch (...) {
        // The flag is cleared before re-reading, because read would otherwise return early. The
        // edit then shows what the record really holds, and the error passes on to the caller.
        writing_ = false;
        read();
        throw;
    }
    writing_ = false;
}

}  // namespace data
