// Grids, edits, memos, lookup lists and the navigator bound to data sources over a table of the
// test's own.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "data/connection.h"
#include "data/data_source.h"
#include "data/dataset_table_model.h"
#include "data/line_edit_binder.h"
#include "data/lookup_combo_binder.h"
#include "data/memo_binder.h"
#include "data/record_navigator.h"
#include "shell/funcoes.h"
#include "support/scripted_dialogs.h"
#include "table_fixture.h"

using data::Dataset;

namespace {

// Three items and two kinds; the items by key, a list of them by code with a calculated length,
// and the kinds for a lookup, each behind its data source.
class BoundControls : public ::testing::Test {
protected:
    // The items are added out of code order, so the items dataset (by id) starts on 00000002 while
    // the list (by code) starts on 00000001. The edit, memo and lookup tests below rely on that
    // first record.
    void SetUp() override {
        file.exec("insert into kinds (KIND) values ('VT'), ('CH')");
        file.addItem("00000002", "CH");
        file.addItem("00000001", "VT");
        file.addItem("00000003", "CH");
        file.connect(connection);

        items.setSql({"select * from items", "order by id"});
        items.setFields(data_testing::itemFields());
        QList<data::FieldDef> listFields = data_testing::itemFields();
        // LENGTH is added only to the list's fields, so only the list and its grid carry the
        // calculated column; the items dataset writes the plain item fields.
        listFields << data::FieldDef{"LENGTH", data::FieldType::Text, 20, true, 0};
        list.setSql({"select * from items", "order by code"});
        list.setFields(listFields);
        // Length between the marks as a time code; an empty mark counts as 0.
        list.setOnCalcFields([](Dataset& d) {
            d.field("LENGTH").setAsString(
                shell::formataTempo(d.field("OUT_POINT").asFloat() - d.field("IN_POINT").asFloat()));
        });
        kinds.setSql({"select * from kinds", "order by kind"});
        kinds.setFields(data_testing::kindFields());
        // A post shows in the list, which starts again from its first row.
        items.setAfterPost([this](Dataset&) {
            // Close and open rather than refresh, so the list goes back to its first row; its
            // filter survives the re-open, which the grid test counts on after its post.
            list.close();
            list.open();
        });
        items.open();
        kinds.open();
        list.open();
    }

    data_testing::TableFile file;
    data::Connection connection;
    // The datasets take the connection's address and the data sources take the datasets', so this
    // declaration order builds each after what it points to and destroys it first.
    Dataset items{&connection};
    Dataset list{&connection};
    Dataset kinds{&connection};
    data::DataSource itemsSource{&items};
    data::DataSource listSource{&list};
    data::DataSource kindsSource{&kinds};
};

TEST_F(BoundControls, GridModelFollowsTheListAndCarriesMinimumWidths) {
    data::DatasetTableModel model(&listSource);
    model.setColumns({{"CODE", "Código", 65}, {"KIND", "Kind", 32}, {"LENGTH", "Length", 61}});
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Código");
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "00000001") << "the list is by code";
    // Row 2 is 00000003, added with no marks, so LENGTH is the time code of 0 - 0.
    EXPECT_EQ(model.data(model.index(2, 2)).toString(), "00:00:00:00");

    QSignalSpy headers(&model, &QAbstractItemModel::headerDataChanged);
    // Each field's tag change raises one headerDataChanged, three in all. Afterwards the
    // minimum-width role gives 30 for every column, not the widths passed to setColumns.
    for (const char* field : {"CODE", "KIND", "LENGTH"}) list.setFieldTag(field, 30);
    EXPECT_EQ(headers.count(), 3);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, shell::kColumnMinimumWidthRole).toInt(), 30);

    // Only 00000002 and 00000003 are of kind CH, so two rows remain.
    list.setFilterText("kind='CH'");
    list.setFiltered(true);
    EXPECT_EQ(model.rowCount(), 2);

    // A post re-opens the list (the fixture's after-post rule); the model follows.
    items.append();
    items.field("CODE").setAsString("00000004");
    items.field("KIND").setAsString("CH");
    items.post();
    // The new CH item passes the filter, which was kept through the re-open: 2 + 1 = 3 rows, and 4
    // once the filter is off.
    EXPECT_EQ(model.rowCount(), 3);
    list.setFiltered(false);
    EXPECT_EQ(model.rowCount(), 4);
    connection.disconnect();
    // Once the connection drops, the model shows no rows.
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(BoundControls, EditsShowTheRecordAndTypingEditsIt) {
    QLineEdit code, path;
    new data::LineEditBinder(&code, &itemsSource, "CODE", data::CharCase::Upper);
    new data::LineEditBinder(&path, &itemsSource, "PATH", data::CharCase::Lower);
    EXPECT_EQ(code.text(), "00000002");
    // The edit's maximum length follows the CODE field's size of 25.
    EXPECT_EQ(code.maxLength(), 25);
    // Going by id, the second item is 00000001.
    items.next();
    EXPECT_EQ(code.text(), "00000001");

    code.setFocus();
    code.selectAll();
    QTest::keyClicks(&code, "ab-7");
    // Typing puts the dataset in Edit and writes each keystroke to the field in upper case, so
    // "ab-7" is stored as "AB-7".
    EXPECT_EQ(code.text(), "AB-7");
    EXPECT_EQ(items.state(), Dataset::State::Edit);
    EXPECT_EQ(items.field("CODE").asString(), "AB-7");

    // The lower-case binder folds both the widget text and the stored value.
    QTest::keyClicks(&path, "/Srv/A.AVI");
    EXPECT_EQ(path.text(), "/srv/a.avi");
    EXPECT_EQ(items.field("PATH").asString(), "/srv/a.avi");
    items.cancel();
    EXPECT_EQ(code.text(), "00000001");
    // Cancel puts the stored record back into both edits; PATH was null, so its edit empties.
    EXPECT_TRUE(path.text().isEmpty());
}

TEST_F(BoundControls, DetachedControlsCatchUpWhenEnabled) {
    QLineEdit code;
    new data::LineEditBinder(&code, &itemsSource, "CODE");
    items.disableControls();
    items.append();
    items.field("CODE").setAsString("REC");
    items.post();
    items.last();
    // While controls are disabled, neither the post nor the move to the last record reaches the
    // edit.
    EXPECT_EQ(code.text(), "00000002") << "still the record shown before the batch";
    items.enableControls();
    // REC took the next id, so last() moved onto it, and enabling shows that record.
    EXPECT_EQ(code.text(), "REC");
}

TEST_F(BoundControls, MemoEditsTheNotes) {
    QPlainTextEdit memo;
    new data::MemoBinder(&memo, &itemsSource, "NOTES");
    EXPECT_TRUE(memo.toPlainText().isEmpty());
    // Filling the memo from the record doesn't start an edit; only typing does.
    EXPECT_EQ(items.state(), Dataset::State::Browse) << "showing a record is no edit";
    memo.setFocus();
    QTest::keyClicks(&memo, "linha 1");
    EXPECT_EQ(items.state(), Dataset::State::Edit);
    items.post();
    // The memo wrote to the first item by id, 00000002.
    EXPECT_EQ(file.scalar("select NOTES from items where CODE = '00000002'").toString(), "linha 1");
}

TEST_F(BoundControls, LookupListOffersTheKindsAndStoresTheChoice) {
    QComboBox kind;
    new data::LookupComboBinder(&kind, &itemsSource, "KIND", &kindsSource, "KIND");
    ASSERT_EQ(kind.count(), 2);
    EXPECT_EQ(kind.itemText(0), "CH") << "the kinds in their dataset's order";
    // The current item, 00000002, is of kind CH.
    EXPECT_EQ(kind.currentText(), "CH");

    kind.setFocus();
    // Moving the selection writes the chosen kind into items and starts an edit.
    QTest::keyClick(&kind, Qt::Key_Down);
    EXPECT_EQ(items.state(), Dataset::State::Edit);
    EXPECT_EQ(items.field("KIND").asString(), "VT");
    items.post();

    // A kind added elsewhere shows at once; a value not in the list shows no item.
    kinds.append();
    kinds.field("KIND").setAsString("ZZ");
    kinds.post();
    // The combo follows the kinds dataset with no rebinding.
    EXPECT_EQ(kind.count(), 3);
    items.edit();
    items.field("KIND").setAsString("GONE");
    EXPECT_EQ(kind.currentIndex(), -1);
    items.cancel();
}

TEST_F(BoundControls, NavigatorShowsItsButtonsAndFollowsTheDataset) {
    data::RecordNavigator nav;
    using B = data::RecordNavigator;
    nav.setDataSource(&itemsSource);
    nav.setVisibleButtons({B::Prior, B::Next, B::Delete, B::Cancel});
    const QStringList hints = {
        "Primeiro registro", "Registro anterior", "Próximo registro", "Último registro", "Incluir registro",
        "Deletar registro",  "Editar registro",   "Salvar registro",  "Cancelar edição", "Refresh"};
    nav.setHints(hints);
    nav.setConfirmDelete(false);
    nav.show();
    // The hints are given in Button order, so hints[i] is Button(i)'s tooltip; the list has ten
    // entries, so kButtonCount must not exceed ten.
    for (int i = 0; i < B::kButtonCount; ++i) {
        EXPECT_EQ(nav.button(B::Button(i))->toolTip(), hints[i]);
        EXPECT_EQ(nav.button(B::Button(i))->isVisible(),
                  i == B::Prior || i == B::Next || i == B::Delete || i == B::Cancel)
            << hints[i].toStdString();
    }
    // Next stays enabled on reaching record 3 and turns off only after a further next sets eof.
    // Prior likewise turns off only when First leaves the dataset at bof.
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
        // Edit and First are hidden, so nav.click drives them instead of a mouse click.
        if (nav.button(s.click)->isVisible()) {
            QTest::mouseClick(nav.button(s.click), Qt::LeftButton);
        } else {
            nav.click(s.click);
        }
        EXPECT_EQ(items.recNo(), s.recNo) << s.name;
        EXPECT_EQ(nav.button(B::Prior)->isEnabled(), s.priorEnabled) << s.name;
        EXPECT_EQ(nav.button(B::Next)->isEnabled(), s.nextEnabled) << s.name;
        EXPECT_EQ(nav.button(B::Cancel)->isEnabled(), s.cancelEnabled) << s.name;
    }

    testing_support::ScriptedDialogs dialogs;
    // Deleting record 3 of three leaves two, with no dialog.
    QTest::mouseClick(nav.button(B::Delete), Qt::LeftButton);
    EXPECT_EQ(items.recordCount(), 2) << "no confirmation of the deletion itself";
    EXPECT_TRUE(dialogs.asked().isEmpty());

    nav.setConfirmDelete(true);
    dialogs.answerButton(QMessageBox::No);
    QTest::mouseClick(nav.button(B::Delete), Qt::LeftButton);
    EXPECT_EQ(items.recordCount(), 2);
    dialogs.answerButton(QMessageBox::Yes);
    QTest::mouseClick(nav.button(B::Delete), Qt::LeftButton);
    EXPECT_EQ(items.recordCount(), 1);
    // Each confirmed click asked once, and only the Yes answer deleted.
    EXPECT_EQ(dialogs.messages().size(), 2);
}

}  // namespace
