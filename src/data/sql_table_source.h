#pragma once
// The tables of a database open on a connection, read as a table source (another catalogue file
// or server read by the same copy that reads an Access file). The connection stays the caller's.

#include "data/connection.h"
#include "data/table_source.h"

namespace data {

class SqlTableSource : public TableSource {
public:
    // `connection` must be connected, and outlive this source.
    explicit SqlTableSource(Connection& connection);

    QString sourceName() const override;
    QStringList tableNames() const override;
    QStringList columnNames(const QString& table) const override;
    void readRows(const QString& table, const std::function<void(const QVariantList&)>& row) const override;

private:
    // The table's name quoted for SQL, after making sure the database holds it.
    QString quotedTable(const QString& table) const;

    Connection& connection_;
};

}  // namespace data
