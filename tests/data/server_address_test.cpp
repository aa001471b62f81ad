#include "data/server_address.h"

#include <gtest/gtest.h>

#include <QString>

#include "data/connection.h"
#include "data/database_error.h"
#include "data/server_watch.h"

namespace {

TEST(ServerAddress, TheFourPartsOfAnAddress) {
    const struct Case {
        const char* name;
        const char* text;
        const char* host;
        int port;
        const char* user;
        const char* database;
    } cases[] = {
        {"every part", "postgresql://ingest@archive.local:5433/catalogo", "archive.local", 5433, "ingest",
         "catalogo"},
        {"the short scheme, no port", "postgres://ingest@10.0.0.5/catalogo", "10.0.0.5", -1, "ingest",
         "catalogo"},
        {"no user: the desk's login name", "postgresql://archive:5432/catalogo", "archive", 5432, "",
         "catalogo"},
        {"an IPv6 address", "postgresql://ingest@[::1]:5433/catalogo", "::1", 5433, "ingest", "catalogo"},
        {"encoded letters", "postgresql://jos%C3%A9@archive/cat%C3%A1logo", "archive", -1, "josé",
         "catálogo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(data::isServerAddress(QString::fromUtf8(c.text)));
        const data::ServerAddress address = data::parseServerAddress(QString::fromUtf8(c.text));
        EXPECT_EQ(address.host.toStdString(), c.host);
        EXPECT_EQ(address.port, c.port);
        EXPECT_EQ(address.user.toStdString(), c.user);
        EXPECT_EQ(address.database.toStdString(), c.database);
    }
    for (const char* path : {"/srv/varnel/ferrow.mdb", "ferrow.mdb", "C:/clips/ferrow.mdb", ""})
        EXPECT_FALSE(data::isServerAddress(QString::fromUtf8(path))) << path;
}

// A password in the address would sit in the settings file in the clear: refused, saying where it goes,
// and never repeated by the message, the shown form or a connection's error.
TEST(ServerAddress, APasswordIsRefusedAndNeverRepeated) {
    const char* const addresses[] = {
        "postgresql://ingest:s3cr3tpw@archive/catalogo",
        "postgresql://ingest:s3cr3tpw@archive:5432/catalogo",
        "postgres://:s3cr3tpw@archive/catalogo",
        "postgresql://ingest@archive/catalogo?password=s3cr3tpw",
    };
    for (const char* text : addresses) {
        SCOPED_TRACE(text);
        try {
            data::parseServerAddress(QString::fromUtf8(text));
            ADD_FAILURE() << "accepted";
        } catch (const data::DatabaseError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("~/.pgpass"), std::string::npos) << message;
            EXPECT_NE(message.find("PGPASSWORD"), std::string::npos) << message;
            EXPECT_EQ(message.find("s3cr3tpw"), std::string::npos) << message;
        }
        EXPECT_FALSE(data::shownDatabase(QString::fromUtf8(text)).contains("s3cr3tpw"));

        data::Connection connection;
        try {
            connection.open(QString::fromUtf8(text));
            ADD_FAILURE() << "connected";
        } catch (const data::DatabaseError& error) {
            EXPECT_EQ(std::string(error.what()).find("s3cr3tpw"), std::string::npos);
        }
        EXPECT_FALSE(connection.isConnected());
    }
}

// Only the four parts: whatever follows them would reach the client library as connection settings
// (another socket folder, server options, another database), so an address carrying any is refused
// with the message of every other malformed address, and neither the data module's connection nor
// the server watch acts on it.
TEST(ServerAddress, ConnectionSettingsBeyondTheFourPartsAreRefused) {
    const struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"a socket folder as host=", "postgresql://ingest@/catalogo?host=/run/postgresql"},
        {"a socket folder beside a host", "postgresql://ingest@archive/catalogo?host=/tmp"},
        {"server options", "postgresql://ingest@archive:5432/catalogo?options=-c%20x%3D1"},
        {"server options, unencoded", "postgresql://ingest@archive:5432/catalogo?options=-c x=1"},
        {"another database name", "postgresql://ingest@archive/catalogo?dbname=postgres"},
        {"a TLS mode", "postgresql://ingest@archive/catalogo?sslmode=disable"},
        {"a service file entry", "postgresql://ingest@archive/catalogo?service=other"},
        {"an empty query", "postgresql://ingest@archive/catalogo?"},
        {"a fragment", "postgresql://ingest@archive/catalogo#x"},
        {"no host", "postgresql://ingest@/catalogo"},
        {"a socket folder as host", "postgresql://ingest@%2Frun%2Fpostgresql/catalogo"},
        {"not an address at all", "postgresql://ingest@arch ive/catalogo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QString::fromUtf8(c.text);
        try {
            data::parseServerAddress(text);
            ADD_FAILURE() << "accepted";
        } catch (const data::DatabaseError& error) {
            EXPECT_NE(std::string(error.what())
                          .find("is not a catalogue address of the form "
                                "postgresql://user@host:port/database."),
                      std::string::npos)
                << error.what();
        }
        data::Connection connection;
        EXPECT_THROW(connection.open(text), data::DatabaseError);
        EXPECT_FALSE(connection.isConnected());
        data::ServerWatch watch;
        EXPECT_THROW(watch.start(text, "select 1", 1000), data::DatabaseError);
        EXPECT_FALSE(watch.isRunning());
    }
}

TEST(ServerAddress, AnAddressWithoutADatabaseIsRefused) {
    for (const char* text :
         {"postgresql://ingest@archive", "postgresql://ingest@archive/", "postgresql://a@b/c/d"}) {
        EXPECT_THROW(data::parseServerAddress(QString::fromUtf8(text)), data::DatabaseError) << text;
    }
}

}  // namespace
