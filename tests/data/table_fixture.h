#pragma once
// A database of the test's own for the dataset toolkit: an SQLite file in a temporary folder with
// two small tables, "items" (a key, texts of limited size, a memo and two numbers) and "kinds" (a
// lookup list), made with plain Qt SQL so that the toolkit meets the file as any caller would.

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariantList>

#include "data/connection.h"
#include "data/field_def.h"
#include "support/sql_statements.h"

// Readable QString values in failure messages.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace data_testing {

inline QList<data::FieldDef> itemFields() {
    using data::FieldType;
    return {
        {"ID", FieldType::AutoIncrement, 0, false, 0}, {"CODE", FieldType::Text, 25, false, 0},
        {"KIND", FieldType::Text, 30, false, 0},       {"TITLE", FieldType::Text, 50, false, 0},
        {"PATH", FieldType::Text, 255, false, 0},      {"NOTES", FieldType::Memo, 0, false, 0},
        {"IN_POINT", FieldType::Real, 0, false, 0},    {"OUT_POINT", FieldType::Real, 0, false, 0},
    };
}

inline QList<data::FieldDef> kindFields() {
    return {{"ID", data::FieldType::AutoIncrement, 0, false, 0},
            {"KIND", data::FieldType::Text, 15, false, 0}};
}

// The column of a CREATE TABLE for `field`; texts carry their size as a check, so the file refuses a
// longer value whoever writes it.
inline QString columnDefinition(const data::FieldDef& field) {
    switch (field.type) {
        case data::FieldType::AutoIncrement:
            return field.name + " INTEGER PRIMARY KEY AUTOINCREMENT";
        case data::FieldType::Integer:
            return field.name + " INTEGER";
        case data::FieldType::Real:
            return field.name + " DOUBLE";
        case data::FieldType::Text:
            return QString("%1 VARCHAR(%2) CHECK (length(%1) <= %2)").arg(field.name).arg(field.size);
        case data::FieldType::Memo:
        case data::FieldType::DateTime:
            return field.name + " TEXT";
    }
    return field.name;
}

class TableFile {
public:
    TableFile() : path_(dir_.filePath("items.db")) {
        const QString name = "table-fixture-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
            db.setDatabaseName(path_);
            if (!db.open()) ADD_FAILURE() << db.lastError().text().toStdString();
            for (const auto& [table, fields] :
                 {std::pair{"items", itemFields()}, std::pair{"kinds", kindFields()}}) {
                QStringList columns;
                for (const data::FieldDef& field : fields) columns << columnDefinition(field);
                QSqlQuery query(db);
                if (!query.exec(QString("CREATE TABLE %1 (%2)").arg(table, columns.join(", "))))
                    ADD_FAILURE() << query.lastError().text().toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    const QString& path() const { return path_; }

    // Points `connection` at the file and opens it.
    void connect(data::Connection& connection) const {
        connection.addParam("Database=" + path_);
        connection.addParam(QString("DriverID=") + data::kDriverIdSqlite);
        connection.connect();
    }

    // Runs `statement` with `params` on a connection of its own, so the data under test sees
    // the row only through its own reads.
    void exec(const QString& statement, const QVariantList& params = {}) const {
        data::Connection connection;
        connect(connection);
        testing_support::execStatement(connection, statement, params);
    }

    // A single value of the first row of `statement`.
    QVariant scalar(const QString& statement, const QVariantList& params = {}) const {
        data::Connection connection;
        connect(connection);
        return testing_support::scalarOf(connection, statement, params);
    }

    void addItem(const QString& code, const QString& kind = "CH", const QString& path = QString(),
                 const QVariant& inPoint = QVariant(), const QVariant& outPoint = QVariant()) const {
        exec("insert into items (CODE, KIND, TITLE, PATH, IN_POINT, OUT_POINT) values (?, ?, ?, ?, ?, ?)",
             {code, kind, "Item " + code, path.isNull() ? QVariant() : QVariant(path), inPoint, outPoint});
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

}  // namespace data_testing
