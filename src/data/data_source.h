#pragma once
// The link between a dataset and the controls bound to it: grids, edits, lookup lists and
// navigators attach to a data source, never to the dataset, so the dataset behind them can
// be exchanged. Owned beside its dataset.

#include <QObject>
#include <QPointer>

#include "data/dataset.h"

namespace data {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Dataset* dataset = nullptr, QObject* parent = nullptr);

    void setDataset(Dataset* dataset);
    Dataset* dataset() const { return dataset_; }
    Dataset::State state() const { return dataset_ ? dataset_->state() : Dataset::State::Inactive; }

signals:
    // The dataset's state changed (or another dataset was attached).
    void stateChanged(data::Dataset::State state);
    // The current record moved, or the whole result changed: bound controls re-read.
    void dataChanged();
    // One value of the current record was assigned.
    void fieldChanged(int field);

private:
    QPointer<Dataset> dataset_;
    QList<QMetaObject::Connection> links_;
};

}  // namespace data
