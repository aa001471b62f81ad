// The setup dialog's frame and its "Dados" tab on real catalogue files and real settings.

#include "setup/setup_dialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "shell/settings_store.h"
#include "setup/page_test_helpers.h"
#include "data/connection.h"
#include "catalogue/data_module.h"
#include "catalogue/schema.h"
#include "catalogue/catalogue_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using catalogue::TDM;
using setup::TFrmSetup;

// Readable QString values in failure messages come with the catalogue fixture.

namespace {

// Removes the key from the native user-scope settings and syncs at once. Tests that expect
// setting() to return "<absent>" depend on this removal reaching the store that setting() reads.
void forgetSetting(const char* name) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Pelmora", "Varnel-2019");
    store.remove(name);
    store.sync();
}

using setup_testing::setting;

// A catalogue file with rows of its own, made in `dir`.
QString makeCatalogue(const QTemporaryDir& dir, const QString& name, const QStringList& statements) {
    // Connects through the "Database" and "DriverID" parameters and then connect(), not through
    // open(). A statement that fails is a non-fatal expectation, so the test records it with the
    // statement's text, runs the remaining statements and still returns the path.
    const QString path = dir.filePath(name);
    catalogue::createEmptyCatalogue(path);
    data::Connection connection;
    connection.addParam("Database=" + path);
    connection.addParam("DriverID=MSAcc");
    connection.connect();
    for (const QString& statement : statements) {
        QSqlQuery query(connection.database());
        EXPECT_TRUE(query.exec(statement)) << statement.toStdString();
    }
    return path;
}

// Walks sql_tipos from first() to eof(), so the dataset's cursor is left at the end. Each row is
// joined as TIPO|DIRETORIO|FONT_COLOR|FONT_BACK_COLOR, and empty fields keep their separators: the
// fixture's row becomes "VT|/old||".
QStringList typeRows(TDM& dm) {
    QStringList rows;
    data::Dataset& tipos = dm.sql_tipos();
    for (tipos.first(); !tipos.eof(); tipos.next())
        rows << tipos.field("TIPO").asString() + "|" + tipos.field("DIRETORIO").asString() + "|" +
                    tipos.field("FONT_COLOR").asString() + "|" + tipos.field("FONT_BACK_COLOR").asString();
    return rows;
}

// Every test starts with both location settings removed and a connected atual.mdb in dataDir whose
// only type row is VT with folder /old. That row is how tests tell an untouched types table from a
// rewritten one.
class SetupDialog : public ::testing::Test {
protected:
    void SetUp() override {
        forgetSetting(shell::settings::kDatabase);
        forgetSetting(shell::settings::kStorage);
        programFolder = programDir.path() + "/";
        current = makeCatalogue(dataDir, "atual.mdb",
                                {"insert into tipos (TIPO, DIRETORIO) values ('VT', '/old')"});
        dm.conecta(current, TDM::OpenOrder::MainWindow);
    }

    // Members are destroyed in reverse order, so the TDM member and the dialogs service go before
    // the temporary folders that hold the catalogue files.
    QTemporaryDir programDir, dataDir, storageDir;
    QString programFolder, current;
    TDM dm;
    testing_support::ScriptedDialogs dialogs;
};

TEST_F(SetupDialog, FrameTabsAndNames) {
    TFrmSetup frm(&dm, programFolder);
    EXPECT_EQ(frm.windowTitle(), "Setup do sistema VARNEL");
    // Each tab is checked by object name and caption in order, and the first showing must open on
    // index 0.
    QTabWidget* pages = frm.PageControl1();
    const char* const tabs[][2] = {{"TsDados", "Dados"},
                                   {"TbDevices", "Devices"},
                                   {"TsCodecs", "Codecs"},
                                   {"AudioRemapping", "Audio Remapping"}};
    ASSERT_EQ(pages->count(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pages->widget(i)->objectName(), tabs[i][0]);
        EXPECT_EQ(pages->tabText(i), tabs[i][1]);
    }
    EXPECT_EQ(pages->currentWidget(), frm.TsDados()) << "the first showing opens on Dados";
    EXPECT_TRUE(frm.EdStorage()->isReadOnly());
    EXPECT_FALSE(frm.EdBanco()->isReadOnly());
    EXPECT_EQ(frm.btdados()->text(), "Dados");
    EXPECT_EQ(frm.BtStorage()->text(), "Storage");
    EXPECT_EQ(frm.BtSalvar()->text(), "Salvar");
    EXPECT_EQ(frm.EdBanco()->accessibleName(), "Banco de dados");
    EXPECT_EQ(frm.EdStorage()->accessibleName(), "Armazenamento de clipes:");
    // On failure, the loop prints the object name of the control whose accessible name is empty.
    const QList<QWidget*> controls{pages, frm.GroupBox1(), frm.btdados(), frm.BtStorage(), frm.BtSalvar()};
    for (QWidget* control : controls)
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();

    // The warning goes through the scripted dialogs service, which records its title, icon and
    // buttons instead of showing a box.
    frm.mostraAviso("Aviso");
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].title, "VARNEL-2020");
    EXPECT_EQ(dialogs.messages()[0].icon, QMessageBox::Warning);
    EXPECT_EQ(dialogs.messages()[0].buttons, QMessageBox::Ok);
}

// The edits show exactly what is stored, at every showing; closing only hides the dialog.
TEST_F(SetupDialog, EveryShowingReadsBothLocations) {
    TFrmSetup frm(&dm, programFolder);
    frm.show();
    // The edit stays empty even with a catalogue connected, so the shown path comes from the
    // stored setting and not from the live connection.
    EXPECT_EQ(frm.EdBanco()->text(), "") << "never saved, although a catalogue is connected";
    EXPECT_EQ(frm.EdStorage()->text(), "");
    // Moving to tab 2 before close() and finding it still current after the next show() shows that
    // closing hides the dialog without resetting it.
    frm.PageControl1()->setCurrentIndex(2);
    frm.close();

    // The settings are written between two showings, so the new text can only come from the second
    // show() reading them again.
    shell::acessaRegistro("escrever", shell::settings::kDatabase, "/data/ferrow.mdb");
    shell::acessaRegistro("escrever", shell::settings::kStorage, "/data/clips");
    frm.show();
    EXPECT_EQ(frm.EdBanco()->text(), "/data/ferrow.mdb");
    EXPECT_EQ(frm.EdStorage()->text(), "/data/clips");
    EXPECT_EQ(frm.PageControl1()->currentIndex(), 2) << "the dialog keeps its state between showings";
}

TEST_F(SetupDialog, DadosConnectsAtOnceToTheChosenFile) {
    const QString other =
        makeCatalogue(dataDir, "outro.mdb", {"insert into clientes (CLIENTE) values ('ACME')"});
    TFrmSetup frm(&dm, programFolder);
    frm.show();
    // The spy is made before the click, so its single entry is the emission caused by "Dados",
    // carrying the new path.
    QSignalSpy inUse(&frm, &TFrmSetup::databasePathChanged);
    dialogs.answerPath(other);
    QTest::mouseClick(frm.btdados(), Qt::LeftButton);

    EXPECT_EQ(frm.EdBanco()->text(), other);
    EXPECT_EQ(dm.conexao().param("Database"), other);
    // All six datasets must be active on the new file, and the ACME client proves the rows come
    // from outro.mdb.
    for (data::Dataset* ds : {&dm.Sql_Clips(), &dm.sql_tipos(), &dm.sql_clips_pesquisa(),
                                   &dm.sql_clientes(), &dm.sql_log(), &dm.sql_usuarios()})
        EXPECT_TRUE(ds->isActive());
    EXPECT_EQ(dm.sql_clientes().field("CLIENTE").asString(), "ACME");
    ASSERT_EQ(inUse.count(), 1);
    EXPECT_EQ(inUse[0][0].toString(), other);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Choosing a file connects to it but writes no setting.
    EXPECT_EQ(setting(shell::settings::kDatabase), "<absent>") << "stored only by Salvar";
}

TEST_F(SetupDialog, DadosCancelledConnectsToTheDefaultFileOfTheProgramFolder) {
    const QString fallback =
        makeCatalogue(programDir, "ferrow.mdb", {"insert into tipos (TIPO) values ('ZZ')"});
    TFrmSetup frm(&dm, programFolder);
    frm.show();
    // No answer is queued, so the chooser counts as cancelled. The dialog then falls back to
    // ferrow.mdb in the program folder, and the ZZ type proves that file is the one open rather
    // than atual.mdb.
    QTest::mouseClick(frm.btdados(), Qt::LeftButton);
    EXPECT_EQ(frm.EdBanco()->text(), fallback);
    EXPECT_EQ(dm.conexao().param("Database"), fallback) << "not the catalogue in use before";
    EXPECT_EQ(dm.sql_tipos().field("TIPO").asString(), "ZZ");
}

// The play log is opened only here: a catalogue without it fails, with the clips, types and
// clients of the new file already open.
TEST_F(SetupDialog, DadosOnAFileWithoutThePlayLogFails) {
    const QString noLog = makeCatalogue(
        dataDir, "semlog.mdb", {"insert into clientes (CLIENTE) values ('GLOBO')", "drop table log"});
    TFrmSetup frm(&dm, programFolder);
    frm.show();
    dialogs.answerPath(noLog);
    QTest::mouseClick(frm.btdados(), Qt::LeftButton);

    ASSERT_EQ(dialogs.messages().size(), 1);
    // The message begins with a space and ends with the file's path.
    EXPECT_EQ(dialogs.messages()[0].text,
              QString::fromUtf8(" Não foi possível conectar com o banco ") + noLog);
    EXPECT_EQ(dialogs.messages()[0].buttons, QMessageBox::Ok);
    // The edit is cleared on failure even though four datasets already point at semlog.mdb.
    EXPECT_EQ(frm.EdBanco()->text(), "");
    for (data::Dataset* ds :
         {&dm.Sql_Clips(), &dm.sql_tipos(), &dm.sql_clips_pesquisa(), &dm.sql_clientes()})
        EXPECT_TRUE(ds->isActive());
    EXPECT_FALSE(dm.sql_log().isActive());
    EXPECT_FALSE(dm.sql_usuarios().isActive());
    EXPECT_EQ(dm.sql_clientes().field("CLIENTE").asString(), "GLOBO");

    // Salvar afterwards stores the empty path, which the next start reads as the default file.
    QTest::mouseClick(frm.BtSalvar(), Qt::LeftButton);
    // Salvar stores an empty string rather than leaving the key absent, so the result differs from
    // "<absent>".
    EXPECT_EQ(setting(shell::settings::kDatabase), "");
}

// A shared catalogue is typed as its address: "Dados" connects to it without a file chooser, and a
// password in it is refused without being shown.
TEST_F(SetupDialog, DadosConnectsToATypedServerAddress) {
    catalogue_testing::CatalogueFile server(data::Backend::Postgres);
    SKIP_WITHOUT_CATALOGUE(server);
    server.exec("insert into clientes (CLIENTE) values ('REDE SUL')");
    // The password variant is the same address with a password inserted after the user name.
    const QString withPassword = QString(server.path()).replace("//postgres@", "//postgres:pw4desk9@");
    const struct Case {
        const char* name;
        QString typed;
        bool connects;
    } cases[] = {
        {"the address", server.path(), true},
        {"the address with a password", withPassword, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reconnects to atual.mdb and clears the recorded dialogs, so the second case
        // starts from the same state as the first.
        dm.conecta(current, TDM::OpenOrder::MainWindow);
        dialogs.clear();
        TFrmSetup frm(&dm, programFolder);
        frm.show();
        frm.EdBanco()->setText(c.typed);
        QTest::mouseClick(frm.btdados(), Qt::LeftButton);
        // asked() also records messages, as the import test's not-connected case shows. The single
        // entry in the refused case is therefore the error message, not a file chooser.
        EXPECT_EQ(dialogs.asked().size(), c.connects ? 0 : 1) << "no file chooser";
        // In the refused case nothing stays connected, not even the catalogue in use before the
        // click.
        EXPECT_EQ(dm.conexao().isConnected(), c.connects);
        if (c.connects) {
            EXPECT_EQ(frm.EdBanco()->text(), server.path());
            EXPECT_EQ(dm.sql_clientes().field("CLIENTE").asString(), "REDE SUL");
            EXPECT_TRUE(dm.sql_log().isActive());
        } else {
            ASSERT_EQ(dialogs.messages().size(), 1);
            EXPECT_TRUE(dialogs.messages()[0].text.startsWith(QString::fromUtf8(" Não foi possível conectar")));
            // The error text must not echo the password that was typed.
            EXPECT_FALSE(dialogs.messages()[0].text.contains("pw4desk9"));
            EXPECT_EQ(frm.EdBanco()->text(), "") << "so Salvar cannot store it";
        }
    }
}

TEST_F(SetupDialog, StorageConfirmedRecreatesTheDefaultTypesThere) {
    TFrmSetup frm(&dm, programFolder);
    // The folder in use is set directly, and the chosen subfolder is created before the click so
    // the chooser's answer names an existing folder.
    frm.setStorageFolder(storageDir.path());
    frm.show();
    const QString chosen = QDir(storageDir.path()).filePath("novo");
    QDir().mkpath(chosen);
    dialogs.answerPath(chosen);
    QTest::mouseClick(frm.BtStorage(), Qt::LeftButton);

    EXPECT_EQ(dialogs.asked().at(0).kind, "folder");
    EXPECT_EQ(frm.EdStorage()->text(), chosen);
    const QString f = chosen;
    // The list compare is ordered. VT is gone, so the types table is replaced with six defaults,
    // each pointing at the chosen folder with its own text and background colours.
    EXPECT_EQ(typeRows(dm), (QStringList{"CH|" + f + "|clblack|clyellow", "CP|" + f + "|clyellow|clred",
                                         "PT|" + f + "|clblack|cllime", "VH|" + f + "|clwhite|clblue",
                                         "CC|" + f + "|clblack|clFuchsia", "ST|" + f + "|clblack|clgreen"}));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(setting(shell::settings::kStorage), "<absent>") << "stored only by Salvar";
}

// A cancelled folder choice keeps the operator's types (and the shown folder).
TEST_F(SetupDialog, StorageCancelledKeepsTheMediaTypes) {
    TFrmSetup frm(&dm, programFolder);
    frm.setStorageFolder(storageDir.path());
    frm.show();
    // The storage edit is read-only for the user but can still be set in code. The test does this
    // so that a cancelled choice can be seen not to overwrite it.
    frm.EdStorage()->setText("/as/shown");
    QTest::mouseClick(frm.BtStorage(), Qt::LeftButton);
    // With no queued answer the folder choice is cancelled, and the single VT row remains.
    EXPECT_EQ(typeRows(dm), QStringList{"VT|/old||"});
    EXPECT_EQ(frm.EdStorage()->text(), "/as/shown");
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// With the storage folder in use missing, the chooser starts at Storage in the home folder,
// made when missing.
TEST_F(SetupDialog, StorageStartsAtTheHomeStorageFolderWhenTheOneInUseIsMissing) {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    // HOME points at a temporary folder during the click and is restored before any check runs.
    qputenv("HOME", home.path().toLocal8Bit());
    TFrmSetup frm(&dm, programFolder);
    // "gone" is never created, so the folder in use is missing.
    frm.setStorageFolder(storageDir.filePath("gone"));
    frm.show();
    dialogs.answerPath(home.path() + "/Storage");
    QTest::mouseClick(frm.BtStorage(), Qt::LeftButton);
    qputenv("HOME", savedHome);

    // The Storage folder under the temporary home exists afterwards, and the six default types
    // point at it.
    EXPECT_TRUE(QFileInfo(home.path() + "/Storage").isDir());
    EXPECT_EQ(typeRows(dm).size(), 6);
    EXPECT_TRUE(typeRows(dm).at(0).startsWith("CH|" + home.path() + "/Storage|"));
}

TEST_F(SetupDialog, StorageWithoutACatalogueReportsIt) {
    // With the connection closed, choosing a folder cannot rewrite the types and only the message
    // is shown.
    dm.conexao().disconnect();
    TFrmSetup frm(&dm, programFolder);
    frm.setStorageFolder(storageDir.path());
    frm.show();
    dialogs.answerPath(storageDir.path());
    QTest::mouseClick(frm.BtStorage(), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, QString::fromUtf8("Não foi possível acessar a base de dados"));
}

TEST_F(SetupDialog, SalvarStoresBothLocationsAndNothingElse) {
    TFrmSetup frm(&dm, programFolder);
    frm.setStorageFolder(storageDir.path());
    frm.show();
    dialogs.answerPath(storageDir.path());
    // A storage folder is chosen first so Salvar has a value for both settings.
    QTest::mouseClick(frm.BtStorage(), Qt::LeftButton);
    frm.EdBanco()->setText("/typed/by/hand.mdb");
    // Clearing here leaves only what Salvar itself asks, which must be nothing.
    dialogs.clear();
    QTest::mouseClick(frm.BtSalvar(), Qt::LeftButton);

    // The typed path is stored exactly as entered, without being checked or connected.
    EXPECT_EQ(setting(shell::settings::kDatabase), "/typed/by/hand.mdb");
    EXPECT_EQ(setting(shell::settings::kStorage), storageDir.path());
    EXPECT_TRUE(dialogs.asked().isEmpty());
    EXPECT_TRUE(frm.isVisible()) << "the dialog stays open";
    // The connection still names atual.mdb.
    EXPECT_EQ(dm.conexao().param("Database"), current) << "typing a path connects nothing";
}

}  // namespace
