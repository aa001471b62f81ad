#pragma once
// A field of a dataset's current record, read and written as text, real or integer (the
// classic AsString / AsFloat / AsInteger). A small handle: copy it freely while its dataset lives.

#include <QString>
#include <QVariant>

#include "data/field_def.h"

namespace data {

class Dataset;

class Field {
public:
    Field(Dataset* dataset, int index) : dataset_(dataset), index_(index) {}

    const FieldDef& def() const;
    const QString& name() const { return def().name; }
    int index() const { return index_; }

    QVariant value() const;
    bool isNull() const;
    // Null reads as "", 0.0 and 0.
    QString asString() const;
    double asFloat() const;
    qint64 asInteger() const;

    // The dataset must be in edit or insert (or calculating, for a calculated field). An empty
    // text given to a number field stores null; a text that is not a number is an error.
    void setValue(const QVariant& value);
    void setAsString(const QString& value);
    void setAsFloat(double value);
    void setAsInteger(qint64 value);
    void clear();

private:
    Dataset* dataset_;
    int index_;
};

}  // namespace data
