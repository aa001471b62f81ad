#pragma once
// Writes one row of a table by its key, as a dataset posts or deletes its current record: table and
// column names escaped by the driver, every value a bound parameter, never text spliced into the
// statement. A short-lived helper made for one write on the user-interface thread; it refers to the
// connection and field list it is given, which must outlive it.

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

#include "data/database_error.h"
#include "data/field_def.h"

namespace data {

class Connection;

// A row write found the row changed or deleted by another desk since it was read.
class RowChangedElsewhere : public DatabaseError {
public:
    using DatabaseError::DatabaseError;
};

class RowWriter {
public:
    // `table` is the table written to (empty: none, refused on any write); `keyField` names the
    // field of `fields` that keys updates and deletes (ignoring case).
    RowWriter(const Connection& connection, const QString& table, const QList<FieldDef>& fields,
              const QString& keyField);

    // Refuses a text longer than its field, counted in characters, before anything is written.
    void checkSizes(const QVariantList& values) const;
    // Refuses a write by key without a table or a key field; `verb` ("write", "delete") names it.
    void checkKeyed(const QString& verb) const;

    // INSERT of `values` (one per field) for every stored field but the key; gives the key the
    // database assigned.
    QVariant insert(const QVariantList& values) const;
    // UPDATE of the fields flagged in `changed` in the row keyed `key`; gives the fields written
    // (none when nothing was changed). With `originals` (the values as read, one per field) each
    // written field must still hold its original value. A row that no longer exists, or whose
    // written fields were changed meanwhile, throws RowChangedElsewhere: it was changed or deleted
    // elsewhere, and nothing was written.
    std::vector<int> update(const QVariantList& values, const std::vector<bool>& changed, const QVariant& key,
                            const QVariantList& originals = {}) const;
    // DELETE of the row keyed `key`; a row already gone elsewhere is gone all the same.
    void remove(const QVariant& key) const;

private:
    const Connection& connection_;
    QString table_;
    const QList<FieldDef>& fields_;
    QString keyName_;
    int key_ = -1;  // index of the key in fields_
};

}  // namespace data
