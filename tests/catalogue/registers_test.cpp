// The clients and media types registers on a real catalogue file, driven as the operator does.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "shell/settings_store.h"
#include "catalogue/clients_register.h"
#include "catalogue/data_module.h"
#include "catalogue/media_types_register.h"
#include "data/record_navigator.h"
#include "catalogue_fixture.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using data::Dataset;
using data::RecordNavigator;
using catalogue::TDM;
using catalogue::TFrmClientes;
using catalogue::TFrmTipo;

namespace {

// The "<absent>" fallback lets a test tell a setting that was never written apart from one that
// holds empty text.
QString setting(const char* name, const QString& fallback = "<absent>") {
    return shell::acessaRegistro("ler", name, fallback);
}

// A click on the box's indicator (the middle of a wide box is outside its click area).
void clickBox(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Removes the key from the user-scope native store so each test starts with the setting never
// written. The sync flushes the removal before the test reads the setting back.
void forgetSetting(const char* name) {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Pelmora", "Varnel-2019");
    store.remove(name);
    store.sync();
}

// ---------------------------------------------------------------------------------------------
// Clients register

class ClientsRegister : public ::testing::TestWithParam<data::Backend> {
protected:
    // Both stored defaults are cleared before every test. A test that depends on one writes it
    // itself.
    void SetUp() override {
        SKIP_WITHOUT_CATALOGUE(file);
        forgetSetting(shell::settings::kClientePadrao);
        forgetSetting(shell::settings::kTipoPadrao);
        shell::acessaRegistro("escrever", "interrogar", "0");
    }
    void connect() { dm.conecta(file.path(), TDM::OpenOrder::MainWindow); }
    void addClients(std::initializer_list<const char*> names) {
        for (const char* name : names)
            file.exec("insert into clientes (CLIENTE) values (?)", {QString(name)});
    }
    // Reads straight from the file rather than through the module's datasets, so only posted
    // changes are seen.
    QString clientOfClip(const char* codigo) const {
        return file.scalar("select CLIENTE from clips where CODIGO = ?", {QString(codigo)}).toString();
    }
    // A register shown as the main window shows it (not blocking the test).
    TFrmClientes* open(int selectionMode = 0) {
        auto* frm = new TFrmClientes(&dm);
        frm->setSelectionMode(selectionMode);
        frm->show();
        return frm;
    }

    // Each fixture instance builds its own catalogue file for the backend given as the test
    // parameter.
    catalogue_testing::CatalogueFile file{GetParam()};
    TDM dm;
    testing_support::ScriptedDialogs dialogs;
};

// With no stored value, the register treats a built-in client name as the default. The new-clip
// rule, however, reads the same setting with an empty default.
TEST_P(ClientsRegister, PelmoraIsTheDefaultWhileNeverWrittenYetANewClipGetsNoClient) {
    addClients({"ACME", "PELMORA"});
    connect();

    // The new-clip rule reads the value with an empty default.
    dm.Sql_Clips().append();
    EXPECT_EQ(dm.Sql_Clips().field("CLIENTE").asString(), "");
    dm.Sql_Clips().cancel();
    EXPECT_EQ(setting(shell::settings::kClientePadrao), "<absent>");

    QPointer<TFrmClientes> frm = open();
    EXPECT_EQ(frm->DBEdit1()->text(), "ACME");
    EXPECT_FALSE(frm->Chk_Cliente()->isChecked());
    EXPECT_EQ(setting(shell::settings::kClientePadrao), "<absent>") << "an unchecked box writes nothing";

    // Moving to the second row checks the box for the built-in default. That check is handled like
    // a click, so the value gets written to the store.
    QTest::mouseClick(frm->DBNavigator1()->button(RecordNavigator::Next), Qt::LeftButton);
    EXPECT_EQ(frm->DBEdit1()->text(), "PELMORA");
    EXPECT_TRUE(frm->Chk_Cliente()->isChecked());
    // The box checked by the rule counts as a click: the same value is written back.
    EXPECT_EQ(setting(shell::settings::kClientePadrao), "PELMORA");
    delete frm;
}

// Once any value has been written, the built-in name no longer counts as the default. Unchecking
// the box leaves the stored value as it was; checking it on another row replaces the value.
TEST_P(ClientsRegister, CheckingMakesTheDefaultAndUncheckingKeepsThePreviousOne) {
    addClients({"ACME", "GLOBO", "PELMORA"});
    shell::acessaRegistro("escrever", shell::settings::kClientePadrao, "GLOBO");
    connect();
    QPointer<TFrmClientes> frm = open();
    QCheckBox* box = frm->Chk_Cliente();
    EXPECT_FALSE(box->isChecked()) << "PELMORA is no longer the default once a value is written";

    // A click in the grid shows the row's client.
    frm->DBGrid1()->selectionModel()->setCurrentIndex(frm->DBGrid1()->model()->index(1, 0),
                                                      QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(frm->DBEdit1()->text(), "GLOBO");
    EXPECT_TRUE(box->isChecked());

    clickBox(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(setting(shell::settings::kClientePadrao), "GLOBO");

    // Moving the dataset directly also updates the box, without any click in the form.
    dm.sql_clientes().last();
    EXPECT_FALSE(box->isChecked());
    clickBox(box);
    EXPECT_EQ(setting(shell::settings::kClientePadrao), "PELMORA");

    // While a name is being typed the box keeps its state.
    QTest::mouseClick(frm->DBNavigator1()->button(RecordNavigator::Insert), Qt::LeftButton);
    // The editor upper-cases what is typed. The box is not re-evaluated while a new record is
    // being typed.
    QTest::keyClicks(frm->DBEdit1(), "novo");
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(frm->DBEdit1()->text(), "NOVO");
    delete frm;
}

// The navigator hides First, Last, Edit and Refresh. Deleting asks "Delete record?" and only Yes
// removes the row.
TEST_P(ClientsRegister, NavigatorInsertsInUpperCaseAndConfirmsDeletion) {
    addClients({"ACME"});
    connect();
    QPointer<TFrmClientes> frm = open();
    RecordNavigator* nav = frm->DBNavigator1();
    for (auto hidden :
         {RecordNavigator::First, RecordNavigator::Last, RecordNavigator::Edit, RecordNavigator::Refresh})
        EXPECT_TRUE(nav->button(hidden)->isHidden());

    QTest::mouseClick(nav->button(RecordNavigator::Insert), Qt::LeftButton);
    QTest::keyClicks(frm->DBEdit1(), "tv aberta");
    QTest::mouseClick(nav->button(RecordNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(file.scalar("select count(*) from clientes where CLIENTE = 'TV ABERTA'").toInt(), 1);

    dm.sql_clientes().locate("CLIENTE", "ACME");
    // The scripted dialogs answer the next message box with No, so the first delete is refused.
    dialogs.answerButton(QMessageBox::No);
    QTest::mouseClick(nav->button(RecordNavigator::Delete), Qt::LeftButton);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages().last().text, "Delete record?");
    EXPECT_EQ(file.scalar("select count(*) from clientes").toInt(), 2);
    dialogs.answerButton(QMessageBox::Yes);
    QTest::mouseClick(nav->button(RecordNavigator::Delete), Qt::LeftButton);
    EXPECT_EQ(file.scalar("select count(*) from clientes").toInt(), 1);
    EXPECT_EQ(file.scalar("select CLIENTE from clientes").toString(), "TV ABERTA");
    delete frm;
}

TEST_P(ClientsRegister, NavigatorClicksPutTheFocusInTheNameEditor) {
    addClients({"ACME", "GLOBO"});
    connect();
    QPointer<TFrmClientes> frm = open();
    frm->activateWindow();
    frm->BitBtn1()->setFocus();
    QTest::mouseClick(frm->DBNavigator1()->button(RecordNavigator::Next), Qt::LeftButton);
    // The focus move can happen after the click returns, so the test waits up to 2000 ms for it.
    EXPECT_TRUE(testing_support::waitUntil([&] { return frm->DBEdit1()->hasFocus(); }, 2000));
    delete frm;
}

TEST_P(ClientsRegister, LooksAsDesigned) {
    connect();
    QPointer<TFrmClientes> frm = open();
    EXPECT_EQ(frm->windowTitle(), "Cadastro de clientes");
    EXPECT_EQ(frm->BitBtn1()->text(), "Selecionar");
    EXPECT_EQ(frm->BitBtn2()->text(), "Cancelar");
    EXPECT_TRUE(frm->BitBtn2()->isDefault()) << "Enter presses Cancelar";
    EXPECT_FALSE(frm->BitBtn1()->isDefault());
    EXPECT_EQ(frm->Chk_Cliente()->text(), "Cliente padrão");
    QTableView* grid = frm->DBGrid1();
    EXPECT_EQ(grid->model()->columnCount(), 1);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "Cliente");
    EXPECT_EQ(grid->columnWidth(0), 258);
    EXPECT_EQ(grid->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    for (QWidget* control : std::initializer_list<QWidget*>{
             frm->DBNavigator1(), frm->DBEdit1(), frm->Chk_Cliente(), grid, frm->BitBtn1(), frm->BitBtn2()}) {
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(frm->DBEdit1()->accessibleName(), "Cliente");

    // Esc leaves as "Cancelar" does, and closing discards the dialog.
    QTest::keyClick(frm, Qt::Key_Escape);
    // Esc closes the dialog, and it deletes itself on close, which sets the QPointer to null.
    EXPECT_TRUE(testing_support::waitUntil([&] { return frm.isNull(); }, 2000));
}

// Selecionar in menu mode only accepts the dialog. Every clip keeps its client, and the clips
// dataset ends in Browse.
TEST_P(ClientsRegister, SelecionarFromTheMenuChangesNoClip) {
    addClients({"ACME", "GLOBO"});
    file.addClip("00000001");
    file.exec("update clips set CLIENTE = 'ANTIGO'");
    connect();
    QPointer<TFrmClientes> frm = open(0);
    dm.sql_clientes().last();
    int result = -1;
    QObject::connect(frm, &QDialog::finished, [&](int r) { result = r; });
    QTest::mouseClick(frm->BitBtn1(), Qt::LeftButton);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(clientOfClip("00000001"), "ANTIGO");
    EXPECT_EQ(dm.Sql_Clips().state(), Dataset::State::Browse);
    EXPECT_TRUE(testing_support::waitUntil([&] { return frm.isNull(); }, 2000))
        << "closing discards the dialog";
}

// In edit-panel mode, Selecionar writes the shown client into the current clip only, which is the
// last one, 00000002. With no clients at all, the clip gets empty text. Afterwards the search list
// is reopened and the mode goes back to 0. Each row builds its own file and module so the rows
// share no state.
TEST_P(ClientsRegister, SelecionarFromTheEditPanelSetsTheClipsClientAndReopensTheList) {
    struct Row {
        const char* name;
        std::initializer_list<const char*> clients;
        int clientRecNo;
        const char* expected;
    };
    const Row rows[] = {
        {"the shown client", {"ACME", "GLOBO"}, 2, "GLOBO"},
        {"no clients at all", {}, 0, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        catalogue_testing::CatalogueFile own{GetParam()};
        for (const char* c : row.clients) own.exec("insert into clientes (CLIENTE) values (?)", {QString(c)});
        own.addClip("00000001");
        own.addClip("00000002");
        own.exec("update clips set CLIENTE = 'ANTIGO'");
        TDM module;
        module.conecta(own.path(), TDM::OpenOrder::MainWindow);
        module.Sql_Clips().last();
        module.sql_clips_pesquisa().last();
        // The search list is put on row 2 first, so its return to row 1 shows that it was
        // reopened.
        ASSERT_EQ(module.sql_clips_pesquisa().recNo(), 2);
        // A clientRecNo of 0 leaves the clients dataset where it is, which means empty in the
        // no-clients row.
        if (row.clientRecNo > 0) module.sql_clientes().setRecNo(row.clientRecNo);

        QPointer<TFrmClientes> frm = new TFrmClientes(&module);
        frm->setSelectionMode(1);
        frm->show();
        frm->BitBtn1Click();
        EXPECT_EQ(own.scalar("select CLIENTE from clips where CODIGO = '00000002'").toString(), row.expected);
        EXPECT_EQ(own.scalar("select CLIENTE from clips where CODIGO = '00000001'").toString(), "ANTIGO");
        EXPECT_EQ(module.Sql_Clips().state(), Dataset::State::Browse);
        EXPECT_EQ(module.sql_clips_pesquisa().recNo(), 1) << "the list was re-opened";
        // The dialog may already have deleted itself by this point.
        if (frm) {
            EXPECT_EQ(frm->selectionMode(), 0);
        }
        testing_support::waitUntil([&] { return frm.isNull(); }, 2000);
        EXPECT_TRUE(frm.isNull());
    }
}

TEST_P(ClientsRegister, CancelarChangesNoClip) {
    addClients({"ACME"});
    file.addClip("00000001");
    connect();
    QPointer<TFrmClientes> frm = open(1);
    int result = -1;
    QObject::connect(frm, &QDialog::finished, [&](int r) { result = r; });
    QTest::mouseClick(frm->BitBtn2(), Qt::LeftButton);
    // Cancelar rejects the dialog, and the clip keeps its empty client.
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(clientOfClip("00000001"), "");
    EXPECT_TRUE(testing_support::waitUntil([&] { return frm.isNull(); }, 2000));
}

// Opened from the edit panel with no clip in the catalogue, there is no clip to give a client.
TEST_P(ClientsRegister, SelecionarWithoutAnyClipMakesNoClip) {
    addClients({"ACME"});
    connect();
    QPointer<TFrmClientes> frm = open(1);
    // With no clip present, Selecionar appends none, and the clips dataset returns to Browse.
    frm->BitBtn1Click();
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 0);
    EXPECT_EQ(dm.Sql_Clips().state(), Dataset::State::Browse);
    testing_support::waitUntil([&] { return frm.isNull(); }, 2000);
}

// ---------------------------------------------------------------------------------------------
// Media types register

class MediaTypesRegister : public ::testing::TestWithParam<data::Backend> {
protected:
    void SetUp() override {
        SKIP_WITHOUT_CATALOGUE(file);
        forgetSetting(shell::settings::kTipoPadrao);
        // The program folder ends with a separator while storage does not. The tests depend on
        // this difference.
        programFolder = programDir.path() + "/";
        storage = storageDir.path();
    }
    void connect() { dm.conecta(file.path(), TDM::OpenOrder::MainWindow); }
    void addType(const QString& tipo, const QString& dir = {}, const QString& font = {},
                 const QString& back = {}) {
        file.exec("insert into tipos (TIPO, DIRETORIO, FONT_COLOR, FONT_BACK_COLOR) values (?, ?, ?, ?)",
                  {tipo, dir, font, back});
    }
    TFrmTipo* open(const QString& storageFolder) {
        auto* frm = new TFrmTipo(&dm, programFolder, storageFolder);
        frm->show();
        return frm;
    }
    // Returns the folder, font colour and background colour of the type, in that order, as read
    // from the file.
    std::vector<QString> typeRow(const QString& tipo) const {
        std::vector<QString> row;
        for (const char* column : {"DIRETORIO", "FONT_COLOR", "FONT_BACK_COLOR"})
            row.push_back(
                file.scalar(QString("select %1 from tipos where TIPO = ?").arg(column), {tipo}).toString());
        return row;
    }

    catalogue_testing::CatalogueFile file{GetParam()};
    TDM dm;
    testing_support::ScriptedDialogs dialogs;
    QTemporaryDir programDir, storageDir;
    QString programFolder, storage;
};

// SpeedButton7 replaces every existing type with six defaults, in this order, without asking
// anything. Each default's folder is the storage folder when that folder exists, and otherwise the
// program folder, kept with its trailing separator.
TEST_P(MediaTypesRegister, CriaTiposPadraoReplacesEveryTypeByTheSixDefaults) {
    struct Row {
        const char* name;
        bool storageExists;
    };
    for (const Row& row : {Row{"storage folder present", true}, Row{"storage folder missing", false}}) {
        SCOPED_TRACE(row.name);
        catalogue_testing::CatalogueFile own{GetParam()};
        own.exec("insert into tipos (TIPO, DIRETORIO) values ('VT', '/old'), ('ZZ', '/old')");
        TDM module;
        module.conecta(own.path(), TDM::OpenOrder::MainWindow);
        const QString storageFolder = row.storageExists ? storage : storage + "/missing";
        QPointer<TFrmTipo> frm = new TFrmTipo(&module, programFolder, storageFolder);
        frm->show();
        // Earlier dialogs are cleared so that asked() covers only this click.
        dialogs.clear();
        QTest::mouseClick(frm->SpeedButton7(), Qt::LeftButton);

        EXPECT_TRUE(dialogs.asked().isEmpty()) << "nothing is asked";
        const QString folder = row.storageExists ? storage : programFolder;
        const char* expected[][3] = {{"CH", "clblack", "clyellow"},  {"CP", "clyellow", "clred"},
                                     {"PT", "clblack", "cllime"},    {"VH", "clwhite", "clblue"},
                                     {"CC", "clblack", "clFuchsia"}, {"ST", "clblack", "clgreen"}};
        ASSERT_EQ(own.scalar("select count(*) from tipos").toInt(), 6);
        // A separate connection reads the file, so the check sees what was actually written,
        // ordered by ID to follow insertion order.
        data::Connection reader;
        reader.open(own.path());
        QSqlQuery query(reader.database());
        ASSERT_TRUE(query.exec("select TIPO, DIRETORIO, FONT_COLOR, FONT_BACK_COLOR from tipos order by ID"));
        for (const auto& type : expected) {
            ASSERT_TRUE(query.next());
            EXPECT_EQ(query.value(0).toString(), type[0]);
            EXPECT_EQ(query.value(1).toString(), folder) << type[0];
            EXPECT_EQ(query.value(2).toString(), type[1]);
            EXPECT_EQ(query.value(3).toString(), type[2]);
        }
        // Afterwards the dataset sits on the first row in Browse, and the code editor shows "CH".
        EXPECT_EQ(module.sql_tipos().recNo(), 1);
        EXPECT_EQ(module.sql_tipos().state(), Dataset::State::Browse);
        EXPECT_EQ(frm->DBEdit1()->text(), "CH");
        delete frm;
    }
}

// Inserting a type fills DIRETORIO with the storage folder. A folder chosen afterwards is
// overwritten again by each key typed into the code editor.
TEST_P(MediaTypesRegister, TypingANewCodeSetsTheDefaultFolderAgain) {
    connect();
    QPointer<TFrmTipo> frm = open(storage);
    QTest::mouseClick(frm->DBNavigator1()->button(RecordNavigator::Insert), Qt::LeftButton);
    EXPECT_EQ(frm->DBEdit2()->text(), storage);

    const QString chosen = QDir(programDir.path()).filePath("clips");
    dialogs.answerPath(chosen);
    QTest::mouseClick(frm->SpeedButton6(), Qt::LeftButton);
    EXPECT_EQ(dm.sql_tipos().field("DIRETORIO").asString(), chosen);
    EXPECT_EQ(frm->DBEdit2()->text(), chosen);

    frm->DBEdit1()->setFocus();
    QTest::keyClicks(frm->DBEdit1(), "v");
    EXPECT_EQ(dm.sql_tipos().field("DIRETORIO").asString(), storage) << "each key sets the folder again";
    QTest::keyClicks(frm->DBEdit1(), "t");
    EXPECT_EQ(frm->DBEdit1()->text(), "VT");
    QTest::mouseClick(frm->DBNavigator1()->button(RecordNavigator::Post), Qt::LeftButton);
    EXPECT_EQ(typeRow("VT")[0], storage);
    delete frm;
}

TEST_P(MediaTypesRegister, SelecionaLocal) {
    addType("CH", "/old");
    connect();
    QPointer<TFrmTipo> frm = open(storage);

    // Cancelled: the editor shows the application folder, the record is not edited.
    QTest::mouseClick(frm->SpeedButton6(), Qt::LeftButton);
    // A cancelled folder choice puts the program folder, without its separator, in the editor. The
    // record stays in Browse with its old folder.
    EXPECT_EQ(frm->DBEdit2()->text(), programDir.path()) << "without the trailing separator";
    EXPECT_EQ(dm.sql_tipos().state(), Dataset::State::Browse);
    EXPECT_EQ(dm.sql_tipos().field("DIRETORIO").asString(), "/old");

    // Confirmed: the record takes the folder, without a trailing separator; the root stays "/".
    struct Row {
        const char* chosen;
        const char* stored;
    };
    // A trailing separator is trimmed from the chosen folder, except when the folder is the root
    // "/".
    for (const Row& row : {Row{"/srv/Clips/", "/srv/Clips"}, Row{"/", "/"}}) {
        SCOPED_TRACE(row.chosen);
        dialogs.answerPath(row.chosen);
        QTest::mouseClick(frm->SpeedButton6(), Qt::LeftButton);
        EXPECT_EQ(dm.sql_tipos().state(), Dataset::State::Edit);
        EXPECT_EQ(frm->DBEdit2()->text(), row.stored);
        QTest::mouseClick(frm->DBNavigator1()->button(RecordNavigator::Post), Qt::LeftButton);
        EXPECT_EQ(typeRow("CH")[0], row.stored);
    }
    delete frm;
}

// Choosing either colour writes both colours and posts at once. A named colour is stored by name,
// such as clYellow. Any other colour is stored as "$00" followed by blue, green and red in hex, so
// RGB 12 34 56 becomes "$00563412". An empty colour shows grey and is written as clGray.
TEST_P(MediaTypesRegister, ColourButtonsWriteBothColoursCanonically) {
    addType("CH");
    addType("PT", "", "clblack", "cllime");
    connect();
    QPointer<TFrmTipo> frm = open(storage);
    const QColor grey(0x80, 0x80, 0x80);
    EXPECT_EQ(frm->ShapeColor()->colour(), grey) << "an empty colour shows grey";
    EXPECT_EQ(frm->ShapeBackground()->colour(), grey);

    // Only a background chosen: the grey font swatch is written too.
    dialogs.answerColor(QColor(0x12, 0x34, 0x56));
    QTest::mouseClick(frm->ButtonBackground(), Qt::LeftButton);
    EXPECT_EQ(typeRow("CH"), (std::vector<QString>{"", "clGray", "$00563412"}));
    EXPECT_EQ(frm->ShapeBackground()->colour(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(dm.sql_tipos().state(), Dataset::State::Browse);

    dialogs.answerColor(QColor(0xFF, 0xFF, 0x00));
    QTest::mouseClick(frm->ButtonColor(), Qt::LeftButton);
    EXPECT_EQ(typeRow("CH"), (std::vector<QString>{"", "clYellow", "$00563412"}));

    // A cancelled colour changes nothing.
    QTest::mouseClick(frm->ButtonColor(), Qt::LeftButton);
    EXPECT_EQ(typeRow("CH"), (std::vector<QString>{"", "clYellow", "$00563412"}));

    // The lower-case names of a default type are shown, and rewritten canonically.
    dm.sql_tipos().locate("TIPO", "PT");
    EXPECT_EQ(frm->ShapeColor()->colour(), QColor(0, 0, 0));
    EXPECT_EQ(frm->ShapeBackground()->colour(), QColor(0, 0xFF, 0));
    dialogs.answerColor(QColor(0xFF, 0, 0));
    QTest::mouseClick(frm->ButtonColor(), Qt::LeftButton);
    EXPECT_EQ(typeRow("PT"), (std::vector<QString>{"", "clRed", "clLime"}));

    // SpeedButton1 empties both colours, and the swatches go back to grey.
    QTest::mouseClick(frm->SpeedButton1(), Qt::LeftButton);
    EXPECT_EQ(typeRow("PT"), (std::vector<QString>{"", "", ""}));
    EXPECT_EQ(frm->ShapeColor()->colour(), grey);
    EXPECT_EQ(frm->ShapeBackground()->colour(), grey);

    // A button without a swatch of its name does nothing.
    QPushButton stray("Sem cor");
    stray.setObjectName("ButtonNothing");
    dialogs.clear();
    // The swatch is chosen from the clicked button's object name. With no matching swatch, no
    // dialog is opened.
    frm->ButtonColorClick(&stray);
    EXPECT_TRUE(dialogs.asked().isEmpty());
    delete frm;
}

// The box is checked only while the current code equals the stored default, including a code being
// typed. Checking the box writes the code; unchecking it writes nothing.
TEST_P(MediaTypesRegister, TipoPadraoCheckBox) {
    addType("CH");
    addType("PT");
    connect();
    QPointer<TFrmTipo> frm = open(storage);
    QCheckBox* box = frm->Chk_Tipo();
    EXPECT_FALSE(box->isChecked()) << "no default type until one is chosen";
    EXPECT_EQ(setting(shell::settings::kTipoPadrao), "<absent>");

    clickBox(box);
    EXPECT_EQ(setting(shell::settings::kTipoPadrao), "CH");
    clickBox(box);
    EXPECT_FALSE(box->isChecked());
    EXPECT_EQ(setting(shell::settings::kTipoPadrao), "CH") << "unchecking writes nothing";

    dm.sql_tipos().next();
    EXPECT_FALSE(box->isChecked());
    dm.sql_tipos().first();
    EXPECT_TRUE(box->isChecked());

    // The box follows the typed code too, in any state.
    frm->DBEdit1()->setFocus();
    QTest::keyClick(frm->DBEdit1(), Qt::Key_Backspace);
    EXPECT_FALSE(box->isChecked());
    QTest::keyClicks(frm->DBEdit1(), "h");
    EXPECT_TRUE(box->isChecked());
    delete frm;
}

// The TIPO cells are painted in their type's colours; DIRETORIO cells and types without colours
// keep the grid's own.
TEST_P(MediaTypesRegister, GridPaintsTipoCellsInTheTypesColours) {
    addType("AA", "/a", "clWhite", "clBlue");
    addType("BB", "/b");
    addType("CC", "/c", "", "$00123456");
    connect();
    QPointer<TFrmTipo> frm = open(storage);
    QTableView* grid = frm->DBGrid1();
    EXPECT_EQ(grid->columnWidth(0), 83);
    EXPECT_EQ(grid->columnWidth(1), 261);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), "TIPO");
    EXPECT_EQ(grid->model()->headerData(1, Qt::Horizontal).toString(), "DIRETORIO");
    // The selected row is painted in selection colours, so the unselected rows AA and CC show
    // their own colours.
    dm.sql_tipos().setRecNo(2);  // row "BB" selected, so rows AA and CC are not

    const QImage image = grid->viewport()->grab().toImage();
    // Samples a pixel 2 px inside the cell's right edge at mid height, away from the text.
    auto cornerOf = [&](int row, int column) {
        const QRect cell = grid->visualRect(grid->model()->index(row, column));
        return image.pixelColor(cell.right() - 2, cell.center().y());
    };
    EXPECT_EQ(cornerOf(0, 0), QColor(0, 0, 0xFF));
    // "$00123456" paints as RGB 56 34 12 because the stored bytes are in reverse order.
    EXPECT_EQ(cornerOf(2, 0), QColor(0x56, 0x34, 0x12));
    const QColor plain = cornerOf(0, 1);
    EXPECT_NE(plain, QColor(0, 0, 0xFF));
    EXPECT_NE(cornerOf(2, 1), QColor(0x56, 0x34, 0x12));
    EXPECT_NE(cornerOf(1, 0), QColor(0, 0, 0xFF));
    // The swatch follows the current row, BB, which has no colours, so it shows grey.
    EXPECT_EQ(frm->ShapeColor()->colour(), QColor(0x80, 0x80, 0x80));
    delete frm;
}

TEST_P(MediaTypesRegister, LooksAsDesigned) {
    connect();
    QPointer<TFrmTipo> frm = open(storage);
    EXPECT_EQ(frm->windowTitle(), "Cadastro de tipos - modalidades");
    // Unlike the clients register, this navigator deletes without asking for confirmation.
    EXPECT_FALSE(frm->DBNavigator1()->confirmDelete());
    const std::pair<QPushButton*, const char*> captions[] = {
        {frm->SpeedButton7(), "Cria Tipos padrão"}, {frm->SpeedButton6(), "Seleciona local"},
        {frm->SpeedButton1(), "Cor padrão"},        {frm->ButtonBackground(), "Fundo Grid"},
        {frm->ButtonColor(), "Cor Fonte"},
    };
    for (const auto& [button, caption] : captions) EXPECT_EQ(button->text(), QString::fromUtf8(caption));
    EXPECT_EQ(frm->Chk_Tipo()->text(), "Tipo padrão");
    // Every visible direct child that is not a label must carry an accessible name.
    for (QWidget* control : frm->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(frm) || control->parentWidget() != frm) continue;
        if (control->inherits("QLabel")) continue;
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    }
    EXPECT_EQ(frm->DBEdit2()->accessibleName(), "Diretório");
    frm->close();
    EXPECT_TRUE(testing_support::waitUntil([&] { return frm.isNull(); }, 2000))
        << "closing discards the dialog";
}

// Each suite runs once for every backend in kBackends, with its name taken from backendName.
INSTANTIATE_TEST_SUITE_P(Backends, ClientsRegister, catalogue_testing::kBackends,
                         catalogue_testing::backendName);
INSTANTIATE_TEST_SUITE_P(Backends, MediaTypesRegister, catalogue_testing::kBackends,
                         catalogue_testing::backendName);

}  // namespace
