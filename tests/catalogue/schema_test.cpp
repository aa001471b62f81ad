#include "catalogue/schema.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "data/connection.h"
#include "data/database_error.h"
#include "data/dataset.h"
#include "catalogue_fixture.h"

namespace {

TEST(Schema, EmptyCatalogueHasTheFiveTablesWithTheirColumns) {
    catalogue_testing::CatalogueFile file;
    data::Connection connection;
    connection.addParam("Database=" + file.path());
    connection.addParam("DriverID=MSAcc");
    connection.connect();
    struct Case {
        const char* table;
        QStringList columns;  // name:declared type
    } cases[] = {
        {"clips",
         {"ID:INTEGER", "CODIGO:VARCHAR(25)", "TIPO:VARCHAR(30)", "TITULO:VARCHAR(50)",
          "ARQUIVO:VARCHAR(255)", "CLIENTE:VARCHAR(100)", "INFO:VARCHAR(255)", "GRAFICO:VARCHAR(255)",
          "DETALHE:TEXT", "FORMATO:VARCHAR(255)", "CUE_IN:DOUBLE", "CUE_OUT:DOUBLE"}},
        {"tipos",
         {"ID:INTEGER", "TIPO:VARCHAR(15)", "DIRETORIO:VARCHAR(255)", "FONT_COLOR:VARCHAR(255)",
          "FONT_BACK_COLOR:VARCHAR(255)"}},
        {"clientes", {"ID:INTEGER", "CLIENTE:VARCHAR(45)"}},
        {"usuarios",
         {"ID:INTEGER", "NOME:VARCHAR(255)", "USUARIO:VARCHAR(255)", "SENHA:VARCHAR(255)",
          "NIVEL:VARCHAR(255)"}},
        {"log",
         {"ID:INTEGER", "PROGRAMA:VARCHAR(45)", "TITULO:VARCHAR(50)", "DURACAO:VARCHAR(20)",
          "EXIBIDO:VARCHAR(20)", "HORARIO:DATETIME", "CLIENTE:VARCHAR(45)", "USUARIO:VARCHAR(20)"}},
    };
    for (const Case& c : cases) {
        QSqlQuery query(connection.database());
        ASSERT_TRUE(query.exec(QString("PRAGMA table_info(%1)").arg(c.table)));
        QStringList columns;
        bool idIsKey = false;
        while (query.next()) {
            columns << query.value("name").toString() + ":" + query.value("type").toString();
            // pk is the column's 1-based position in the primary key and 0 outside it, so 1 for ID
            // means ID leads the key.
            if (query.value("name").toString() == "ID") idIsKey = query.value("pk").toInt() == 1;
        }
        EXPECT_EQ(columns, c.columns) << c.table;
        EXPECT_TRUE(idIsKey) << c.table;
    }
    QSqlQuery mode(connection.database());
    ASSERT_TRUE(mode.exec("PRAGMA journal_mode") && mode.next());
    EXPECT_EQ(mode.value(0).toString(), "delete");
    ASSERT_TRUE(mode.exec("PRAGMA synchronous") && mode.next());
    EXPECT_EQ(mode.value(0).toInt(), 2) << "FULL";
}

TEST(Schema, NeverWritesOverAnExistingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ferrow.mdb");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's file");
    }
    // The refused creation must leave the existing bytes as they were, checked by reading them
    // back.
    EXPECT_THROW(catalogue::createEmptyCatalogue(path), data::DatabaseError);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "someone's file");

    // Nor over a catalogue, and a folder that cannot hold the file leaves nothing behind.
    const QString made = dir.filePath("made.mdb");
    catalogue::createEmptyCatalogue(made);
    EXPECT_THROW(catalogue::createEmptyCatalogue(made), data::DatabaseError);
    // A path under folders that do not exist must fail and leave no file at that path.
    EXPECT_THROW(catalogue::createEmptyCatalogue(dir.filePath("no/such/folder.mdb")),
                 data::DatabaseError);
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/folder.mdb")));
}

// A clip posted by a process that is killed right afterwards is in the file.
TEST(Schema, APostedRowSurvivesAKilledProcess) {
    catalogue_testing::CatalogueFile file;
    // The child makes its own connection and post, so what the parent reads afterwards is only
    // what reached the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        data::Connection connection;
        connection.addParam("Database=" + file.path());
        connection.addParam("DriverID=MSAcc");
        connection.connect();
        data::Dataset clips(&connection);
        clips.setSql({"select * from clips"});
        clips.open();
        clips.append();
        clips.field("CODIGO").setAsString("SURVIVOR");
        clips.post();
        // SIGKILL ends the child at once, with no destructors or exit handlers, so nothing can be
        // written on the way out; _exit only keeps the child from returning into the test runner
        // if the signal did not end it.
        raise(SIGKILL);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFSIGNALED with SIGKILL tells a kill from a normal exit, so the read below follows an
    // abrupt end.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(file.scalar("select CODIGO from clips").toString(), "SURVIVOR");
}

}  // namespace
