#pragma once
// Statements run straight on a database file by the test fixtures, beside the code under test:
// each opens its own connection, so nothing the dataset layer holds is shared with it.

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include "data/connection.h"

namespace testing_support {

// Runs `statement` with `params` bound in order; a failure fails the test with the driver's text.
inline void execStatement(const data::Connection& connection, const QString& statement,
                          const QVariantList& params) {
    QSqlQuery query(connection.database());
    ASSERT_TRUE(query.prepare(statement)) << query.lastError().text().toStdString();
    for (const QVariant& p : params) query.addBindValue(p);
    ASSERT_TRUE(query.exec()) << query.lastError().text().toStdString();
}

// The first value of the first row of `statement`; invalid when there is none.
inline QVariant scalarOf(const data::Connection& connection, const QString& statement,
                         const QVariantList& params) {
    QSqlQuery query(connection.database());
    query.prepare(statement);
    for (const QVariant& p : params) query.addBindValue(p);
    return query.exec() && query.next() ? query.value(0) : QVariant();
}

}  // namespace testing_support
