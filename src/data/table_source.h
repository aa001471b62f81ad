#pragma once
// Tables read row by row from some store (an Access file, another catalogue): what a copy between
// stores needs and nothing more. Values come as the store holds them: integers as qlonglong, reals
// as double, texts as QString, dates as QDateTime, binary as QByteArray; a null value is a null
// QVariant.

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

namespace data {

class TableSource {
public:
    virtual ~TableSource() = default;

    // A name for messages (the file's path).
    virtual QString sourceName() const = 0;
    // The tables the store holds, in its own order.
    virtual QStringList tableNames() const = 0;
    // The columns of `table` (named as tableNames() gives it), in their order. Throws DatabaseError.
    virtual QStringList columnNames(const QString& table) const = 0;
    // Calls `row` once for every row of `table`, values in the order of columnNames(). Throws
    // DatabaseError when the store cannot be read; what `row` throws passes through.
    virtual void readRows(const QString& table,
                          const std::function<void(const QVariantList&)>& row) const = 0;
};

}  // namespace data
