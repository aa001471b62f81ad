/*
 * Tests TDM, the data module that owns one connection and six datasets with their data sources. A
 * new module starts disconnected and becomes catalogue::DM. conecta opens a catalogue with two
 * parameter lines and then opens datasets in the order the caller chooses. A failing step throws
 * data::DatabaseError and leaves the datasets opened before it open. Each case builds its
 * catalogue with catalogue_testing::CatalogueFile, then drops tables or adds rows to shape it.
 */
#include "catalogue/data_module.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "shell/settings_store.h"
#include "data/database_error.h"
#include "catalogue_fixture.h"

using data::Dataset;
using catalogue::TDM;

namespace {

using Order = TDM::OpenOrder;

// Which datasets are open, in the order of the main window's connect.
QList<bool> openDatasets(TDM& dm) {
    // The list order is fixed here, not the opening order, so every expected list reads clips,
    // tipos, pesquisa, clientes, usuarios, log.
    return {dm.Sql_Clips().isActive(),    dm.sql_tipos().isActive(),    dm.sql_clips_pesquisa().isActive(),
            dm.sql_clientes().isActive(), dm.sql_usuarios().isActive(), dm.sql_log().isActive()};
}

TEST(DataModule, StartsDisconnectedAndIsTheInstance) {
    TDM dm;
    // Constructing a TDM makes it the catalogue::DM global, so the module under test is the one
    // other code reaches.
    EXPECT_EQ(catalogue::DM, &dm);
    EXPECT_FALSE(dm.conexao().isConnected());
    EXPECT_EQ(openDatasets(dm), QList<bool>({false, false, false, false, false, false}));
}

TEST(DataModule, ConnectsWithTwoParameterLinesAndOpensInItsOrder) {
    catalogue_testing::CatalogueFile file;
    struct Case {
        const char* name;
        Order order;
        QList<bool> open;
    } cases[] = {
        {"main window", Order::MainWindow, {true, true, true, true, true, false}},
        {"setup dialog", Order::SetupDialog, {true, true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        TDM dm;
        // MainWindow opens five datasets and leaves log closed; SetupDialog also opens log.
        dm.conecta(file.path(), c.order);
        // The parameters must be exactly the database path and the MSAcc driver id, in that order.
        EXPECT_EQ(dm.conexao().params(), QStringList({"Database=" + file.path(), "DriverID=MSAcc"}))
            << c.name;
        EXPECT_EQ(openDatasets(dm), c.open) << c.name;
    }
}

TEST(DataModule, DatasetsHaveTheirStatementsAndFields) {
    TDM dm;
    EXPECT_EQ(dm.Sql_Clips().sql(), QStringList({"select * from clips", "order by id"}));
    // The search dataset orders by codigo with a trailing space kept in its second line, and
    // usuarios has an empty order line.
    EXPECT_EQ(dm.sql_clips_pesquisa().sql(), QStringList({"select * from clips", "order by codigo "}));
    EXPECT_EQ(dm.sql_tipos().sql(), QStringList({"select * from tipos", "order by tipo"}));
    EXPECT_EQ(dm.sql_clientes().sql(), QStringList({"select * from clientes", "order by cliente"}));
    EXPECT_EQ(dm.sql_usuarios().sql(), QStringList({"select * from usuarios", ""}));
    EXPECT_EQ(dm.sql_log().sql(), QStringList({"select * from log", "order by id desc"}));
    EXPECT_EQ(dm.DsClips().dataset(), &dm.Sql_Clips());
    EXPECT_EQ(dm.DsClipsPesquisa().dataset(), &dm.sql_clips_pesquisa());
    EXPECT_EQ(dm.DMTipos().dataset(), &dm.sql_tipos());
    EXPECT_EQ(dm.DsClientes().dataset(), &dm.sql_clientes());
    EXPECT_EQ(dm.Dsusuario().dataset(), &dm.sql_usuarios());
    // DURACAO is a calculated field of size 20 defined only on the search dataset; the main clips
    // dataset has no such field, so its fieldIndex is -1.
    const int duracao = dm.sql_clips_pesquisa().fieldIndex("DURACAO");
    ASSERT_GE(duracao, 0);
    EXPECT_TRUE(dm.sql_clips_pesquisa().fieldDef(duracao).calculated);
    EXPECT_EQ(dm.sql_clips_pesquisa().fieldDef(duracao).size, 20);
    EXPECT_EQ(dm.Sql_Clips().fieldIndex("DURACAO"), -1);
}

// The open lists show the order of steps: MainWindow opens clips, tipos, pesquisa, clientes,
// usuarios, and SetupDialog opens log before usuarios. So dropping log fails only under
// SetupDialog, and there usuarios stays closed. Dropping tipos stops the connect right after
// clips.
TEST(DataModule, AMissingTableStopsTheConnectAtItsStep) {
    struct Case {
        const char* name;
        const char* dropped;
        Order order;
        bool fails;
        QList<bool> open;  // clips, tipos, pesquisa, clientes, usuarios, log
    } cases[] = {
        {"no usuarios, main window",
         "usuarios",
         Order::MainWindow,
         true,
         {true, true, true, true, false, false}},
        {"no usuarios, setup dialog",
         "usuarios",
         Order::SetupDialog,
         true,
         {true, true, true, true, false, true}},
        {"no log, main window", "log", Order::MainWindow, false, {true, true, true, true, true, false}},
        {"no log, setup dialog", "log", Order::SetupDialog, true, {true, true, true, true, false, false}},
        {"no tipos", "tipos", Order::MainWindow, true, {true, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        catalogue_testing::CatalogueFile file;
        file.exec(QString("drop table ") + c.dropped);
        TDM dm;
        bool failed = false;
        try {
            dm.conecta(file.path(), c.order);
        } catch (const data::DatabaseError& error) {
            failed = true;
            // The error text must name the missing table, so the failing step can be told from the
            // message.
            EXPECT_NE(QString(error.what()).indexOf(c.dropped), -1) << c.name << ": " << error.what();
        }
        EXPECT_EQ(failed, c.fails) << c.name;
        // Datasets opened before the failing step stay open; the throw does not close them.
        EXPECT_EQ(openDatasets(dm), c.open) << c.name;
    }
}

TEST(DataModule, AFileThatIsNoCatalogueFailsAndIsLeftAsItWas) {
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.mdb");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Standard Jet DB -- not a catalogue of ours, and long enough to have a header page.");
    }
    const QString missing = dir.filePath("missing.mdb");
    // A file that is not a catalogue, a path that does not exist and a directory must each throw,
    // leaving the module disconnected with no dataset open.
    for (const QString& path : {text, missing, dir.path()}) {
        TDM dm;
        EXPECT_THROW(dm.conecta(path, Order::MainWindow), data::DatabaseError) << path.toStdString();
        EXPECT_FALSE(dm.conexao().isConnected());
        EXPECT_EQ(openDatasets(dm), QList<bool>({false, false, false, false, false, false}));
    }
    // Afterwards the missing path must still not exist and the text file must keep its first
    // bytes, so a failed connect neither creates nor overwrites a file.
    EXPECT_FALSE(QFile::exists(missing)) << "connecting never makes a file";
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("Standard Jet DB"));
}

TEST(DataModule, ReconnectingMovesEveryDatasetToTheNewFile) {
    catalogue_testing::CatalogueFile first, second;
    first.addClip("FIRST");
    second.addClip("SECOND");
    TDM dm;
    dm.conecta(first.path(), Order::MainWindow);
    // Connecting again, this time with the other order, moves every dataset to the second file,
    // the search dataset included.
    dm.conecta(second.path(), Order::SetupDialog);
    EXPECT_EQ(dm.Sql_Clips().field("CODIGO").asString(), "SECOND");
    EXPECT_EQ(dm.sql_clips_pesquisa().field("CODIGO").asString(), "SECOND");
}

TEST(DataModule, DefaultPathIsFerrowInTheProgramFolder) {
    // With an empty database value, configuredDatabasePath appends ferrow.mdb to the given folder;
    // a non-empty value is returned unchanged. The last write restores the empty value for later
    // tests.
    shell::acessaRegistro("escrever", "database", "");
    EXPECT_EQ(catalogue::configuredDatabasePath("/opt/varnel/"), "/opt/varnel/ferrow.mdb");
    shell::acessaRegistro("escrever", "database", "/srv/catalogo.mdb");
    EXPECT_EQ(catalogue::configuredDatabasePath("/opt/varnel/"), "/srv/catalogo.mdb");
    shell::acessaRegistro("escrever", "database", "");
}

TEST(DataModule, TypesAndClientsAreReferredToByValueOnly) {
    catalogue_testing::CatalogueFile file;
    file.exec("insert into tipos (TIPO) values ('CH')");
    file.addClip("A", "CH");
    TDM dm;
    dm.conecta(file.path(), Order::MainWindow);
    // After the tipo is deleted and clips is refreshed, the clip still shows its TIPO text:
    // nothing cascades from the tipos table.
    ASSERT_TRUE(dm.sql_tipos().locate("TIPO", "CH"));
    dm.sql_tipos().deleteRecord();
    dm.Sql_Clips().refresh();
    EXPECT_EQ(dm.Sql_Clips().field("TIPO").asString(), "CH");
}

}  // namespace
