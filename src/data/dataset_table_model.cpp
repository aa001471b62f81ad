/*
 * Presents the dataset behind a DataSource as a read-only table model. attach() follows the
 * source's state changes, rewires row and field signals to whichever dataset is current, and then
 * calls reset(). reset() recounts the rows into rows_, which is the count the views were last
 * told. Columns come from setColumns() or default to every field. fieldOfColumn() maps a column to
 * a field index, and data() and headerData() read cells and titles through it each time they are
 * asked.
 */
#include "data/dataset_table_model.h"

#include "shell/funcoes.h"

namespace data {

DatasetTableModel::DatasetTableModel(DataSource* source, QObject* parent)
    : QAbstractTableModel(parent), source_(source) {
    // Re-attaching on every state change lets a swapped-in dataset get wired up, and lets a
    // dataset that has been opened or closed get recounted.
    if (source_) connect(source_, &DataSource::stateChanged, this, [this] { attach(); });
    attach();
}

Dataset* DatasetTableModel::dataset() const { return source_ ? source_->dataset() : nullptr; }

void DatasetTableModel::attach() {
    Dataset* ds = dataset();
    // Old links are dropped only when the dataset itself has changed; with the same dataset they
    // stay, so no signal is ever connected twice.
    if (ds != attached_) {
        for (const auto& link : links_) disconnect(link);
        links_.clear();
        attached_ = ds;
        if (ds) {
            links_ << connect(ds, &Dataset::resultReset, this, [this] { reset(); });
            links_ << connect(ds, &Dataset::fieldsChanged, this, [this] {
                // With no columns the range would be 0..-1, so nothing is emitted.
                if (columnCount() > 0) emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
            });
            links_ << connect(ds, &Dataset::rowInserted, this, [this](int row) {
                // Views must be told before and after rows_ changes; rows_ is kept in step one row
                // at a time instead of rereading recordCount().
                beginInsertRows(QModelIndex(), row, row);
                ++rows_;
                endInsertRows();
            });
            links_ << connect(ds, &Dataset::rowRemoved, this, [this](int row) {
                beginRemoveRows(QModelIndex(), row, row);
                --rows_;
                endRemoveRows();
            });
            links_ << connect(ds, &Dataset::rowUpdated, this, [this](int row) {
                if (columnCount() > 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
            });
        }
    }
    // This runs even for the same dataset, because the state change may have opened or closed it.
    reset();
}

void DatasetTableModel::reset() {
    beginResetModel();
    Dataset* ds = dataset();
    // An absent or closed dataset shows zero rows; an active one with 250 records shows 250.
    rows_ = ds && ds->isActive() ? ds->recordCount() : 0;
    endResetModel();
}

void DatasetTableModel::setColumns(const QList<Column>& columns) {
    // The number of columns and the field behind each one may both change, so views are fully
    // reset.
    beginResetModel();
    columns_ = columns;
    endResetModel();
}

QList<DatasetTableModel::Column> DatasetTableModel::columns() const {
    // With no chosen columns and fields id and name, this yields {id,id,0} and {name,name,0}.
    if (!columns_.isEmpty()) return columns_;
    QList<Column> all;
    if (Dataset* ds = dataset())
        for (const FieldDef& def : ds->fields()) all << Column{def.name, def.name, 0};
    return all;
}

int DatasetTableModel::fieldOfColumn(int column) const {
    Dataset* ds = dataset();
    if (!ds) return -1;
    // Without chosen columns, column n is simply field n.
    if (columns_.isEmpty()) return column < ds->fieldCount() ? column : -1;
    if (column < 0 || column >= columns_.size()) return -1;
    // The name is looked up on each call, so the mapping follows the dataset's current field list.
    return ds->fieldIndex(columns_[column].field);
}

int DatasetTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DatasetTableModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    if (!columns_.isEmpty()) return static_cast<int>(columns_.size());
    Dataset* ds = dataset();
    return ds ? ds->fieldCount() : 0;
}

QVariant DatasetTableModel::data(const QModelIndex& index, int role) const {
    Dataset* ds = dataset();
    // Rows beyond the count the views were told read as empty.
    if (!ds || !index.isValid() || index.row() >= rows_) return QVariant();
    const int field = fieldOfColumn(index.column());
    if (field < 0) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return ds->textAt(index.row(), field);
        case Qt::EditRole:
            return ds->valueAt(index.row(), field);
        case Qt::TextAlignmentRole: {
            const FieldType type = ds->fieldDef(field).type;
            // Numeric types align right; DateTime is kept as text, so it aligns left like Text and
            // Memo.
            const bool number =
                type == FieldType::Integer || type == FieldType::Real || type == FieldType::AutoIncrement;
            return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
        }
        default:
            return QVariant();
    }
}

QVariant DatasetTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) {
        // Vertical headers number rows from 1, so section 0 shows 1.
        return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
    }
    if (section < 0 || section >= columnCount()) return QVariant();
    if (role == Qt::DisplayRole) return columns().at(section).title;
    if (role == shell::kColumnMinimumWidthRole) {
        const int field = fieldOfColumn(section);
        // A column with no matching field reports a minimum width of 0; dataset() is non-null here
        // because fieldOfColumn() returned a field.
        return field >= 0 ? QVariant(dataset()->fieldDef(field).tag) : QVariant(0);
    }
    return QVariant();
}

Qt::ItemFlags DatasetTableModel::flags(const QModelIndex& index) const {
    // Without ItemIsEditable, views open no editors on the cells.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace data
