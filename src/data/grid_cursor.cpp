/*
 * Ties a QTableView's current row to its DataSource's record number, where row r is record r+1. A
 * change of current row goes to rowChosen(), which moves the dataset. Model resets, row insertions
 * and removals, and changes of data and state go to showCurrentRecord(), which selects the
 * record's row. syncing_ stops each of the two from reacting to the changes the other is making.
 */
#include "data/grid_cursor.h"

#include <QItemSelectionModel>
#include <QTableView>

#include "data/data_source.h"

namespace data {

GridCursor::GridCursor(QTableView* grid, DataSource* source) : QObject(grid), grid_(grid), source_(source) {
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // A cleared selection gives an invalid index, which moves nothing.
                if (current.isValid()) rowChosen(current.row());
            });
    QAbstractItemModel* model = grid_->model();
    // The model may learn of a new result after the record moved, so both re-select.
    connect(model, &QAbstractItemModel::modelReset, this, &GridCursor::showCurrentRecord);
    connect(model, &QAbstractItemModel::rowsInserted, this, &GridCursor::showCurrentRecord);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &GridCursor::showCurrentRecord);
    if (source_) {
        connect(source_, &DataSource::dataChanged, this, &GridCursor::showCurrentRecord);
        connect(source_, &DataSource::stateChanged, this, &GridCursor::showCurrentRecord);
    }
    showCurrentRecord();
}

void GridCursor::showCurrentRecord() {
    if (syncing_) return;
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    QItemSelectionModel* selection = grid_->selectionModel();
    QAbstractItemModel* model = grid_->model();
    // recNo is 1-based, so record 3 is row 2; no dataset, or a closed one, gives -1 and clears the
    // selection.
    const int row = ds && ds->isActive() ? ds->recNo() - 1 : -1;
    // setCurrentIndex() emits currentRowChanged, and this flag makes rowChosen() ignore it.
    syncing_ = true;
    if (row >= 0 && row < model->rowCount()) {
        // Keeps the column the user is in; with no current index (-1) it starts at 0, and it is
        // clamped to the last column.
        const int column = std::max(0, selection->currentIndex().column());
        const QModelIndex index = model->index(row, std::min(column, model->columnCount() - 1));
        // Reselects only when something differs, so repeated signals do not churn the selection.
        if (selection->currentIndex() != index || !selection->isRowSelected(row))
            selection->setCurrentIndex(index,
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selection->clear();
    }
    syncing_ = false;
}

void GridCursor::rowChosen(int row) {
    if (syncing_) return;
    Dataset* ds = source_ ? source_->dataset() : nullptr;
    // If the record is already current, no move is made, so no pending edit is posted.
    if (!ds || !ds->isActive() || ds->recNo() == row + 1) return;
    syncing_ = true;
    try {
        ds->setRecNo(row + 1);
    } catch (...) {
        // A pending edit that cannot be posted keeps the record where it was.
        syncing_ = false;
        // Puts the selection back on the record that stayed current, then passes the error on to
        // the caller.
        showCurrentRecord();
        throw;
    }
    syncing_ = false;
    // The move's own dataChanged and stateChanged signals were ignored while syncing_ was set, so
    // the row of the record now current is selected here.
    showCurrentRecord();
}

}  // namespace data
