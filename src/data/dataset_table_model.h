#pragma once
// A read-only table model over a data source's dataset, for grids: one row per record of the
// (filtered) result, one column per chosen field. Horizontal headers carry the column title
// and, under shell::kColumnMinimumWidthRole, the field's tag as the column's minimum width.
// Rows are read on demand, so a list of 100,000 rows costs nothing until it is painted.

#include <QAbstractTableModel>
#include <QPointer>

#include "data/data_source.h"

namespace data {

class DatasetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString field;
        QString title;
        int width = 0;  // design width in pixels, for the grid that shows the column
    };

    explicit DatasetTableModel(DataSource* source, QObject* parent = nullptr);

    // The columns shown, in order; without any, every field of the dataset under its name.
    void setColumns(const QList<Column>& columns);
    QList<Column> columns() const;
    // Field index (in the dataset) of a column; -1 when the dataset has no such field.
    int fieldOfColumn(int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Dataset* dataset() const;
    void reset();
    void attach();

    QPointer<DataSource> source_;
    QPointer<Dataset> attached_;
    QList<QMetaObject::Connection> links_;
    QList<Column> columns_;
    int rows_ = 0;  // the count the views were last told
};

}  // namespace data
