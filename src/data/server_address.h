#pragma once
// A catalogue on a PostgreSQL server, named in the "database" setting as
// postgresql://user@host:port/dbname. The password never travels in the address (it would sit in
// the settings file in the clear): libpq takes it from ~/.pgpass or PGPASSWORD.

#include <QString>

namespace data {

struct ServerAddress {
    QString host;   // a name or an IP address
    int port = -1;  // -1: the server's default
    QString user;
    QString database;
};

// Whether `database` is a server address rather than a file path.
bool isServerAddress(const QString& database);

// Parses a postgresql:// (or postgres://) address of the four parts and nothing else: the user and
// the port may be left out, the host and the database may not; connection settings after them
// (?host=, ?options=, a fragment) are refused. Refuses an address with a password, saying where the
// password belongs. Throws DatabaseError.
ServerAddress parseServerAddress(const QString& text);

// `database` as it may be shown or written to a log: a password in an address is left out.
QString shownDatabase(const QString& database);

}  // namespace data
