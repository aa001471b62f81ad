#pragma once
// Copies the five tables of an old catalogue (an Access file, or any table source) into a catalogue,
// keeping every row's ID and values, in one transaction: either every row arrives or none does.

#include <QList>
#include <QString>
#include <functional>

#include "data/connection.h"
#include "data/table_source.h"

namespace catalogue {

struct ImportedTable {
    QString name;      // the catalogue's table
    int rows = 0;      // rows copied
    int replaced = 0;  // rows the target held before, replaced by the copied ones
};

// The catalogue tables `source` lacks (names as the catalogue spells them); empty when it has all
// five. Table names are matched without regard to case, as Access does.
QStringList missingCatalogueTables(const data::TableSource& source);

// Called after each copied row with the table's name and the rows copied so far in it.
using ImportProgress = std::function<void(const QString& table, int rows)>;

// Copies clips, tipos, clientes, usuarios and log from `source` into the connected catalogue
// `target`. Refuses (DatabaseError, nothing written) a source without the five tables or one of their
// columns, a target that already holds clips, and a value the catalogue cannot hold (a text longer
// than its column). Rows of the other four tables already in the target are replaced, so that the
// copied IDs stay as they were.
QList<ImportedTable> importCatalogue(const data::TableSource& source, data::Connection& target,
                                     const ImportProgress& progress = {});

// Opens `catalogue` as the desk opens its catalogue, opens the Access file `accessFile`, and imports.
QList<ImportedTable> importAccessCatalogue(const QString& accessFile, const QString& catalogue,
                                           const ImportProgress& progress = {});

// One line per table: "clips: 120 rows copied", with the replaced rows when there were any.
QString importSummary(const QList<ImportedTable>& tables);

}  // namespace catalogue
