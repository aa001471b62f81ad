#include "data/server_address.h"

#include <QUrl>
#include <QUrlQuery>

#include "data/database_error.h"

namespace data {

namespace {

constexpr char kPasswordRefused[] =
    "The catalogue address holds a password. Remove it from the address: a password belongs in the "
    "file ~/.pgpass of the desk's user (host:port:database:user:password, readable by that user "
    "only) or in the PGPASSWORD environment variable.";

bool hasScheme(const QString& text, const char* scheme) {
    return text.trimmed().startsWith(QLatin1String(scheme), Qt::CaseInsensitive);
}

}  // namespace

bool isServerAddress(const QString& database) {
    return hasScheme(database, "postgresql://") || hasScheme(database, "postgres://");
}

ServerAddress parseServerAddress(const QString& text) {
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // Checked before anything else, so that not even an error message repeats it.
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    if (!url.password().isEmpty() || (at > 0 && text.left(at).count(QLatin1Char(':')) > 1))
        throw DatabaseError(kPasswordRefused);
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("password"))) throw DatabaseError(kPasswordRefused);
    const QString host = url.host(QUrl::FullyDecoded);
    // Only the four parts: anything after them (?host=, ?options=, ?sslmode=, a #fragment) would be
    // handed to the client library as connection settings the setting was never meant to carry, such
    // as a socket folder of any user or server options. The host is a name or an address, never a
    // folder.
    if (!url.isValid() || !isServerAddress(text) || url.hasQuery() || url.hasFragment() ||
        text.contains(QLatin1Char('?')) || text.contains(QLatin1Char('#')) || host.isEmpty() ||
        host.contains(QLatin1Char('/')))
        throw DatabaseError(QStringLiteral("%1 is not a catalogue address of the form "
                                           "postgresql://user@host:port/database.")
                                .arg(shownDatabase(text))
                                .toStdString());
    ServerAddress address;
    address.host = host;
    address.port = url.port(-1);
    address.user = url.userName(QUrl::FullyDecoded);
    address.database = url.path(QUrl::FullyDecoded).mid(1);
    if (address.database.isEmpty() || address.database.contains(QLatin1Char('/')))
        throw DatabaseError(QStringLiteral("The catalogue address %1 names no database: write it as "
                                           "postgresql://user@host:port/database.")
                                .arg(shownDatabase(text))
                                .toStdString());
    return address;
}

QString shownDatabase(const QString& database) {
    if (!isServerAddress(database)) return database;
    QUrl url(database.trimmed());
    if (!url.isValid()) {
        // Whatever sits between "//" and '@' may hold a password; show none of it.
        const qsizetype start = database.indexOf(QLatin1String("//")) + 2;
        const qsizetype at = database.indexOf(QLatin1Char('@'), start);
        return at < 0 ? database : database.left(start) + QStringLiteral("…") + database.mid(at);
    }
    url.setPassword(QString());
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("password"));
    url.setQuery(query);
    return url.toString();
}

}  // namespace data
