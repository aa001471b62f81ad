/*
 * Forwards a dataset's state, record and field signals as the data source's own, and drops the
 * links to the previous dataset whenever another one is attached.
 */
#include "data/data_source.h"

namespace data {

DataSource::DataSource(Dataset* dataset, QObject* parent) : QObject(parent) { setDataset(dataset); }

void DataSource::setDataset(Dataset* dataset) {
    for (const auto& link : links_) QObject::disconnect(link);
    links_.clear();
    dataset_ = dataset;
    if (dataset_) {
        links_ << connect(dataset_, &Dataset::stateChanged, this, &DataSource::stateChanged);
        links_ << connect(dataset_, &Dataset::recordChanged, this, &DataSource::dataChanged);
        links_ << connect(dataset_, &Dataset::fieldChanged, this, &DataSource::fieldChanged);
    }
    // Sent even for a null dataset, so bound controls re-read and see the Inactive state.
    emit stateChanged(state());
    emit dataChanged();
}

}  // namespace data
