#pragma once
// Binds a QPlainTextEdit to a long-text field of a data source's current record, as
// LineEditBinder does for one-line edits. Owned by the memo it binds.

#include <QObject>
#include <QPointer>

class QPlainTextEdit;

namespace data {

class DataSource;

class MemoBinder : public QObject {
    Q_OBJECT
public:
    MemoBinder(QPlainTextEdit* memo, DataSource* source, const QString& field);

    void read();

private:
    void changed();
    int fieldIndex() const;

    QPlainTextEdit* memo_;
    QPointer<DataSource> source_;
    QString field_;
    bool busy_ = false;
};

}  // namespace data
