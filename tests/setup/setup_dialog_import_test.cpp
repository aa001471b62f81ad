// "Importar .mdb" on the setup dialog's "Dados" tab: the Access file chosen through the dialogs
// service, the import run off the window's thread, its outcome shown beside the button and in a
// message; a real Access file that is not a catalogue leaves the connected catalogue as it was.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "catalogue/data_module.h"
#include "catalogue/schema.h"
#include "data/connection.h"
#include "setup/setup_dialog.h"
#include "support/access_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using catalogue::TDM;
using setup::TFrmSetup;

namespace {

class SetupDialogImport : public ::testing::Test {
protected:
    void SetUp() override {
        programFolder = programDir.path() + "/";
        current = dataDir.filePath("atual.mdb");
        catalogue::createEmptyCatalogue(current);
        data::Connection connection;
        connection.open(current);
        QSqlQuery query(connection.database());
        ASSERT_TRUE(query.exec("insert into tipos (TIPO, DIRETORIO) values ('VT', '/old')"));
    }

    QTemporaryDir programDir, dataDir;
    QString programFolder, current;
    TDM dm;
    testing_support::ScriptedDialogs dialogs;
};

TEST_F(SetupDialogImport, AnAccessFileThatIsNotACatalogueIsRefusedByItsTablesAndNothingChanges) {
    dm.conecta(current, TDM::OpenOrder::SetupDialog);
    TFrmSetup frm(&dm, programFolder);
    EXPECT_EQ(frm.BtImportMdb()->text(), "Importar .mdb");
    const QString sample = testing_support::accessFixture("ASampleDatabase.accdb");
    dialogs.answerPath(sample);

    frm.BtImportMdb()->click();
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].kind, "open");
    EXPECT_EQ(dialogs.asked()[0].text, QString::fromUtf8("Importar catálogo Access"));
    EXPECT_EQ(dialogs.asked()[0].dir, programFolder);
    // Running on its own thread: the window goes on while the button waits for the outcome.
    EXPECT_TRUE(frm.isImporting());
    EXPECT_FALSE(frm.BtImportMdb()->isEnabled());
    frm.BtImportMdb()->click();  // a second press meanwhile asks nothing
    EXPECT_EQ(dialogs.asked().size(), 1);

    ASSERT_TRUE(testing_support::waitUntil([&] { return !frm.isImporting(); }, 30000));
    const QString expected = QString::fromUtf8("Nada foi importado.\n") + sample +
                             " is not a catalogue: it has no table clips, tipos, clientes, usuarios, log.";
    EXPECT_EQ(frm.ImportResult()->text(), expected);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, expected);
    EXPECT_TRUE(frm.BtImportMdb()->isEnabled());
    EXPECT_TRUE(dm.conexao().isConnected());
    ASSERT_TRUE(dm.sql_tipos().isActive());
    dm.sql_tipos().first();
    EXPECT_EQ(dm.sql_tipos().field("TIPO").asString(), "VT");
}

TEST_F(SetupDialogImport, CancelledChoiceOrNoCatalogueImportsNothing) {
    TFrmSetup frm(&dm, programFolder);
    frm.BtImportMdb()->click();  // not connected yet
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, QString::fromUtf8("Conecte um banco de dados antes de importar."));
    EXPECT_EQ(dialogs.asked().size(), 1) << "no file chooser without a catalogue";

    dm.conecta(current, TDM::OpenOrder::SetupDialog);
    dialogs.clear();
    frm.BtImportMdb()->click();  // the chooser is cancelled
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked()[0].kind, "open");
    EXPECT_FALSE(frm.isImporting());
    EXPECT_TRUE(frm.BtImportMdb()->isEnabled());
    EXPECT_EQ(frm.ImportResult()->text(), "");
}

}  // namespace
