// Grids, edits, memos, lookup lists and the navigator bound to the data module's data sources.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "shell/funcoes.h"
#include "shell/settings_store.h"
#include "catalogue/data_module.h"
#include "data/dataset_table_model.h"
#include "data/line_edit_binder.h"
#include "data/lookup_combo_binder.h"
#include "data/memo_binder.h"
#include "data/record_navigator.h"
#include "catalogue_fixture.h"
#include "support/scripted_dialogs.h"

using data::Dataset;
using catalogue::TDM;

namespace {

class BoundControls : public ::testing::Test {
protected:
    void SetUp() override {
        shell::acessaRegistro("escrever", "tipo_padrao", "");
        shell::acessaRegistro("escrever", "interrogar", "0");
        file.exec("insert into tipos (TIPO) values ('VT'), ('CH')");
        file.addClip("00000002", "CH");
        file.addClip("00000001", "VT");
        file.addClip("00000003", "CH");
        dm.conecta(file.path(), TDM::OpenOrder::MainWindow);
    }
    Dataset& clips() { return dm.Sql_Clips(); }

    catalogue_testing::CatalogueFile file;
    TDM dm;
};

TEST_F(BoundControls, GridModelFollowsTheListAndCarriesMinimumWidths) {
    data::DatasetTableModel model(&dm.DsClipsPesquisa());
    model.setColumns({{"CODIGO", "Cód. midia", 65}, {"TIPO", "Tipo", 32}, {"DURACAO", "Duração", 61}});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Cód. midia");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "00000001") << "the list is by code";
    EXPECT_EQ(model.data(model.index(2, 2)).toString(), "00:00:00:00");

    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    for (const char* field : {"CODIGO", "TIPO", "DURACAO"}) dm.sql_clips_pesquisa().setFieldTag(field, 30);
    EXPECT_EQ(headers.count(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, shell::kColumnMinimumWidthRole).toInt(), 30);

    dm.sql_clips_pesquisa().setFilterText("tipo='CH'");
    dm.sql_clips_pesquisa().setFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);

    // A post re-opens the list (the clip rule); the model follows.
    clips().append();
    clips().field("CODIGO").setAsString("00000004");
    clips().field("TIPO").setAsString("CH");
    clips().post();
    EXPECT_EQ(model.rowCount(), 3);
    dm.sql_clips_pesquisa().setFiltered(false);
    EXPECT_EQ(model.rowCount(), 4);
    dm.conexao().disconnect();
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(BoundControls, EditsShowTheRecordAndTypingEditsIt) {
    QLineEdit codigo, arquivo;
    new data::LineEditBinder(&codigo, &dm.DsClips(), "CODIGO", data::CharCase::Upper);
    new data::LineEditBinder(&arquivo, &dm.DsClips(), "ARQUIVO", data::CharCase::Lower);
    EXPECT_EQ(codigo.text(), "00000002");
    EXPECT_EQ(codigo.maxLength(), 25);
    clips().next();
    EXPECT_EQ(codigo.text(), "00000001");

    codigo.setFocus();
    codigo.selectAll();
    QTest::keyClicks(&codigo, "ab-7");
    EXPECT_EQ(codigo.text(), "AB-7");
    EXPECT_EQ(clips().state(), Dataset::State::Edit);
    EXPECT_EQ(clips().field("CODIGO").asString(), "AB-7");

    QTest::keyClicks(&arquivo, "/Srv/A.AVI");
    EXPECT_EQ(arquivo.text(), "/srv/a.avi");
    EXPECT_EQ(clips().field("ARQUIVO").asString(), "/srv/a.avi");
    clips().cancel();
    EXPECT_EQ(codigo.text(), "00000001");
    EXPECT_TRUE(arquivo.text().isEmpty());
}

TEST_F(BoundControls, DetachedControlsCatchUpWhenEnabled) {
    QLineEdit codigo;
    new data::LineEditBinder(&codigo, &dm.DsClips(), "CODIGO");
    clips().disableControls();
    clips().append();
    clips().field("CODIGO").setAsString("REC");
    clips().post();
    clips().last();
    EXPECT_EQ(codigo.text(), "00000002") << "still the record shown before the batch";
    clips().enableControls();
    EXPECT_EQ(codigo.text(), "REC");
}

TEST_F(BoundControls, MemoEditsTheNotes) {
    QPlainTextEdit memo;
    new data::MemoBinder(&memo, &dm.DsClips(), "DETALHE");
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    EXPECT_EQ(clips().state(), Dataset::State::Browse) << "showing a record is no edit";
    memo.setFocus();
    QTest::keyClicks(&memo, "linha 1");
    EXPECT_EQ(clips().state(), Dataset::State::Edit);
    clips().post();
    EXPECT_EQ(file.scalar("select DETALHE from clips where CODIGO = '00000002'").toString(), "linha 1");
}

TEST_F(BoundControls, LookupListOffersTheTypesAndStoresTheChoice) {
    QComboBox tipo;
    new data::LookupComboBinder(&tipo, &dm.DsClips(), "TIPO", &dm.DMTipos(), "TIPO");
    ASSERT_EQ(tipo.count(), 2);
    EXPECT_EQ(tipo.itemText(0), "CH") << "the types in their dataset's order";
    EXPECT_EQ(tipo.currentText(), "CH");

    tipo.setFocus();
    QTest::keyClick(&tipo, Qt::Key_Down);
    EXPECT_EQ(clips().state(), Dataset::State::Edit);
    EXPECT_EQ(clips().field("TIPO").asString(), "VT");
    clips().post();

    // A type added elsewhere shows at once; a value not in the list shows no item.
    dm.sql_tipos().append();
    dm.sql_tipos().field("TIPO").setAsString("ZZ");
    dm.sql_tipos().post();
    EXPECT_EQ(tipo.count(), 3);
    clips().edit();
    clips().field("TIPO").setAsString("GONE");
    EXPECT_EQ(tipo.currentIndex(), -1);
    clips().cancel();
}

TEST_F(BoundControls, NavigatorShowsItsButtonsAndFollowsTheDataset) {
    data::RecordNavigator nav;
    using B = data::RecordNavigator;
    nav.setDataSource(&dm.DsClips());
    nav.setVisibleButtons({B::Prior, B::Next, B::Delete, B::Cancel});
    const QStringList hints = {"Primeiro Clip",   "Clip anterior", "Próximo Clip", "Último clip",
                               "Incluir clip",    "Deletar clip",  "Editar clip",  "Salvar clip",
                               "Cancelar edição", "Refresh"};
    nav.setHints(hints);
    nav.setConfirmDelete(false);
    nav.show();
    for (int i = 0; i < B::kButtonCount; ++i) {
        EXPECT_EQ(nav.button(B::Button(i))->toolTip(), hints[i]);
        EXPECT_EQ(nav.button(B::Button(i))->isVisible(),
                  i == B::Prior || i == B::Next || i == B::Delete || i == B::Cancel)
            << hints[i].toStdString();
    }
    struct Step {
        const char* name;
        B::Button click;
        int recNo;
        bool priorEnabled;
        bool nextEnabled;
        bool cancelEnabled;
    } steps[] = {
        {"next", B::Next, 2, true, true, false},
        {"next to the last", B::Next, 3, true, true, false},
        {"next past the end disables next", B::Next, 3, true, false, false},
        {"edit enables cancel", B::Edit, 3, true, false, true},
        {"cancel", B::Cancel, 3, true, false, false},
        {"first", B::First, 1, false, true, false},
    };
    for (const Step& s : steps) {
        if (nav.button(s.click)->isVisible()) {
            QTest::mouseClick(nav.button(s.click), Qt::LeftButton);
        } else {
            nav.click(s.click);
        }
        EXPECT_EQ(clips().recNo(), s.recNo) << s.name;
        EXPECT_EQ(nav.button(B::Prior)->isEnabled(), s.priorEnabled) << s.name;
        EXPECT_EQ(nav.button(B::Next)->isEnabled(), s.nextEnabled) << s.name;
        EXPECT_EQ(nav.button(B::Cancel)->isEnabled(), s.cancelEnabled) << s.name;
    }

    testing_support::ScriptedDialogs dialogs;
    QTest::mouseClick(nav.button(B::Delete), Qt::LeftButton);
    EXPECT_EQ(clips().recordCount(), 2) << "no confirmation of the deletion itself";
    EXPECT_TRUE(dialogs.asked().isEmpty());

    nav.setConfirmDelete(true);
    dialogs.answerButton(QMessageBox::No);
    QTest::mouseClick(nav.button(B::Delete), Qt::LeftButton);
    EXPECT_EQ(clips().recordCount(), 2);
    dialogs.answerButton(QMessageBox::Yes);
    QTest::mouseClick(nav.button(B::Delete), Qt::LeftButton);
    EXPECT_EQ(clips().recordCount(), 1);
    EXPECT_EQ(dialogs.messages().size(), 2);
}

}  // namespace
