#pragma once
// A connection to one SQLite database file: parameter lines ("Database=" + path, "DriverID=" +
// id) select the file and the driver; connect opens it through Qt SQL. Every connection has its
// own Qt SQL connection name, removed when it disconnects. Owned by whoever holds its datasets
// (or by a command that needs the file for a moment).

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>

struct sqlite3;

namespace data {

// Driver ids that select SQLite ("MSAcc" is the id that stored settings have always carried for
// the same file).
inline constexpr char kDriverIdAccess[] = "MSAcc";
inline constexpr char kDriverIdSqlite[] = "SQLite";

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

    // Opens the file the parameters name. Refuses a missing file (SQLite would make a new
    // one) and a file that is not a database. Throws DatabaseError; stays disconnected then.
    void connect();
    // Closes every dataset on the connection (aboutToDisconnect) and the file.
    void disconnect();
    bool isConnected() const { return connected_; }
    // Whether a row could be written now: the file is still there and a write transaction can take
    // the file's write lock and start its journal (a read-only file or folder, a lock held by another
    // program, a vanished folder all fail here). Changes nothing. Throws DatabaseError saying why.
    void checkWritable();

    QSqlDatabase database() const { return db_; }
    // The SQLite handle under the Qt SQL connection; nullptr when not connected.
    sqlite3* sqliteHandle() const;

signals:
    void aboutToDisconnect();
    void connectedChanged(bool connected);

private:
    void release();

    QStringList params_;
    QString name_;
    QSqlDatabase db_;
    bool connected_ = false;
};

}  // namespace data
