#pragma once
// Binds a QComboBox to a field of a data source's current record and fills its list from a
// column of another dataset (the type codes, the client names). Choosing an item puts the
// record into edit and stores the chosen text; a value not in the list shows no item. The
// list follows the other dataset as it is re-opened or changed. Owned by the combo box.

#include <QObject>
#include <QPointer>

class QComboBox;

namespace data {

class DataSource;
class Dataset;

class LookupComboBinder : public QObject {
    Q_OBJECT
public:
    LookupComboBinder(QComboBox* combo, DataSource* source, const QString& field, DataSource* listSource,
                      const QString& listField);

    void fill();
    void read();

private:
    void chosen(int index);
    void attachList();
    int fieldIndex() const;

    QComboBox* combo_;
    QPointer<DataSource> source_;
    QString field_;
    QPointer<DataSource> listSource_;
    QString listField_;
    QPointer<Dataset> listDataset_;
    QList<QMetaObject::Connection> listLinks_;
    bool busy_ = false;
};

}  // namespace data
