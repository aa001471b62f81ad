#pragma once
// Runs a dataset's SELECT and loads the whole result into its RowStore. On SQLite and on a
// PostgreSQL server it reads through the connection's own client handle straight into the store
// (no QVariant per value); on any other Qt SQL driver it reads through a forward-only QSqlQuery.

#include <QList>
#include <QString>
#include <QVariantList>

#include "data/field_def.h"
#include "data/row_store.h"

namespace data {

class Connection;

enum class FetchPath { Native, QtSql };

// One store column per entry of `fields`, matched to the result's columns by name without
// regard to case; calculated fields get an empty column. When `fields` is empty it is first
// filled from the result's columns. A field missing from the result is an error. Operator
// values reach the statement only as `params` (bound, never spliced into the text).
// `rowHint` (the size of the last result, say) lets the store grow once instead of doubling.
// Throws DatabaseError.
void loadResult(const Connection& connection, const QString& sql, const QVariantList& params,
                QList<FieldDef>& fields, RowStore& store, FetchPath path = FetchPath::Native,
                std::size_t rowHint = 0);

RowStore::Kind storeKind(FieldType type);

}  // namespace data
