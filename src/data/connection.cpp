#include "data/connection.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

#include "data/database_error.h"
#include "data/like_pattern.h"
#include "data/server_address.h"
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
// Seconds a server may take to accept a connection before the desk hears it is not there.
constexpr int kServerConnectTimeoutS = 5;

void execOrThrow(QSqlDatabase& db, const QString& statement, const QString& path) {
    // `path` is the shown form of the database: never an address with a password.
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

void Connection::open(const QString& database) {
    disconnect();
    clearParams();
    addParam(QStringLiteral("Database=") + database);
    addParam(QStringLiteral("DriverID=") + QLatin1String(kDriverIdAccess));
    connect();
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
    if (isServerAddress(path)) {
        connectServer(path);
    } else {
        connectFile(path, driver);
    }
    connected_ = true;
    emit connectedChanged(true);
}

void Connection::connectFile(const QString& path, const QString& driver) {
    backend_ = Backend::Sqlite;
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
}

void Connection::connectServer(const QString& text) {
    backend_ = Backend::Postgres;
    const ServerAddress address = parseServerAddress(text);
    const QString shown = shownDatabase(text);
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
    if (!db_.isValid()) {
        release();
        throw DatabaseError("The PostgreSQL driver of Qt SQL (libqt6sql6-psql) is not installed.");
    }
    db_.setHostName(address.host);
    if (address.port > 0) db_.setPort(address.port);
    db_.setUserName(address.user);
    db_.setDatabaseName(address.database);
    // No password is ever set here: libpq reads ~/.pgpass or PGPASSWORD itself. The time limits make
    // a server that went away show as an error within seconds instead of a frozen desk.
    db_.setConnectOptions(QStringLiteral("connect_timeout=%1;keepalives_idle=5;keepalives_interval=2;"
                                         "keepalives_count=3;tcp_user_timeout=5000;application_name=varnel")
                              .arg(kServerConnectTimeoutS));
    try {
        if (!db_.open())
            throw DatabaseError(QStringLiteral("Could not open the catalogue %1: %2")
                                    .arg(shown, db_.lastError().text().trimmed())
                                    .toStdString());
        execOrThrow(db_, QStringLiteral("select 1"), shown);
    } catch (...) {
        release();
        throw;
    }
}

bool Connection::reachable() {
    if (!connected_) return false;
    if (backend_ == Backend::Sqlite) return db_.isOpen() && QFileInfo(param(QStringLiteral("Database"))).isFile();
    if (db_.isOpen()) {
        QSqlQuery ping(db_);
        if (ping.exec(QStringLiteral("select 1"))) return true;
        // The session is gone (a restarted or unreachable server): a new one, if the server answers.
        db_.close();
    }
    if (!db_.open()) return false;
    QSqlQuery ping(db_);
    return ping.exec(QStringLiteral("select 1"));
}

void Connection::dropSession() {
    if (backend_ == Backend::Postgres && db_.isOpen()) db_.close();
}

bool Connection::inTransaction() const {
    if (sqlite3* handle = sqliteHandle()) return sqlite3_get_autocommit(handle) == 0;
    if (pg_conn* server = serverHandle()) return PQtransactionStatus(server) != PQTRANS_IDLE;
    return false;
}

QString Connection::identifier(const QString& name, bool table) const {
    const QSqlDriver* driver = db_.driver();
    const QString folded = backend_ == Backend::Postgres ? name.toLower() : name;
    if (!driver) return folded;
    return driver->escapeIdentifier(folded, table ? QSqlDriver::TableName : QSqlDriver::FieldName);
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

void Connection::checkServerWritable() {
    const auto refuse = [&](const QString& why) {
        return DatabaseError(QStringLiteral("The catalogue %1 cannot take new rows: %2")
                                 .arg(shownDatabase(param(QStringLiteral("Database"))), why)
                                 .toStdString());
    };
    if (!connected_) throw refuse(QStringLiteral("it is not connected."));
    if (!reachable())
        throw refuse(
            QStringLiteral("the server does not answer (%1).").arg(db_.lastError().text().trimmed()));
    QSqlQuery query(db_);
    // A standby server, or a database set read-only, refuses every write.
    if (query.exec(QStringLiteral("select current_setting('transaction_read_only')")) && query.next() &&
        query.value(0).toString() == QLatin1String("on"))
        throw refuse(QStringLiteral("the server takes no writes (read-only)."));
}

void Connection::checkWritable() {
    if (backend_ == Backend::Postgres) {
        checkServerWritable();
        return;
    }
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
    // Inside a transaction of its own (a new code being chosen) the write lock is held already, and
    // a savepoint in it makes the same probe.
    const bool nested = sqlite3_get_autocommit(db) == 0;
    int version = 0;
    int rc = exec(nested ? "SAVEPOINT writable_probe" : "BEGIN IMMEDIATE");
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
        if (nested) {
            exec("ROLLBACK TO writable_probe");
            exec("RELEASE writable_probe");
        } else {
            exec("ROLLBACK");
        }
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

pg_conn* Connection::serverHandle() const {
    if (backend_ != Backend::Postgres || !db_.isOpen() || !db_.driver()) return nullptr;
    const QVariant handle = db_.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0) return nullptr;
    return *static_cast<pg_conn* const*>(handle.constData());
}

void Connection::release() {
    if (db_.isValid()) db_.close();
    db_ = QSqlDatabase();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::removeDatabase(name_);
}

}  // namespace data
