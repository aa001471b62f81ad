// A catalogue on a PostgreSQL server, shared by several desks: how it is made, how its search agrees
// with the file catalogue's, and how one desk sees what another wrote.

#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QUrl>

#include "catalogue/data_module.h"
#include "catalogue/schema.h"
#include "catalogue/search_statement.h"
#include "catalogue_fixture.h"
#include "data/database_error.h"
#include "support/stall_meter.h"
#include "support/tcp_relay.h"
#include "support/wait.h"

using catalogue::TDM;
using data::Dataset;

namespace {

// A server with an empty database on it, or the reason there is none.
struct EmptyServerDatabase {
    // sharedServerAddress sets why when no server is found, otherwise the new database's error()
    // does; an empty why means the database is ready to use.
    EmptyServerDatabase() {
        const QString server = testing_support::sharedServerAddress(&why);
        if (!server.isEmpty()) {
            database = std::make_unique<testing_support::ServerDatabase>(server);
            why = database->error();
        }
    }
    QString why;
    std::unique_ptr<testing_support::ServerDatabase> database;
};

// The test is skipped only where PostgreSQL is not installed; with it installed, any reason fails
// the test. GTEST_SKIP and FAIL return from the calling function, so this belongs in a test body,
// and do/while(0) makes it a single statement.
#define SKIP_WITHOUT_SERVER(empty)                                                          \
    do {                                                                                    \
        if (!(empty).why.isEmpty()) {                                                       \
            if (!testing_support::pgInstalled()) GTEST_SKIP() << (empty).why.toStdString(); \
            FAIL() << (empty).why.toStdString();                                            \
        }                                                                                   \
    } while (0)

// Lists a table's columns as name:type, with the maximum length appended for types that have one
// (codigo:character varying(25)). A failed query returns its error text as the only entry, so the
// mismatch shows the error.
QStringList serverColumns(const QString& address, const QString& table) {
    data::Connection connection;
    connection.open(address);
    QSqlQuery query(connection.database());
    query.prepare(
        "select column_name, data_type, character_maximum_length from information_schema.columns "
        "where table_name = ? order by ordinal_position");
    query.addBindValue(table);
    QStringList columns;
    if (!query.exec()) return {query.lastError().text()};
    while (query.next()) {
        QString column = query.value(0).toString() + ":" + query.value(1).toString();
        if (!query.value(2).isNull()) column += QString("(%1)").arg(query.value(2).toInt());
        columns << column;
    }
    return columns;
}

TEST(ServerCatalogue, MakesTheFiveTablesInAnEmptyDatabase) {
    EmptyServerDatabase empty;
    SKIP_WITHOUT_SERVER(empty);
    const QString address = empty.database->address();
    // information_schema reports names in lower case and types by their long SQL names, hence the
    // spellings below.
    catalogue::createEmptyCatalogue(address);
    const struct Case {
        const char* table;
        QStringList columns;
    } cases[] = {
        {"clips",
         {"id:integer", "codigo:character varying(25)", "tipo:character varying(30)",
          "titulo:character varying(50)", "arquivo:character varying(255)", "cliente:character varying(100)",
          "info:character varying(255)", "grafico:character varying(255)", "detalhe:text",
          "formato:character varying(255)", "cue_in:double precision", "cue_out:double precision"}},
        {"tipos",
         {"id:integer", "tipo:character varying(15)", "diretorio:character varying(255)",
          "font_color:character varying(255)", "font_back_color:character varying(255)"}},
        {"clientes", {"id:integer", "cliente:character varying(45)"}},
        {"usuarios",
         {"id:integer", "nome:character varying(255)", "usuario:character varying(255)",
          "senha:character varying(255)", "nivel:character varying(255)"}},
        {"log",
         {"id:integer", "programa:character varying(45)", "titulo:character varying(50)",
          "duracao:character varying(20)", "exibido:character varying(20)",
          "horario:timestamp without time zone", "cliente:character varying(45)",
          "usuario:character varying(20)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(serverColumns(address, c.table), c.columns) << c.table;

    // The data module opens it as it opens a file, and the database assigns the IDs.
    TDM dm;
    dm.conecta(address, TDM::OpenOrder::SetupDialog);
    EXPECT_EQ(dm.conexao().backend(), data::Backend::Postgres);
    // The server connection keeps the same two parameters a file connection has, with the URL
    // where the path would be.
    EXPECT_EQ(dm.conexao().params(), QStringList({"Database=" + address, "DriverID=MSAcc"}));
    for (const char* code : {"A1", "A2"}) {
        dm.Sql_Clips().append();
        dm.Sql_Clips().field("CODIGO").setAsString(code);
        dm.Sql_Clips().post();
    }
    dm.Sql_Clips().refresh();
    dm.Sql_Clips().last();
    EXPECT_EQ(dm.Sql_Clips().field("CODIGO").asString(), "A2");
    // Both rows were posted without an ID, so the last one having an ID above 1 shows the server
    // numbered them.
    EXPECT_GT(dm.Sql_Clips().field("ID").asInteger(), 1);

    // A second creation finds the tables and refuses.
    EXPECT_THROW(catalogue::createEmptyCatalogue(address), data::DatabaseError);
}

TEST(ServerCatalogue, ADatabaseWithOtherTablesIsRefusedAndLeftAsItWas) {
    EmptyServerDatabase empty;
    SKIP_WITHOUT_SERVER(empty);
    const QString address = empty.database->address();
    // serverExec returns an empty string on success, so any text here is the server's error.
    ASSERT_EQ(testing_support::serverExec(address, "create table payroll (name text)"), "");
    try {
        catalogue::createEmptyCatalogue(address);
        ADD_FAILURE() << "made a catalogue beside another application's table";
    } catch (const data::DatabaseError& error) {
        // The refusal must name the foreign table with its schema, and the query after it shows
        // nothing was created beside it.
        EXPECT_NE(std::string(error.what()).find("public.payroll"), std::string::npos) << error.what();
    }
    data::Connection connection;
    connection.open(address);
    QSqlQuery query(connection.database());
    ASSERT_TRUE(query.exec("select string_agg(table_name, ',') from information_schema.tables "
                           "where table_schema = 'public'") &&
                query.next());
    EXPECT_EQ(query.value(0).toString(), "payroll");
}

TEST(ServerCatalogue, AMissingServerOrDatabaseFailsTheConnectWithItsAddress) {
    EmptyServerDatabase empty;
    SKIP_WITHOUT_SERVER(empty);
    const QString server = empty.database->address().section('/', 0, 2);
    for (const QString& address :
         {server + "/no_such_catalogue", QString("postgresql://postgres@127.0.0.1:1/x")}) {
        TDM dm;
        try {
            dm.conecta(address, TDM::OpenOrder::MainWindow);
            ADD_FAILURE() << address.toStdString();
        } catch (const data::DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find(address.toStdString()), std::string::npos)
                << error.what();
        }
        // After the failed connect neither the connection nor the clips dataset is left open.
        EXPECT_FALSE(dm.conexao().isConnected());
        EXPECT_FALSE(dm.Sql_Clips().isActive());
    }
}

// The same titles on both kinds of catalogue: every typed text finds the same clips on both.
TEST(ServerCatalogue, TheSearchFindsTheSameClipsAsOnAFile) {
    catalogue_testing::CatalogueFile sqlite(data::Backend::Sqlite), server(data::Backend::Postgres);
    SKIP_WITHOUT_CATALOGUE(server);
    const char* const titles[] = {"reportagem ação social", "RUA STRASSE", "rua straße", "ΟΔΟΣ ΑΘΗΝΑ",
                                  "ﬁnal do campeonato",     "50% OFF",     "A_B",        "Μs e µs"};
    for (const catalogue_testing::CatalogueFile* file : {&sqlite, &server})
        for (int i = 0; i < static_cast<int>(std::size(titles)); ++i)
            file->exec("insert into clips (CODIGO, TITULO) values (?, ?)",
                       {QString::number(i), QString::fromUtf8(titles[i])});
    const struct Case {
        const char* typed;
        QStringList codes;
    } cases[] = {
        {"AÇÃO", {"0"}},        {"STRASSE", {"1", "2"}},
        {"straße", {"1", "2"}}, {"οδος", {"3"}},
        {"FINAL", {"4"}},       {"50%", {"5"}},
        {"A_B", {"6"}},         {"_", {"6"}},
        {"μs e μs", {"7"}},     {"XYZ", {}},
    };
    // Each backend gets its own TDM, and the same typed texts must give the same codes, in the
    // same order, on both.
    for (const catalogue_testing::CatalogueFile* file : {&sqlite, &server}) {
        TDM dm;
        dm.conecta(file->path(), TDM::OpenOrder::MainWindow);
        for (const Case& c : cases) {
            const catalogue::SqlStatement search =
                catalogue::searchStatement(QString::fromUtf8(c.typed).toUpper(), file->backend());
            dm.sql_clips_pesquisa().replaceSql(search.text, search.params);
            QStringList codes;
            for (int row = 0; row < dm.sql_clips_pesquisa().recordCount(); ++row)
                codes << dm.sql_clips_pesquisa().textAt(row, dm.sql_clips_pesquisa().fieldIndex("CODIGO"));
            EXPECT_EQ(codes, c.codes) << c.typed << (file == &server ? " on the server" : " in a file");
        }
    }
}

// Another desk's clip shows in the list; the operator's row and edit stay as they were.
TEST(ServerCatalogue, OtherDesksWorkIsReadWithoutMovingTheRowOrDisturbingAnEdit) {
    catalogue_testing::CatalogueFile file(data::Backend::Postgres);
    SKIP_WITHOUT_CATALOGUE(file);
    for (const char* code : {"00000010", "00000020", "00000030"}) file.addClip(code);
    TDM desk, other;
    desk.conecta(file.path(), TDM::OpenOrder::MainWindow);
    other.conecta(file.path(), TDM::OpenOrder::MainWindow);
    Dataset& list = desk.sql_clips_pesquisa();
    // The desk's list sits on 00000020 and an unposted edit is left open on 00000030 while the
    // other desk writes.
    ASSERT_TRUE(list.locate("CODIGO", "00000020"));
    ASSERT_TRUE(desk.Sql_Clips().locate("CODIGO", "00000030"));
    desk.Sql_Clips().edit();
    desk.Sql_Clips().field("TITULO").setAsString("TYPED HERE");

    // The other desk records a clip that sorts before the operator's row, and edits the row itself.
    other.Sql_Clips().append();
    other.Sql_Clips().field("CODIGO").setAsString("00000005");
    other.Sql_Clips().post();
    // The rename goes straight to the server, outside both data modules.
    file.exec("update clips set TITULO = 'RENAMED' where CODIGO = '00000020'");

    // Within a few seconds, by the desk's own timer.
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return catalogue_testing::rowOfCode(list, "00000005") >= 0; }, 15000));
    // Though 00000005 sorts before it, the current row is still 00000020, now showing the rename.
    EXPECT_EQ(list.field("CODIGO").asString(), "00000020") << "the current row stays";
    EXPECT_EQ(list.field("TITULO").asString(), "RENAMED");
    // The refresh left the edit open with the typed title, and posting it now writes that title.
    EXPECT_EQ(desk.Sql_Clips().state(), Dataset::State::Edit);
    EXPECT_EQ(desk.Sql_Clips().field("TITULO").asString(), "TYPED HERE");
    desk.Sql_Clips().post();
    EXPECT_EQ(file.scalar("select TITULO from clips where CODIGO = '00000030'").toString(), "TYPED HERE");
}

// The server stops answering altogether, as a host dropping every packet would, and comes back: the
// window runs on throughout, the desk hears once that the server is lost and once that it is back,
// and what another desk wrote meanwhile shows without a hand on the desk.
TEST(ServerCatalogue, AServerThatStopsAnsweringNeverHoldsUpTheWindow) {
    catalogue_testing::CatalogueFile file(data::Backend::Postgres);
    SKIP_WITHOUT_CATALOGUE(file);
    file.addClip("00000001");
    QUrl address(file.path());
    // The relay forwards to the server's port, and the desk connects through the relay's port.
    // Silencing it cuts off only this desk, while the fixture's writes go by the unchanged
    // file.path().
    testing_support::TcpRelay relay(address.port());
    ASSERT_GT(relay.port(), 0);
    address.setPort(relay.port());
    TDM dm;
    dm.conecta(address.toString(), TDM::OpenOrder::MainWindow);
    Dataset& list = dm.sql_clips_pesquisa();
    QSignalSpy lost(&dm, &TDM::catalogueLost);
    QSignalSpy back(&dm, &TDM::catalogueBack);
    const testing_support::StallMeter meter;

    relay.silence();
    // Up to 20 seconds for the desk to notice a server that answers no packet.
    ASSERT_TRUE(testing_support::waitUntil([&] { return lost.size() > 0; }, 20000));
    EXPECT_TRUE(dm.serverLost());
    // The desk's refresh while the server is away asks and does not wait.
    dm.refreshShared(true);
    // This clip reaches the server while the desk is cut off, and must show after the return
    // without any call from the test.
    file.addClip("00000002");
    relay.restore();
    ASSERT_TRUE(testing_support::waitUntil([&] { return back.size() > 0; }, 30000));
    ASSERT_TRUE(testing_support::waitUntil(
        [&] { return catalogue_testing::rowOfCode(list, "00000002") >= 0; }, 10000));

    // The outage must produce exactly one lost signal and one back signal.
    EXPECT_EQ(lost.size(), 1);
    EXPECT_EQ(back.size(), 1);
    EXPECT_FALSE(dm.serverLost());
    // No stall of a second or more at any point; the measured figure is printed for the log.
    EXPECT_LT(meter.longestMs(), 1000) << "the window stood still";
    std::printf("[ MEASURED ] the window stood still at most %lld ms while the server was away\n",
                static_cast<long long>(meter.longestMs()));
    // The desk writes to the catalogue again.
    dm.Sql_Clips().append();
    dm.Sql_Clips().field("CODIGO").setAsString("00000003");
    dm.Sql_Clips().post();
    // Three rows: 00000001, 00000002 written directly during the outage, and this one posted after
    // the return.
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 3);
}

// A desk reconnects all day (the setup dialog, a server that went away): a hundred connections leave
// the process with the descriptors it had.
TEST(ServerCatalogue, AHundredReconnectionsLeaveTheDescriptorsAsTheyWere) {
    catalogue_testing::CatalogueFile file(data::Backend::Postgres);
    SKIP_WITHOUT_CATALOGUE(file);
    file.addClip("00000001");
    // Counts the entries in /proc/self/fd, one per descriptor this process has open.
    const auto openDescriptors = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    };
    TDM dm;
    dm.conecta(file.path(), TDM::OpenOrder::MainWindow);
    // Counted after the first connect, so the descriptors one open connection holds are in the
    // baseline.
    const qsizetype before = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        // Alternates the two open orders and refreshes each time. Afterwards the list must still
        // hold its one clip, and the descriptor count may not grow.
        dm.conecta(file.path(), i % 2 ? TDM::OpenOrder::MainWindow : TDM::OpenOrder::SetupDialog);
        dm.refreshShared(true);
    }
    EXPECT_EQ(dm.sql_clips_pesquisa().recordCount(), 1);
    EXPECT_LE(openDescriptors(), before);
}

}  // namespace
