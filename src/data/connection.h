#pragma once
// A connection to one catalogue database: an SQLite file, or a PostgreSQL database when the
// "Database=" line holds a postgresql:// address (server_address.h). Parameter lines ("Database=" +
// path or address, "DriverID=" + id) select the database and the driver; connect opens it through
// Qt SQL. Every connection has its own Qt SQL connection name, removed when it disconnects. Owned by
// whoever holds its datasets (or by a command that needs the database for a moment).

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

struct sqlite3;
struct pg_conn;

namespace data {

// Driver ids that select SQLite ("MSAcc" is the id that stored settings have always carried for
// the same file).
inline constexpr char kDriverIdAccess[] = "MSAcc";
inline constexpr char kDriverIdSqlite[] = "SQLite";

enum class Backend { Sqlite, Postgres };

class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    const QStringList& params() const { return params_; }
    void clearParams() { params_.clear(); }
    void addParam(const QString& line) { params_.append(line); }
    // The value of parameter `name` ("Database", "DriverID"; names ignore case).
    QString param(const QString& name) const;

    // The one way a catalogue is opened by its "database" text (a file path or a postgresql://
    // address): sets the two parameter lines "Database=" + database and "DriverID=MSAcc", then
    // connects. Throws DatabaseError.
    void open(const QString& database);

    // Opens the database the parameters name. Refuses a missing file (SQLite would make a new
    // one) and a file that is not a database. Throws DatabaseError; stays disconnected then.
    void connect();
    // Closes every dataset on the connection (aboutToDisconnect) and the file.
    void disconnect();
    bool isConnected() const { return connected_; }
    // Whether a row could be written now: the file is still there and a write transaction can take
    // the file's write lock and start its journal (a read-only file or folder, a lock held by another
    // program, a vanished folder all fail here). Changes nothing. Throws DatabaseError saying why.
    void checkWritable();
    // Whether the database answers now. On a server whose connection was lost this opens a new one
    // (a server restarted meanwhile is back at once); on a file it is whether the file is open.
    bool reachable();
    // Closes the session with a server that stopped answering, so nothing on this connection waits
    // for it; the datasets stay as they are, and reachable() opens a new session. Nothing on a file.
    void dropSession();
    // Whether a transaction is open on the connection (begun and neither committed nor undone yet).
    bool inTransaction() const;

    Backend backend() const { return backend_; }
    // A table or column name for a statement: escaped by the driver, and in lower case on the
    // server, which folds the unquoted names of its tables to lower case.
    QString identifier(const QString& name, bool table = false) const;

    QSqlDatabase database() const { return db_; }
    // The SQLite handle under the Qt SQL connection; nullptr when not connected.
    sqlite3* sqliteHandle() const;
    // The PostgreSQL client handle under the Qt SQL connection; nullptr when not on a server.
    pg_conn* serverHandle() const;

signals:
    void aboutToDisconnect();
    void connectedChanged(bool connected);

private:
    void release();
    void connectFile(const QString& path, const QString& driver);
    void connectServer(const QString& address);
    void checkServerWritable();

    QStringList params_;
    QString name_;
    QSqlDatabase db_;
    bool connected_ = false;
    Backend backend_ = Backend::Sqlite;
};

}  // namespace data
