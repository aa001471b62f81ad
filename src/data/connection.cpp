#include "data/connection.h"

#include <sqlite3.h>

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "data/database_error.h"
#include "data/like_pattern.h"
#include "data/wait_cursor.h"

namespace data {

namespace {

QString newConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("varnel-data-%1").arg(++counter);
}

QString qtDriverFor(const QString& driverId) {
    if (driverId.compare(QLatin1String(kDriverIdAccess), Qt::CaseInsensitive) == 0 ||
        driverId.compare(QLatin1String(kDriverIdSqlite), Qt::CaseInsensitive) == 0)
        return QStringLiteral("QSQLITE");
    return QString();
}

// Waits for a lock at most this long, as the operator is waiting: long enough for another desk's row
// write, short enough that a lock held for good is reported at once.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kWriteProbeBusyMs = 1000;

void execOrThrow(QSqlDatabase& db, const QString& statement, const QString& path) {
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DatabaseError(QStringLiteral("%1 is not a usable database: %2")
                                .arg(path, query.lastError().text())
                                .toStdString());
}

}  // namespace

Connection::Connection(QObject* parent) : QObject(parent), name_(newConnectionName()) {}

Connection::~Connection() { release(); }

QString Connection::param(const QString& name) const {
    for (const QString& line : params_) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return QString();
}

void Connection::connect() {
    disconnect();
    WaitCursor wait;
    const QString path = param(QStringLiteral("Database"));
    const QString driverId = param(QStringLiteral("DriverID"));
    const QString driver = qtDriverFor(driverId);
    if (driver.isEmpty())
        throw DatabaseError(QStringLiteral("Unknown database driver \"%1\".").arg(driverId).toStdString());
    if (path.isEmpty()) throw DatabaseError("No database file was given.");
    const QFileInfo info(path);
    if (!info.exists())
        throw DatabaseError(QStringLiteral("The database file %1 does not exist.").arg(path).toStdString());
    if (!info.isFile())
        throw DatabaseError(QStringLiteral("The database %1 is not a file.").arg(path).toStdString());

    db_ = QSqlDatabase::addDatabase(driver, name_);
    if (!db_.isValid()) {
        release();
        throw DatabaseError("The SQLite driver of Qt SQL (libqt6sql6-sqlite) is not installed.");
    }
    db_.setDatabaseName(path);
    db_.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    try {
        if (!db_.open())
            throw DatabaseError(
                QStringLiteral("Could not open %1: %2").arg(path, db_.lastError().text()).toStdString());
        installFoldingLike(sqliteHandle());
        // Reading the schema is what tells a database from any other file.
        execOrThrow(db_, QStringLiteral("select count(*) from sqlite_master"), path);
        // A rollback journal keeps the database one self-contained file after every commit (it
        // can be copied or chosen in the setup dialog as it stands), and FULL sync makes a
        // committed row survive a killed process and a power cut alike. Rows are written one
        // at a time by an operator, so the extra sync costs nothing that shows.
        execOrThrow(db_, QStringLiteral("PRAGMA journal_mode=DELETE"), path);
        execOrThrow(db_, QStringLiteral("PRAGMA synchronous=FULL"), path);
    } catch (...) {
        release();
        throw;
    }
    connected_ = true;
    emit connectedChanged(true);
}

void Connection::disconnect() {
    if (!connected_) {
        release();
        return;
    }
    emit aboutToDisconnect();
    release();
    connected_ = false;
    emit connectedChanged(false);
}

void Connection::checkWritable() {
    const QString path = param(QStringLiteral("Database"));
    const auto refuse = [&](const QString& why) {
        return DatabaseError(
            QStringLiteral("The database %1 cannot take new rows: %2").arg(path, why).toStdString());
    };
    sqlite3* db = sqliteHandle();
    if (!connected_ || db == nullptr) throw refuse(QStringLiteral("it is not connected."));
    if (!QFileInfo(path).isFile()) throw refuse(QStringLiteral("the file is no longer there."));
    if (sqlite3_db_readonly(db, "main") == 1) throw refuse(QStringLiteral("it is open read-only."));
    sqlite3_busy_timeout(db, kWriteProbeBusyMs);
    const auto exec = [db](const char* statement) {
        return sqlite3_exec(db, statement, nullptr, nullptr, nullptr);
    };
    // Rewriting the header's user version with its own value dirties the first page, which opens
    // the journal beside the file as a row write does; the rollback leaves the file as it was.
    int version = 0;
    int rc = exec("BEGIN IMMEDIATE");
    QString why;
    if (rc != SQLITE_OK) {
        why = QString::fromUtf8(sqlite3_errmsg(db));
    } else {
        sqlite3_stmt* read = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &read, nullptr) == SQLITE_OK &&
            sqlite3_step(read) == SQLITE_ROW)
            version = sqlite3_column_int(read, 0);
        sqlite3_finalize(read);
        const QByteArray rewrite = "PRAGMA user_version = " + QByteArray::number(version);
        rc = exec(rewrite.constData());
        if (rc != SQLITE_OK) why = QString::fromUtf8(sqlite3_errmsg(db));
        exec("ROLLBACK");
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    if (!why.isEmpty()) throw refuse(why + QLatin1Char('.'));
}

sqlite3* Connection::sqliteHandle() const {
    if (!db_.isOpen() || !db_.driver()) return nullptr;
    const QVariant handle = db_.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

void Connection::release() {
    if (db_.isValid()) db_.close();
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

}  // namespace data
