// varnel --create-catalogue on a PostgreSQL database, run as the operator runs it.

#include <gtest/gtest.h>

#include <QProcess>
#include <QSqlQuery>

#include "support/catalogue_server.h"

namespace {

// Result of one program run; exitCode stays -1 when the process does not finish within the wait,
// so a hung or unstarted binary matches no expected exit code.
struct CommandRun {
    int exitCode = -1;
    QString out, err;
};

// Starts the built binary, found in the folder named by VARNEL_TEST_BINARY_DIR, as a separate
// process, so the real exit status and both output streams are what gets checked.
CommandRun createCatalogue(const QString& database) {
    QProcess process;
    process.start(qEnvironmentVariable("VARNEL_TEST_BINARY_DIR") + "/varnel",
                  {"--create-catalogue", database});
    CommandRun run;
    // On a timeout after 60 seconds, or a failed start, the run comes back with empty output and
    // exit code -1.
    if (!process.waitForFinished(60000)) return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Gives the public-schema tables as one comma-joined, name-sorted string to compare directly with
// the expected list; with no tables string_agg yields null, read as an empty string, and a failed
// query gives "<unreadable>", which matches no expected list.
QString tablesOf(const QString& address) {
    data::Connection connection;
    connection.open(address);
    QSqlQuery query(connection.database());
    if (!query.exec("select string_agg(table_name, ',' order by table_name) from information_schema.tables "
                    "where table_schema = 'public'") ||
        !query.next())
        return "<unreadable>";
    return query.value(0).toString();
}

TEST(CreateCatalogueCommand, MakesTheTablesInAnEmptyServerDatabaseOnlyOnce) {
    QString why;
    // When no server is available, why is filled in; the test is skipped only if PostgreSQL is not
    // installed, and otherwise the missing server is a failure.
    const QString server = testing_support::sharedServerAddress(&why);
    if (server.isEmpty()) {
        if (!testing_support::pgInstalled()) GTEST_SKIP() << why.toStdString();
        FAIL() << why.toStdString();
    }
    testing_support::ServerDatabase database(server);
    ASSERT_EQ(database.error(), "");
    const QString address = database.address();
    // The same address with a password put in after the postgres user; that case must be refused
    // with a pointer to ~/.pgpass, and no case may print the password.
    const QString withPassword = QString(address).replace("postgres@", "postgres:hunter2pw@");

    // The cases share one database and run in order: the refused address must leave it empty, the
    // plain one creates the five tables, and a second run must refuse to touch them.
    const struct Case {
        const char* name;
        QString database;
        int exitCode;
        const char* said;  // in the output or the error
        const char* tablesAfter;
    } cases[] = {
        {"a password in the address", withPassword, 1, "~/.pgpass", ""},
        {"the empty database", address, 0, "Empty catalogue written to", "clientes,clips,log,tipos,usuarios"},
        {"the same database again", address, 1, "already holds tables", "clientes,clips,log,tipos,usuarios"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandRun run = createCatalogue(c.database);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE((run.out + run.err).contains(c.said)) << (run.out + run.err).toStdString();
        EXPECT_FALSE((run.out + run.err).contains("hunter2pw"));
        // Always read through the address without a password, so each case sees the database as
        // the previous cases left it.
        EXPECT_EQ(tablesOf(address), c.tablesAfter);
    }
}

}  // namespace
