/*
 * Reads the tables of a connected database for a copy between stores. Table names come from the
 * driver's table list and column names from the driver's record of a table. Rows come from a
 * forward-only SELECT * whose table name is first checked against that list and then quoted by the
 * driver. Each failure throws DatabaseError, naming the source by its connection's Database
 * parameter.
 */
#include "data/sql_table_source.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/database_error.h"

namespace data {

SqlTableSource::SqlTableSource(Connection& connection) : connection_(connection) {}

QString SqlTableSource::sourceName() const { return connection_.param(QStringLiteral("Database")); }

QStringList SqlTableSource::tableNames() const { return connection_.database().tables(QSql::Tables); }

QString SqlTableSource::quotedTable(const QString& table) const {
    // Only a name the database lists becomes SQL text.
    if (!tableNames().contains(table))
        throw DatabaseError(QStringLiteral("%1 has no table %2.").arg(sourceName(), table).toStdString());
    return connection_.database().driver()->escapeIdentifier(table, QSqlDriver::TableName);
}

QStringList SqlTableSource::columnNames(const QString& table) const {
    const QSqlRecord record = connection_.database().record(table);
    QStringList names;
    for (int i = 0; i < record.count(); ++i) names << record.fieldName(i);
    // An unknown table gives an empty record, so quotedTable throws with the table's name; a
    // listed table with no columns returns the empty list.
    if (names.isEmpty()) quotedTable(table);  // says which table is missing
    return names;
}

void SqlTableSource::readRows(const QString& table,
                              const std::function<void(const QVariantList&)>& row) const {
    QSqlQuery query(connection_.database());
    // Rows are read once and in order, so the driver need not keep the rows already passed.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT * FROM ") + quotedTable(table)))
        throw DatabaseError(QStringLiteral("The table %1 of %2 cannot be read: %3")
                                .arg(table, sourceName(), query.lastError().text())
                                .toStdString());
    // One list is reused for every row, so `row` sees it only for the length of its call and must
    // copy anything it keeps.
    QVariantList values;
    while (query.next()) {
        const QSqlRecord record = query.record();
        values.clear();
        for (int i = 0; i < record.count(); ++i) values << record.value(i);
        row(values);
    }
    // next() returns false both after the last row and on a failed fetch; lastError() tells the
    // two apart.
    if (query.lastError().isValid())
        throw DatabaseError(QStringLiteral("The table %1 of %2 cannot be read: %3")
                                .arg(table, sourceName(), query.lastError().text())
                                .toStdString());
}

}  // namespace data
