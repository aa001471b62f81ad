#pragma once
// Definition of one field of a dataset (a column of its table, or a calculated value).

#include <QString>

namespace data {

enum class FieldType {
    AutoIncrement,  // integer key assigned by the database; never written by the program
    Integer,
    Real,
    Text,      // limited to `size` characters
    Memo,      // long text without limit
    DateTime,  // kept as ISO text
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;             // maximum characters of a Text field (and of a calculated text)
    bool calculated = false;  // computed by the dataset's calculate-fields handler, not read from SQL
    int tag = 0;              // free value for views; grids read it as the column's minimum width
};

inline bool isTextType(FieldType type) {
    return type == FieldType::Text || type == FieldType::Memo || type == FieldType::DateTime;
}

}  // namespace data
