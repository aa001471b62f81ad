#include "data/row_writer.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include "data/connection.h"
#include "data/database_error.h"

namespace data {

namespace {

[[noreturn]] void fail(const QString& message) { throw DatabaseError(message.toStdString()); }

}  // namespace

RowWriter::RowWriter(const Connection& connection, const QString& table, const QList<FieldDef>& fields,
                     const QString& keyField)
    : connection_(connection), table_(table), fields_(fields), keyName_(keyField) {
    for (qsizetype i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(keyField, Qt::CaseInsensitive) == 0) {
            key_ = static_cast<int>(i);
            break;
        }
    }
}

void RowWriter::checkSizes(const QVariantList& values) const {
    for (qsizetype f = 0; f < fields_.size(); ++f) {
        const FieldDef& def = fields_[f];
        if (def.calculated || def.type != FieldType::Text || def.size <= 0) continue;
        const QVariant& v = values[f];
        if (v.isNull()) continue;
        const qsizetype length = v.toString().toUcs4().size();
        if (length > def.size)
            fail(QStringLiteral("The value of %1 is %2 characters long; the field holds at most %3.")
                     .arg(def.name)
                     .arg(length)
                     .arg(def.size));
    }
}

void RowWriter::checkKeyed(const QString& verb) const {
    if (table_.isEmpty()) fail(QStringLiteral("The dataset names no table to write to."));
    if (key_ < 0) fail(QStringLiteral("The dataset has no key field %1 to %2 by.").arg(keyName_, verb));
}

QVariant RowWriter::insert(const QVariantList& values) const {
    if (table_.isEmpty()) fail(QStringLiteral("The dataset names no table to write to."));
    QSqlDatabase db = connection_.database();
    const QSqlDriver* driver = db.driver();
    QStringList columns, marks;
    QVariantList bound;
    for (qsizetype f = 0; f < fields_.size(); ++f) {
        const FieldDef& def = fields_[f];
        if (def.calculated || f == key_ || def.type == FieldType::AutoIncrement) continue;
        columns << driver->escapeIdentifier(def.name, QSqlDriver::FieldName);
        marks << QStringLiteral("?");
        bound << values[f];
    }
    const QString escapedTable = driver->escapeIdentifier(table_, QSqlDriver::TableName);
    const QString statement =
        columns.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(escapedTable)
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(escapedTable, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    QSqlQuery query(db);
    if (!query.prepare(statement)) fail(query.lastError().text());
    for (const QVariant& v : bound) query.addBindValue(v);
    if (!query.exec()) fail(query.lastError().text());
    return query.lastInsertId();
}

std::vector<int> RowWriter::update(const QVariantList& values, const std::vector<bool>& changed,
                                   const QVariant& key) const {
    checkKeyed(QStringLiteral("write"));
    QSqlDatabase db = connection_.database();
    const QSqlDriver* driver = db.driver();
    QStringList assignments;
    QVariantList bound;
    std::vector<int> written;
    for (int f = 0; f < static_cast<int>(fields_.size()); ++f) {
        if (!changed[f] || fields_[f].calculated || f == key_) continue;
        assignments << driver->escapeIdentifier(fields_[f].name, QSqlDriver::FieldName) +
                           QStringLiteral(" = ?");
        bound << values[f];
        written.push_back(f);
    }
    if (written.empty()) return written;
    const QString statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                  .arg(driver->escapeIdentifier(table_, QSqlDriver::TableName),
                                       assignments.join(QStringLiteral(", ")),
                                       driver->escapeIdentifier(fields_[key_].name, QSqlDriver::FieldName));
    QSqlQuery query(db);
    if (!query.prepare(statement)) fail(query.lastError().text());
    for (const QVariant& v : bound) query.addBindValue(v);
    query.addBindValue(key);
    if (!query.exec()) fail(query.lastError().text());
    if (query.numRowsAffected() == 0)
        fail(QStringLiteral("The record was changed or deleted elsewhere; refresh the list and try again."));
    return written;
}

void RowWriter::remove(const QVariant& key) const {
    checkKeyed(QStringLiteral("delete"));
    QSqlDatabase db = connection_.database();
    const QSqlDriver* driver = db.driver();
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                           .arg(driver->escapeIdentifier(table_, QSqlDriver::TableName),
                                driver->escapeIdentifier(fields_[key_].name, QSqlDriver::FieldName))))
        fail(query.lastError().text());
    query.addBindValue(key);
    if (!query.exec()) fail(query.lastError().text());
}

}  // namespace data
