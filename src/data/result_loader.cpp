/*
 * Runs a query and loads its rows into a RowStore by one of three paths: direct SQLite statements,
 * the PostgreSQL client library, or Qt's SQL module. loadResult picks the path from the requested
 * FetchPath and the native handles the connection holds. Every path runs the statement and
 * collects the result's column names. When the caller passed no fields, it derives field
 * definitions from the result. It then maps each field to a column by name and resets the store to
 * the fields' kinds. Finally it adds one row per result row, leaving NULLs and calculated fields
 * unset. Any failure throws DatabaseError with the message and the SQL.
 */
#include "data/result_loader.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdlib>
#include <memory>
#include <vector>

#include "data/connection.h"
#include "data/database_error.h"

namespace data {

namespace {

struct StatementDeleter {
    // Tying finalization to the unique_ptr releases the statement on every path out, including
    // each fail throw.
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

[[noreturn]] void fail(const QString& sql, const QString& error) {
    // simplified collapses whitespace, so a multi-line query prints on one line. For example, "no
    // such table: t" with "SELECT *\n  FROM t" gives "no such table: t\n(SELECT * FROM t)".
    throw DatabaseError(QStringLiteral("%1\n(%2)").arg(error, sql.simplified()).toStdString());
}

FieldDef fieldFromDeclaredType(const QString& name, const QString& declared) {
    // Checks run in order and the first match wins. "BIGINT" gives Integer, "DOUBLE PRECISION"
    // gives Real, "DATETIME" gives DateTime, "VARCHAR(40)" gives Text of size 40, and "TEXT" gives
    // Memo. An empty declared type stays Text of size 0.
    const QString type = declared.toUpper();
    FieldDef field{name, FieldType::Text, 0, false, 0};
    if (type.contains(QLatin1String("INT"))) {
        field.type = FieldType::Integer;
    } else if (type.contains(QLatin1String("REAL")) || type.contains(QLatin1String("FLOA")) ||
               type.contains(QLatin1String("DOUB"))) {
        field.type = FieldType::Real;
    } else if (type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME"))) {
        field.type = FieldType::DateTime;
    } else if (type.contains(QLatin1String("CHAR"))) {
        // The first parenthesised number is the size. A plain "CHAR" keeps size 0.
        static const QRegularExpression size(QStringLiteral("\\((\\d+)\\)"));
        const auto match = size.match(type);
        if (match.hasMatch()) field.size = match.captured(1).toInt();
    } else if (type.contains(QLatin1String("TEXT")) || type.contains(QLatin1String("CLOB"))) {
        field.type = FieldType::Memo;
    }
    return field;
}

// Integer-like types and Bool all become Integer. Any type not listed stays Text with the driver's
// length, or 0 when the driver reports none, as QSqlField::length gives -1 then.
FieldDef fieldFromQtField(const QSqlField& qtField) {
    FieldDef field{qtField.name(), FieldType::Text, 0, false, 0};
    switch (qtField.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Bool:
            field.type = FieldType::Integer;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            field.type = FieldType::Real;
            break;
        case QMetaType::QDateTime:
        case QMetaType::QDate:
        case QMetaType::QTime:
            field.type = FieldType::DateTime;
            break;
        default:
            field.size = qtField.length() > 0 ? qtField.length() : 0;
            break;
    }
    return field;
}

// Store column of each field, result column of each field (-1 for calculated ones).
std::vector<int> mapFields(const QList<FieldDef>& fields, const QStringList& resultNames,
                           const QString& sql) {
    // Names match without regard to case, and the first matching column wins. For example, fields
    // [id, name, total(calculated)] against columns [NAME, ID] map to [1, 0, -1]. A non-calculated
    // field with no column throws instead of loading empty.
    std::vector<int> map(fields.size(), -1);
    for (qsizetype f = 0; f < fields.size(); ++f) {
        if (fields[f].calculated) continue;
        for (qsizetype c = 0; c < resultNames.size(); ++c) {
            if (resultNames[c].compare(fields[f].name, Qt::CaseInsensitive) == 0) {
                map[f] = static_cast<int>(c);
                break;
            }
        }
        if (map[f] < 0) fail(sql, QStringLiteral("Field '%1' not found.").arg(fields[f].name));
    }
    return map;
}

void resetStore(const QList<FieldDef>& fields, RowStore& store) {
    std::vector<RowStore::Kind> kinds;
    kinds.reserve(fields.size());
    // The store gets one column per field, in field order, each with the kind storeKind gives.
    for (const FieldDef& field : fields) kinds.push_back(storeKind(field.type));
    store.reset(kinds);
}

void bindNative(sqlite3* db, sqlite3_stmt* statement, const QVariantList& params, const QString& sql) {
    // The parameter count must match exactly. Parameter i binds to placeholder i+1, because SQLite
    // numbers from 1.
    if (sqlite3_bind_parameter_count(statement) != params.size())
        fail(sql, QStringLiteral("The statement takes %1 parameters, %2 given.")
                      .arg(sqlite3_bind_parameter_count(statement))
                      .arg(params.size()));
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& value = params[i];
        int rc = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            rc = sqlite3_bind_null(statement, i + 1);
        } else {
            switch (value.metaType().id()) {
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::UInt:
                case QMetaType::Bool:
                    // Int, LongLong, UInt and Bool are bound as 64-bit integers. Double and Float
                    // are bound as doubles, and every other type as UTF-8 text.
                    rc = sqlite3_bind_int64(statement, i + 1, value.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(statement, i + 1, value.toDouble());
                    break;
                default: {
                    const QByteArray text = value.toString().toUtf8();
                    rc = sqlite3_bind_text(statement, i + 1, text.constData(), static_cast<int>(text.size()),
                                           SQLITE_TRANSIENT);
                    break;
                }
            }
        }
        if (rc != SQLITE_OK) fail(sql, QString::fromUtf8(sqlite3_errmsg(db)));
    }
}

void loadNative(sqlite3* db, const QString& sql, const QVariantList& params, QList<FieldDef>& fields,
                RowStore& store, std::size_t rowHint) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* raw = nullptr;
    const int prepared =
        sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &raw, nullptr);
    // The statement is wrapped before any check, so every fail below finalizes it.
    Statement statement(raw);
    if (prepared != SQLITE_OK) fail(sql, QString::fromUtf8(sqlite3_errmsg(db)));
    // SQLite reports success with no statement when the SQL holds only whitespace or comments.
    if (!statement) fail(sql, QStringLiteral("The statement is empty."));
    bindNative(db, statement.get(), params, sql);

    const int columnCount = sqlite3_column_count(statement.get());
    QStringList names;
    for (int c = 0; c < columnCount; ++c) names << QString::fromUtf8(sqlite3_column_name(statement.get(), c));
    // Fields the caller passed are used as they are, and each must exist in the result.
    if (fields.isEmpty()) {
        for (int c = 0; c < columnCount; ++c) {
            const char* declared = sqlite3_column_decltype(statement.get(), c);
            // An expression column has no declared type, so it reads as empty and becomes Text.
            fields << fieldFromDeclaredType(names[c], QString::fromUtf8(declared ? declared : ""));
        }
    }
    const std::vector<int> map = mapFields(fields, names, sql);
    resetStore(fields, store);
    // rowHint only reserves space; the rows added still follow the result.
    store.reserve(rowHint);

    const int fieldCount = static_cast<int>(fields.size());
    for (;;) {
        const int rc = sqlite3_step(statement.get());
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) fail(sql, QString::fromUtf8(sqlite3_errmsg(db)));
        const RowStore::Row row = store.addRow();
        for (int f = 0; f < fieldCount; ++f) {
            const int c = map[f];
            // NULL values and calculated fields are skipped, so those cells stay as addRow left
            // them.
            if (c < 0 || sqlite3_column_type(statement.get(), c) == SQLITE_NULL) continue;
            switch (store.kind(f)) {
                case RowStore::Kind::Integer:
                    store.setInteger(row, f, sqlite3_column_int64(statement.get(), c));
                    break;
                case RowStore::Kind::Real:
                    store.setReal(row, f, sqlite3_column_double(statement.get(), c));
                    break;
                case RowStore::Kind::Text: {
                    // sqlite3_column_text converts any stored value to text. sqlite3_column_bytes
                    // is read after it, so the length is that of the converted form. A null
                    // pointer becomes an empty view.
                    const auto* bytes =
                        reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), c));
                    const int size = sqlite3_column_bytes(statement.get(), c);
                    store.setUtf8(row, f,
                                  std::string_view(bytes ? bytes : "", static_cast<std::size_t>(size)));
                    break;
                }
            }
        }
    }
}

void loadQtSql(const Connection& connection, const QString& sql, const QVariantList& params,
               QList<FieldDef>& fields, RowStore& store) {
    QSqlQuery query(connection.database());
    // Rows are read once, in order, so forward-only lets the driver avoid keeping earlier rows.
    query.setForwardOnly(true);
    if (!query.prepare(sql)) fail(sql, query.lastError().text());
    // Values bind in order, one per placeholder.
    for (const QVariant& value : params) query.addBindValue(value);
    if (!query.exec()) fail(sql, query.lastError().text());
    const QSqlRecord record = query.record();
    QStringList names;
    for (int c = 0; c < record.count(); ++c) names << record.fieldName(c);
    if (fields.isEmpty())
        for (int c = 0; c < record.count(); ++c) fields << fieldFromQtField(record.field(c));
    const std::vector<int> map = mapFields(fields, names, sql);
    resetStore(fields, store);
    while (query.next()) {
        const RowStore::Row row = store.addRow();
        for (int f = 0; f < static_cast<int>(fields.size()); ++f)
            if (map[f] >= 0) store.setValue(row, f, query.value(map[f]));
    }
    // next() returns false both at the end and on an error. lastError tells the two apart.
    if (query.lastError().isValid()) fail(sql, query.lastError().text());
}

struct ServerResultDeleter {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ServerResult = std::unique_ptr<PGresult, ServerResultDeleter>;

// "?" placeholders as the server numbers them ($1, $2, ...), outside quoted text.
QByteArray numberedPlaceholders(const QString& sql) {
    QString result;
    result.reserve(sql.size() + 16);
    QChar quote;
    int count = 0;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            // Inside quotes every character is copied, and only the same quote character closes. A
            // doubled quote such as 'it''s?' closes and at once reopens, so its "?" stays literal.
            // For example, "SELECT ?, 'a?', ?" becomes "SELECT $1, 'a?', $2".
            result += c;
        } else if (c == QLatin1Char('?')) {
            result += QLatin1Char('$') + QString::number(++count);
        } else {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) quote = c;
            result += c;
        }
    }
    return result.toUtf8();
}

QByteArray serverText(const QVariant& value) {
    switch (value.metaType().id()) {
        case QMetaType::Bool:
            // Bools are sent as the server's t and f. Doubles use 17 significant digits, so the
            // value read back is the same double.
            return value.toBool() ? "t" : "f";
        case QMetaType::Double:
        case QMetaType::Float:
            return QByteArray::number(value.toDouble(), 'g', 17);
        default:
            return value.toString().toUtf8();
    }
}

// The server's own client library reads the whole result as text in one go; values go straight into
// the store as they do from the SQLite handle.
void loadServerNative(PGconn* server, const QString& sql, const QVariantList& params, QList<FieldDef>& fields,
                      RowStore& store, std::size_t rowHint) {
    const QByteArray text = numberedPlaceholders(sql);
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    // Reserving up front means pushing into values never reallocates, which keeps each pointer
    // into an earlier element valid.
    values.reserve(params.size());
    for (const QVariant& value : params) {
        const bool null = !value.isValid() || value.isNull();
        values.push_back(null ? QByteArray() : serverText(value));
        // A null pointer passes SQL NULL to the server.
        pointers.push_back(null ? nullptr : values.back().constData());
    }
    // With no parameter types the server infers them, and the final 0 asks for every result value
    // as text.
    const ServerResult result(PQexecParams(server, text.constData(), static_cast<int>(pointers.size()),
                                           nullptr, pointers.data(), nullptr, nullptr, 0));
    // A null result is reported with the connection's error message. Only a result carrying rows
    // passes this check.
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        fail(sql, QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(server))
                      .trimmed());
    PGresult* r = result.get();
    const int columnCount = PQnfields(r);
    QStringList names;
    for (int c = 0; c < columnCount; ++c) names << QString::fromUtf8(PQfname(r, c));
    if (fields.isEmpty())
        for (int c = 0; c < columnCount; ++c) fields << FieldDef{names[c], FieldType::Text, 0, false, 0};
    const std::vector<int> map = mapFields(fields, names, sql);
    resetStore(fields, store);
    const int rowCount = PQntuples(r);
    // The row count is known before reading, so the store reserves the larger of the hint and that
    // count.
    store.reserve(std::max<std::size_t>(rowHint, static_cast<std::size_t>(rowCount)));
    const int fieldCount = static_cast<int>(fields.size());
    for (int row = 0; row < rowCount; ++row) {
        const RowStore::Row stored = store.addRow();
        for (int f = 0; f < fieldCount; ++f) {
            const int c = map[f];
            if (c < 0 || PQgetisnull(r, row, c)) continue;
            const char* value = PQgetvalue(r, row, c);
            switch (store.kind(f)) {
                case RowStore::Kind::Integer:
                    // Values arrive as text and are parsed in base 10 or as a double. A Text field
                    // keeps the exact byte length from PQgetlength.
                    store.setInteger(stored, f, std::strtoll(value, nullptr, 10));
                    break;
                case RowStore::Kind::Real:
                    store.setReal(stored, f, std::strtod(value, nullptr));
                    break;
                case RowStore::Kind::Text:
                    store.setUtf8(stored, f,
                                  std::string_view(value, static_cast<std::size_t>(PQgetlength(r, row, c))));
                    break;
            }
        }
    }
}

}  // namespace

RowStore::Kind storeKind(FieldType type) {
    // AutoIncrement and Integer are stored as integers and Real as reals. Every other type,
    // including DateTime and Memo, is stored as text.
    switch (type) {
        case FieldType::AutoIncrement:
        case FieldType::Integer:
            return RowStore::Kind::Integer;
        case FieldType::Real:
            return RowStore::Kind::Real;
        default:
            return RowStore::Kind::Text;
    }
}

void loadResult(const Connection& connection, const QString& sql, const QVariantList& params,
                QList<FieldDef>& fields, RowStore& store, FetchPath path, std::size_t rowHint) {
    // A native path is used only when requested and its handle exists, and the SQLite handle is
    // tried first. Any other case, including Native with neither handle, goes through Qt's SQL
    // module, which ignores rowHint.
    if (!connection.isConnected()) throw DatabaseError("The database is not connected.");
    sqlite3* handle = connection.sqliteHandle();
    PGconn* server = connection.serverHandle();
    if (path == FetchPath::Native && handle) {
        loadNative(handle, sql, params, fields, store, rowHint);
    } else if (path == FetchPath::Native && server) {
        loadServerNative(server, sql, params, fields, store, rowHint);
    } else {
        loadQtSql(connection, sql, params, fields, store);
    }
}

}  // namespace data
