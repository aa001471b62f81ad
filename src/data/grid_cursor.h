#pragma once
// Keeps a grid's current row and its data source's current record in step, as a data-aware
// grid does: a click on a row makes that record current (posting a pending edit first, as any
// move does), and a move of the record selects its row. Owned by the grid it follows.

#include <QObject>
#include <QPointer>

class QTableView;

namespace data {

class DataSource;

class GridCursor : public QObject {
    Q_OBJECT
public:
    // The grid must already have its model.
    GridCursor(QTableView* grid, DataSource* source);

    // Selects the row of the current record (none when the dataset is closed or empty).
    void showCurrentRecord();

private:
    void rowChosen(int row);

    QTableView* grid_;
    QPointer<DataSource> source_;
    bool syncing_ = false;
};

}  // namespace data
