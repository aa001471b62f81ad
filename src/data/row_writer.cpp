/*
 * Builds INSERT, UPDATE and DELETE statements for one table from a dataset's field list, escaping
 * every name through the connection and binding every value by position, so each statement's bind
 * calls must follow its placeholders in order. The constructor finds the key field's index once;
 * update and remove refuse to run without it. Any failed prepare or exec is thrown as
 * DatabaseError with the driver's message.
 */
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

// Thrown by update when its statement matches no row.
constexpr char kChangedElsewhere[] =
    "The record was changed or deleted elsewhere (at another desk) while it was being edited here, and "
    "the changes made here were not written. It has been read again: post again to write these changes "
    "over the other desk's, or cancel to see the record as the catalogue now holds it.";

}  // namespace

RowWriter::RowWriter(const Connection& connection, const QString& table, const QList<FieldDef>& fields,
                     const QString& keyField)
    : connection_(connection), table_(table), fields_(fields), keyName_(keyField) {
    // The first field whose name matches ignoring case is the key; with none, key_ stays -1.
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
        // Only stored text fields with a positive size are measured, and a null is never too long;
        // values needs an entry per field.
        if (def.calculated || def.type != FieldType::Text || def.size <= 0) continue;
        const QVariant& v = values[f];
        if (v.isNull()) continue;
        // Counted in code points, so a character outside the Basic Multilingual Plane counts once
        // though QString holds it as two UTF-16 units.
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
    QStringList columns, marks;
    QVariantList bound;
    for (qsizetype f = 0; f < fields_.size(); ++f) {
        const FieldDef& def = fields_[f];
        // Key and auto-increment fields are left for the database and calculated ones are not
        // stored: fields id (key), name and qty give, names escaped, INSERT INTO t (name, qty)
        // VALUES (?, ?).
        if (def.calculated || f == key_ || def.type == FieldType::AutoIncrement) continue;
        columns << connection_.identifier(def.name);
        marks << QStringLiteral("?");
        bound << values[f];
    }
    const QString escapedTable = connection_.identifier(table_, true);
    // With nothing to set, DEFAULT VALUES still creates a row.
    QString statement = columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(escapedTable)
                                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                .arg(escapedTable, columns.join(QStringLiteral(", ")),
                                                     marks.join(QStringLiteral(", ")));
    // The server keeps no row ids of its own to read back: the new key comes with the insert.
    const bool returning = connection_.backend() == Backend::Postgres && key_ >= 0;
    if (returning) statement += QStringLiteral(" RETURNING ") + connection_.identifier(fields_[key_].name);
    QSqlQuery query(db);
    if (!query.prepare(statement)) fail(query.lastError().text());
    for (const QVariant& v : bound) query.addBindValue(v);
    if (!query.exec()) fail(query.lastError().text());
    // No returned row gives an invalid QVariant; on other backends the key is whatever the driver
    // reports as the last inserted id.
    if (returning) return query.next() ? query.value(0) : QVariant();
    return query.lastInsertId();
}

std::vector<int> RowWriter::update(const QVariantList& values, const std::vector<bool>& changed,
                                   const QVariant& key, const QVariantList& originals) const {
    checkKeyed(QStringLiteral("write"));
    QSqlDatabase db = connection_.database();
    QStringList assignments, unchanged;
    QVariantList bound, expected;
    std::vector<int> written;
    // Null-safe equality: an empty field read as null must still match a null.
    const QString sameAs = connection_.backend() == Backend::Postgres
                               ? QStringLiteral(" IS NOT DISTINCT FROM ?")
                               : QStringLiteral(" IS ?");
    for (int f = 0; f < static_cast<int>(fields_.size()); ++f) {
        // changed and values are read by field index, so both need an entry per field; the key is
        // never rewritten.
        if (!changed[f] || fields_[f].calculated || f == key_) continue;
        const QString column = connection_.identifier(fields_[f].name);
        assignments << column + QStringLiteral(" = ?");
        bound << values[f];
        written.push_back(f);
        // Another desk may have written the same field since this one read it: the write then finds
        // no row, rather than putting this desk's value over theirs unseen.
        if (f < originals.size()) {
            unchanged << column + sameAs;
            expected << originals[f];
        }
    }
    // Nothing changed: no statement runs, so a row gone elsewhere goes unnoticed here.
    if (written.empty()) return written;
    // Example: name changed from "a" to "b" with originals on SQLite gives, names escaped, UPDATE
    // t SET name = ? WHERE id = ? AND name IS ?, bound "b", the key, then "a".
    QString statement = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                            .arg(connection_.identifier(table_, true), assignments.join(QStringLiteral(", ")),
                                 connection_.identifier(fields_[key_].name));
    if (!unchanged.isEmpty()) statement += QStringLiteral(" AND ") + unchanged.join(QStringLiteral(" AND "));
    QSqlQuery query(db);
    if (!query.prepare(statement)) fail(query.lastError().text());
    for (const QVariant& v : bound) query.addBindValue(v);
    query.addBindValue(key);
    for (const QVariant& v : expected) query.addBindValue(v);
    if (!query.exec()) fail(query.lastError().text());
    // No row matched, because the key is gone or an original value no longer holds; nothing was
    // changed.
    if (query.numRowsAffected() == 0) throw RowChangedElsewhere(kChangedElsewhere);
    return written;
}

void RowWriter::remove(const QVariant& key) const {
    checkKeyed(QStringLiteral("delete"));
    QSqlDatabase db = connection_.database();
    QSqlQuery query(db);
    if (!query.prepare(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?")
                .arg(connection_.identifier(table_, true), connection_.identifier(fields_[key_].name))))
        fail(query.lastError().text());
    // The count of deleted rows is never read, so a key matching nothing passes without error.
    query.addBindValue(key);
    if (!query.exec()) fail(query.lastError().text());
}

}  // namespace data
