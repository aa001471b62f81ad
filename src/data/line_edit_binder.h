#pragma once
// Binds a QLineEdit to a field of a data source's current record: the edit shows the field,
// and typing puts the dataset into edit (or insert, when it is empty) and assigns the field at
// once. Text can be forced to upper or lower case as it is typed and shown. The edit's
// maximum length is the field's size. Owned by the edit it binds.

#include <QObject>
#include <QPointer>

class QLineEdit;

namespace data {

class DataSource;

enum class CharCase { Normal, Upper, Lower };

class LineEditBinder : public QObject {
    Q_OBJECT
public:
    LineEditBinder(QLineEdit* edit, DataSource* source, const QString& field,
                   CharCase charCase = CharCase::Normal);

    // Re-reads the field into the edit.
    void read();

private:
    void typed(const QString& text);
    int fieldIndex() const;

    QLineEdit* edit_;
    QPointer<DataSource> source_;
    QString field_;
    CharCase charCase_;
    bool writing_ = false;
};

// `text` in the given case.
QString applyCharCase(const QString& text, CharCase charCase);

}  // namespace data
