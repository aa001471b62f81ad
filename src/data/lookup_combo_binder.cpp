/*
 * Ties a non-editable QComboBox to a field of one data source and fills its items from a column of
 * the dataset behind a second data source. attachList follows the second source to whatever
 * dataset it holds and connects that dataset's row signals to fill. fill rebuilds the items and
 * then calls read, which selects the item whose text equals the field. chosen writes the picked
 * text back. The busy_ flag makes read do nothing while the items are rebuilt or a choice is
 * written.
 */
#include "data/lookup_combo_binder.h"

#include <QComboBox>

#include "data/data_source.h"

namespace data {

LookupComboBinder::LookupComboBinder(QComboBox* combo, DataSource* source, const QString& field,
                                     DataSource* listSource, const QString& listField)
    : QObject(combo),
      combo_(combo),
      source_(source),
      field_(field),
      listSource_(listSource),
      listField_(listField) {
    // Not editable, so only texts already in the list can be chosen.
    combo_->setEditable(false);
    // Qt emits activated only for a user's choice and not for setCurrentIndex, so read never
    // triggers chosen.
    connect(combo_, &QComboBox::activated, this, &LookupComboBinder::chosen);
    if (source_) {
        connect(source_, &DataSource::dataChanged, this, &LookupComboBinder::read);
        connect(source_, &DataSource::stateChanged, this, &LookupComboBinder::read);
        connect(source_, &DataSource::fieldChanged, this, [this](int field) {
            if (field == fieldIndex()) read();
        });
    }
    // The list source's state changes are the cue to check whether it now holds a different
    // dataset.
    if (listSource_) connect(listSource_, &DataSource::stateChanged, this, &LookupComboBinder::attachList);
    attachList();
}

void LookupComboBinder::attachList() {
    Dataset* list = listSource_ ? listSource_->dataset() : nullptr;
    // Connections are replaced only when the dataset itself changes. Repeated state changes of the
    // same dataset would otherwise stack duplicate links.
    if (list != listDataset_) {
        for (const auto& link : listLinks_) disconnect(link);
        listLinks_.clear();
        listDataset_ = list;
        if (list) {
            listLinks_ << connect(list, &Dataset::resultReset, this, &LookupComboBinder::fill);
            listLinks_ << connect(list, &Dataset::rowInserted, this, &LookupComboBinder::fill);
            listLinks_ << connect(list, &Dataset::rowRemoved, this, &LookupComboBinder::fill);
            listLinks_ << connect(list, &Dataset::rowUpdated, this, &LookupComboBinder::fill);
        }
    }
    // fill runs even when the dataset is unchanged, because a state change such as a close and
    // reopen replaces its rows.
    fill();
}

int LookupComboBinder::fieldIndex() const {
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    return ds ? ds->fieldIndex(field_) : -1;
}

void LookupComboBinder::fill() {
    QStringList items;
    if (listDataset_ && listDataset_->isActive()) {
        const int f = listDataset_->fieldIndex(listField_);
        // An unknown list field, or an inactive list, leaves the combo empty.
        if (f >= 0)
            for (int row = 0; row < listDataset_->recordCount(); ++row) items << listDataset_->textAt(row, f);
    }
    // busy_ turns any read reached during the rebuild into a no-op. The read that follows selects
    // an item only once the list is complete.
    busy_ = true;
    combo_->clear();
    combo_->addItems(items);
    busy_ = false;
    read();
}

void LookupComboBinder::read() {
    if (busy_) return;
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    if (ds && ds->controlsDisabled()) return;  // detached; enableControls re-reads
    const int f = fieldIndex();
    const bool bound = ds && ds->isActive() && f >= 0;
    combo_->setEnabled(bound && !ds->isReadOnly());
    // findText gives -1 when the value is not among the items. For example, a field holding "X"
    // with items "A" and "B" shows no selection.
    combo_->setCurrentIndex(bound ? combo_->findText(ds->text(f), Qt::MatchExactly) : -1);
}

void LookupComboBinder::chosen(int index) {
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    const int f = fieldIndex();
    if (!ds || !ds->isActive() || f < 0 || index < 0) return;
    const QString value = combo_->itemText(index);
    // busy_ stops the record's change signals from re-reading mid-write. The explicit read
    // afterwards shows the stored result, and on failure the record's real value.
    busy_ = true;
    try {
        ds->edit();
        ds->setValue(f, value);
    } catch (...) {
        busy_ = false;
        read();
        throw;
    }
    busy_ = false;
    read();
}

}  // namespace data
