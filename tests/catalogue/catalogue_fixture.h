#pragma once
// Test catalogues made at run time: an empty catalogue file in a temporary folder, or an empty
// catalogue in a database of its own on the test server, rows put in through a connection of the
// test's own. Suites that run on both kinds take the kind as their parameter (kBackends).

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>
#include <string>

#include "catalogue/schema.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "support/catalogue_server.h"
#include "support/sql_statements.h"

// Readable QString values in failure messages.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace data {
// Readable kinds in the names of failing cases.
[[maybe_unused]] inline void PrintTo(Backend backend, std::ostream* out) {
    *out << (backend == Backend::Sqlite ? "SQLite" : "PostgreSQL");
}
}  // namespace data

namespace catalogue_testing {

class CatalogueFile {
public:
    // On the server at `server` (postgresql://user@host:port) when given, else on the tests' own.
    explicit CatalogueFile(data::Backend backend = data::Backend::Sqlite, const QString& server = QString())
        : backend_(backend) {
        if (backend == data::Backend::Sqlite) {
            path_ = dir_.filePath("ferrow.mdb");
            catalogue::createEmptyCatalogue(path_);
            return;
        }
        if (!server.isEmpty()) {
            makeOn(server);
            return;
        }
        makeOn(testing_support::sharedServerAddress(&skipReason_));
    }

private:
    void makeOn(const QString& server) {
        if (server.isEmpty()) {
            if (skipReason_.isEmpty()) skipReason_ = QStringLiteral("no test server");
            return;
        }
        database_ = std::make_unique<testing_support::ServerDatabase>(server);
        if (!database_->error().isEmpty()) {
            skipReason_ = database_->error();
            return;
        }
        path_ = database_->address();
        catalogue::createEmptyCatalogue(path_);
    }

public:
    // The "database" text of the catalogue: a file path or a server address.
    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }
    data::Backend backend() const { return backend_; }
    // Why the catalogue could not be made (no server to be had); empty when it was.
    const QString& skipReason() const { return skipReason_; }

    // Runs `statement` with `params` on a connection of its own, so the data under test sees
    // the row only through its own reads.
    void exec(const QString& statement, const QVariantList& params = {}) const {
        data::Connection connection;
        connection.open(path_);
        testing_support::execStatement(connection, statement, params);
    }

    // A single value of the first row of `statement`.
    QVariant scalar(const QString& statement, const QVariantList& params = {}) const {
        data::Connection connection;
        connection.open(path_);
        return testing_support::scalarOf(connection, statement, params);
    }

    void addClip(const QString& codigo, const QString& tipo = "CH", const QString& arquivo = QString(),
                 const QVariant& cueIn = QVariant(), const QVariant& cueOut = QVariant()) const {
        exec("insert into clips (CODIGO, TIPO, TITULO, ARQUIVO, CUE_IN, CUE_OUT) values (?, ?, ?, ?, ?, ?)",
             {codigo, tipo, "clip " + codigo, arquivo.isNull() ? QVariant() : QVariant(arquivo), cueIn,
              cueOut});
    }

private:
    data::Backend backend_;
    QTemporaryDir dir_;
    std::unique_ptr<testing_support::ServerDatabase> database_;
    QString path_;
    QString skipReason_;
};

// The two kinds every catalogue suite runs on, named for the test names.
inline const auto kBackends = ::testing::Values(data::Backend::Sqlite, data::Backend::Postgres);
inline std::string backendName(const ::testing::TestParamInfo<data::Backend>& info) {
    return info.param == data::Backend::Sqlite ? "Sqlite" : "Postgres";
}

// Skips the running test when PostgreSQL is not installed at all; fails it when the server is
// installed but its catalogue could not be made.
#define SKIP_WITHOUT_CATALOGUE(file)                                                                \
    do {                                                                                            \
        if (!(file).skipReason().isEmpty()) {                                                       \
            if (!testing_support::pgInstalled()) GTEST_SKIP() << (file).skipReason().toStdString(); \
            FAIL() << "no catalogue on the test server: " << (file).skipReason().toStdString();     \
        }                                                                                           \
    } while (0)

// Row of the clip `codigo` in `list` (a clip list with a CODIGO column), or -1.
inline int rowOfCode(data::Dataset& list, const QString& codigo) {
    const int f = list.fieldIndex("CODIGO");
    for (int row = 0; row < list.recordCount(); ++row)
        if (list.textAt(row, f) == codigo) return row;
    return -1;
}

}  // namespace catalogue_testing
