#pragma once
// The five tables of the catalogue with their columns, types and sizes: the one source both
// for a new empty catalogue and for the persistent fields of the data module's datasets.

#include <QList>
#include <QString>

#include "data/connection.h"
#include "data/field_def.h"

namespace catalogue {

struct TableDef {
    QString name;
    QList<data::FieldDef> fields;
};

// clips, tipos, clientes, usuarios, log.
const QList<TableDef>& catalogueTables();
// The table named `name` (ignoring case); throws DatabaseError when there is none.
const TableDef& catalogueTable(const QString& name);

// CREATE TABLE text of `table`: ID assigned by the database, text sizes enforced (by CHECKs in a
// file, by the column types on a server).
QString createTableStatement(const TableDef& table, data::Backend backend = data::Backend::Sqlite);

// Writes an empty catalogue at `path`. Refuses an existing file (never overwrites); on any
// failure leaves no file behind. With a postgresql:// address, makes the tables (and the search's
// folding function) in that database, in one transaction, refusing a database that already holds
// any table. Throws DatabaseError.
void createEmptyCatalogue(const QString& path);

}  // namespace catalogue
