// The catalogue browser on the "Ingest" page: type tabs, search, the clip list's painting and
// clicks, and the edit panel's buttons, on a real catalogue file and real widgets offscreen.

#include "catalogue/catalogue_browser.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "shell/settings_store.h"
#include "catalogue/catalogue_tab.h"
#include "catalogue/clip_row_delegate.h"
#include "catalogue/data_module.h"
#include "data/database_error.h"
#include "data/dataset_table_model.h"
#include "catalogue/media_inspection.h"
#include "catalogue/search_statement.h"
#include "catalogue_fixture.h"
#include "support/media_fixtures.h"
#include "support/scripted_dialogs.h"

using catalogue::CatalogueBrowser;
using data::Dataset;
using catalogue::TDM;

namespace {

// Both helpers go through shell::acessaRegistro, choosing the operation by its first argument;
// setting passes "<absent>" as its third argument.
void setSetting(const char* name, const QString& value) { shell::acessaRegistro("escrever", name, value); }
QString setting(const char* name) { return shell::acessaRegistro("ler", name, "<absent>"); }

// Makes the parent folders first so the open cannot fail on a missing directory, then writes one
// byte so the file exists. An ASSERT failure here returns only from this helper, not from the
// calling test.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Expected colours, compared both with clipRowColours results and with pixels read back from the
// painted grid.
const QColor kWhite(255, 255, 255), kBlack(0, 0, 0), kSilver(192, 192, 192), kBlue(0, 0, 255),
    kNavy(0, 0, 128), kRed(255, 0, 0), kMaroon(128, 0, 0);

// Each TEST_P below runs once per backend given to INSTANTIATE_TEST_SUITE_P at the end of the
// file. Members are destroyed in reverse order, so browser goes before the tab, dm and inspector
// it was given, and file, the catalogue itself, goes last.
class BrowserTest : public ::testing::TestWithParam<data::Backend> {
protected:
    // Rows go into the catalogue through file's own connection before dm connects, so the datasets
    // read them on opening. Only 00000002.mp4 and 00000012.mp4 are created on disk. 00000001,
    // 00000007 and missing.mp4 do not exist, and ABC-9 has no file name at all.
    void SetUp() override {
        // Skips or fails before any setting is changed when no server catalogue could be made;
        // GTEST_SKIP in SetUp also keeps the test body from running.
        SKIP_WITHOUT_CATALOGUE(file);
        // Settings are stored outside the catalogue, so each run resets them. "interrogar" at "0"
        // is what lets the navigator's delete later run without a dialog.
        setSetting("cliente_padrao", "");
        setSetting("tipo_padrao", "");
        setSetting("interrogar", "0");
        storage = file.folder() + "/Storage";
        QDir().mkpath(storage);
        // The doubled quote in 'O''K' is SQL's escape, giving the type code O'K. Its tab later
        // checks that the filter doubles the quote again.
        file.exec("insert into tipos (TIPO, DIRETORIO) values ('VT', ?), ('CH', ?), ('ST', ''), ('O''K', '')",
                  {storage + "/VT", storage + "/CH"});
        touch(storage + "/00000002.mp4");
        touch(storage + "/00000012.mp4");
        addClip("00000012", "VT", "500 X", storage + "/00000012.mp4");
        // The cues 1.5 and 4.0 feed the double-click test and the length column: 2.5 seconds
        // between them is expected as "00:00:02:15".
        addClip("00000002", "VT", "50% OFF", storage + "/00000002.mp4", 1.5, 4.0);
        addClip("00000001", "CH", "ação na praia", storage + "/00000001.mp4");
        addClip("00000007", "ST", "ESTUDIO", storage + "/00000007.mp4");
        addClip("00000003", "CH", "O'KEEFE", storage + "/missing.mp4");
        // A null ARQUIVO, not an empty text, and the title A_B used to show that an underscore in
        // a search is matched literally.
        addClip("ABC-9", "O'K", "A_B", QString());
        dm.conecta(file.path(), TDM::OpenOrder::MainWindow);
        // The browser is built only after dm is connected and holds pointers to the tab, dm and
        // inspector, all fixture members.
        browser = std::make_unique<CatalogueBrowser>(&tab, &dm, &inspector);
        browser->setStorageFolder(storage);
        browser->montaFiltro();
        // 1600 wide is the screen width whose design column widths must stay untouched. Showing
        // and waiting for exposure is needed before grab() and visualRect give real pixels and
        // positions.
        tab.resize(1600, 240);
        tab.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    }

    // A null arquivo becomes a null QVariant so the column holds NULL rather than "". Cues default
    // to 0.
    void addClip(const QString& codigo, const QString& tipo, const QString& titulo, const QString& arquivo,
                 double cueIn = 0.0, double cueOut = 0.0) {
        file.exec(
            "insert into clips (CODIGO, TIPO, TITULO, ARQUIVO, CUE_IN, CUE_OUT) values (?, ?, ?, ?, ?, ?)",
            {codigo, tipo, titulo, arquivo.isNull() ? QVariant() : QVariant(arquivo), cueIn, cueOut});
    }

    // list() is the search dataset behind the grid; clips() is the dataset the edit panel edits.
    // They move independently, as the navigator test shows.
    Dataset& list() { return dm.sql_clips_pesquisa(); }
    Dataset& clips() { return dm.Sql_Clips(); }
    QTableView* grid() { return tab.DBGrid1(); }

    // The codes the list shows, in order.
    QStringList listCodes() {
        // Codes are read from the dataset, not from the grid, so the order is the query's order.
        QStringList codes;
        const int f = list().fieldIndex("CODIGO");
        for (int row = 0; row < list().recordCount(); ++row) codes << list().textAt(row, f);
        return codes;
    }
    // 0-based, or -1 when the code is not listed. recNo and highlightedRow are 1-based, hence the
    // "+ 1" in the comparisons.
    int rowOf(const QString& codigo) { return static_cast<int>(listCodes().indexOf(codigo)); }

    QPoint cellCentre(int row, int column = 0) {
        // visualRect is in viewport coordinates, which is why the mouse helpers send their events
        // to the viewport and not to the view.
        return grid()->visualRect(grid()->model()->index(row, column)).center();
    }
    void clickRow(int row) { QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(row)); }
    // A real double click delivers a click first. The missing-file case relies on that first click
    // still making the clip current.
    void doubleClickRow(int row) {
        clickRow(row);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, cellCentre(row));
    }
    // Colours of a painted row, read from the grid's picture: the background beside the short
    // "Tipo" text, and the darkest or lightest text pixel of the code cell.
    QColor paintedBackground(int row) {
        // Column 1 is sampled two pixels inside its right edge, past its short text, so the pixel
        // shows the row's background.
        const QImage picture = grid()->viewport()->grab().toImage();
        const QRect cell = grid()->visualRect(grid()->model()->index(row, 1));
        return picture.pixelColor(cell.right() - 2, cell.center().y());
    }
    void clickTab(int index) {
        QTabBar* tabs = tab.TabTipos();
        // Clicking the tab's centre, rather than setting the index, runs the same path as a user's
        // click.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    }

    catalogue_testing::CatalogueFile file{GetParam()};
    QString storage;
    TDM dm;
    catalogue::CatalogueTab tab;
    catalogue::MediaInspector inspector;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<CatalogueBrowser> browser;
};

TEST_P(BrowserTest, TypeTabsComeFromTheTypesAndFilterTheList) {
    QTabBar* tabs = tab.TabTipos();
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) captions << tabs->tabText(i);
    EXPECT_EQ(captions, QStringList({"TODOS", "CH", "O'K", "ST", "VT"})) << "TODOS, then the types by code";
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(list().recordCount(), 6) << "at start every clip shows";

    struct Case {
        const char* name;
        int tab;
        QStringList codes;
    } cases[] = {
        {"a type", 1, {"00000001", "00000003"}},
        {"a type with a quote in its code", 2, {"ABC-9"}},
        {"studio", 3, {"00000007"}},
        {"another type", 4, {"00000002", "00000012"}},
        {"TODOS: no type filter", 0, {"00000001", "00000002", "00000003", "00000007", "00000012", "ABC-9"}},
    };
    // A "PRAIA" search before each tab click shows that choosing a tab puts back
    // kAllClipsStatement and drops the text.
    for (const Case& c : cases) {
        // A text search first: choosing a tab drops it.
        tab.Edpesquisa()->setText("PRAIA");
        tab.searchButton()->click();
        clickTab(c.tab);
        EXPECT_EQ(tabs->currentIndex(), c.tab) << c.name;
        EXPECT_EQ(list().sqlText(), QString(catalogue::kAllClipsStatement)) << c.name;
        EXPECT_EQ(listCodes(), c.codes) << c.name;
    }
    EXPECT_EQ(list().filterText(), "");
    clickTab(2);
    EXPECT_EQ(list().filterText(), "tipo='O''K'");
}

TEST_P(BrowserTest, SearchMatchesTheTextLiterallyWithinTheType) {
    struct Case {
        const char* name;
        const char* text;
        QStringList codes;
    } cases[] = {
        {"accented text in another case", "AÇÃO", {"00000001"}},
        {"a quote", "O'KEEFE", {"00000003"}},
        {"a percent sign is no wildcard", "50%", {"00000002"}},
        {"an underscore is no wildcard", "A_B", {"ABC-9"}},
        {"type codes and paths are searched too", "00000012.MP4", {"00000012"}},
        {"empty: every clip", "", {"00000001", "00000002", "00000003", "00000007", "00000012", "ABC-9"}},
    };
    for (const Case& c : cases) {
        tab.Edpesquisa()->setText(QString::fromUtf8(c.text));
        tab.searchButton()->click();
        EXPECT_EQ(listCodes(), c.codes) << c.name;
    }
    // Six clips remain after every search, showing the search statement only reads.
    EXPECT_EQ(clips().recordCount(), 6) << "the search statement wrote nothing";

    // Within a type, and "Todos" keeps the type.
    clickTab(4);  // VT
    tab.Edpesquisa()->setText("500");
    tab.searchButton()->click();
    EXPECT_EQ(listCodes(), QStringList({"00000012"}));
    // Clears the text but keeps the VT filter, so both VT clips return.
    tab.showAllButton()->click();
    EXPECT_EQ(listCodes(), QStringList({"00000002", "00000012"})) << "all clips of the chosen type";
    EXPECT_EQ(list().sqlText(), QString(catalogue::kAllClipsStatement));
}

TEST_P(BrowserTest, QuickSearchHighlightsTheFoundRowAndAClickOnTheBoxClearsIt) {
    struct Case {
        const char* name;
        const char* typed;
        const char* found;  // nullptr: nothing found
    } cases[] = {
        {"a number as an eight-digit code", "7", "00000007"},
        {"two digits", "12", "00000012"},
        {"a code as typed", "ABC", "ABC-9"},
        {"nothing", "99", nullptr},
    };
    for (const Case& c : cases) {
        // Clearing first makes keyClicks type into an empty box, so earlier cases do not prefix
        // the text.
        tab.Edpesquisa()->clear();
        QTest::keyClicks(tab.Edpesquisa(), c.typed);
        if (c.found) {
            EXPECT_EQ(browser->highlightedRow(), rowOf(c.found) + 1) << c.name;
            EXPECT_EQ(list().recNo(), rowOf(c.found) + 1) << c.name << ": the found row is current";
        } else {
            EXPECT_EQ(browser->highlightedRow(), 0) << c.name;
        }
    }

    tab.Edpesquisa()->clear();
    QTest::keyClicks(tab.Edpesquisa(), "7");
    const int found = rowOf("00000007");
    // 00000007 is type ST, so its missing file does not turn it red. Found and current, it paints
    // navy.
    EXPECT_EQ(paintedBackground(found), kNavy) << "found and current: white on navy";
    const int other = rowOf("00000002");
    clickRow(other);
    // Once another row is current the found row falls back to the highlight colour, blue, and the
    // clicked row takes navy.
    EXPECT_EQ(paintedBackground(found), kBlue) << "still highlighted once another row is current";
    EXPECT_EQ(paintedBackground(other), kNavy);

    // The highlight is a position: it stays through a re-query.
    tab.showAllButton()->click();
    // Re-querying keeps the same row number highlighted rather than searching for the code again.
    EXPECT_EQ(browser->highlightedRow(), found + 1);

    // A click into the search box empties it and resets the highlight to 0.
    QTest::mouseClick(tab.Edpesquisa(), Qt::LeftButton);
    EXPECT_EQ(tab.Edpesquisa()->text(), "");
    EXPECT_EQ(browser->highlightedRow(), 0);
}

// Facts in order: the 1-based row number, the highlighted row, whether the row is current, whether
// its file is missing, the code and the type. Parity gives white or silver, the highlight gives
// blue, current turns that navy, and a missing file gives red on maroon unless the type is ST or
// the code is empty.
TEST(ClipRowColours, EachRuleOverridesTheOnesBefore) {
    struct Case {
        const char* name;
        catalogue::ClipRowFacts facts;
        QColor font;
        QColor background;
    } cases[] = {
        {"odd row", {1, 0, false, false, "1", "CH"}, kBlack, kWhite},
        {"even row", {2, 0, false, false, "2", "CH"}, kBlack, kSilver},
        {"highlighted row", {2, 2, false, false, "2", "CH"}, kWhite, kBlue},
        {"current row over the highlight", {2, 2, true, false, "2", "CH"}, kWhite, kNavy},
        {"missing file over everything", {3, 3, true, true, "3", "CH"}, kRed, kMaroon},
        {"missing file, odd row", {5, 0, false, true, "5", "VT"}, kRed, kMaroon},
        {"type ST is never missing", {3, 0, false, true, "3", "ST"}, kBlack, kWhite},
        {"an empty code is never missing", {4, 0, false, true, "", "CH"}, kBlack, kSilver},
    };
    for (const Case& c : cases) {
        const catalogue::ClipRowColours colours = catalogue::clipRowColours(c.facts);
        EXPECT_EQ(colours.font, c.font) << c.name;
        EXPECT_EQ(colours.background, c.background) << c.name;
    }
}

TEST_P(BrowserTest, TheGridPaintsRowsByTheRules) {
    // By code: 00000001 (missing), 00000002 (file), 00000003 (missing), 00000007 (ST, missing),
    // 00000012 (file), ABC-9 (no file); the first row is current, but a missing file wins.
    struct Case {
        const char* codigo;
        QColor background;
    } cases[] = {
        {"00000001", kMaroon}, {"00000002", kSilver}, {"00000003", kMaroon},
        {"00000007", kSilver}, {"00000012", kWhite},  {"ABC-9", kMaroon},
    };
    for (const Case& c : cases) EXPECT_EQ(paintedBackground(rowOf(c.codigo)), c.background) << c.codigo;
    clickRow(rowOf("00000012"));
    EXPECT_EQ(paintedBackground(rowOf("00000012")), kNavy) << "the current row";
    // A missing file stays maroon even after the current row moves away from it.
    EXPECT_EQ(paintedBackground(rowOf("00000001")), kMaroon);
    // Column 5 holds the length, worked from CUE_OUT 4.0 minus CUE_IN 1.5.
    EXPECT_EQ(grid()->model()->data(grid()->model()->index(rowOf("00000002"), 5)).toString(), "00:00:02:15")
        << "the length between the cues";
}

TEST_P(BrowserTest, DeletingClipsWithoutMediaKeepsOnlyClipsWhoseFileExists) {
    // "00000002.mp4" exists only relative to the storage folder, yet the clip is deleted, so names
    // are checked as given. The refresh lets the dataset see the new row first.
    addClip("00000020", "CH", "RELATIVO", "00000002.mp4");
    clips().refresh();
    tab.BtDeletarAusentes()->click();
    EXPECT_EQ(listCodes(), QStringList({"00000002", "00000012"}))
        << "missing files, an empty name, type ST and a relative name all go";
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 2);
    // Only catalogue rows go; the media files themselves stay on disk.
    EXPECT_TRUE(QFile::exists(storage + "/00000002.mp4"));
    EXPECT_TRUE(QFile::exists(storage + "/00000012.mp4"));
    EXPECT_TRUE(dialogs.asked().isEmpty()) << "no confirmation before the run";
}

TEST_P(BrowserTest, InterrogarIsStored) {
    QCheckBox* box = tab.ChKInterrogar();
    // Each click writes the setting at once, with no save step.
    box->click();
    EXPECT_EQ(setting("interrogar"), "1");
    box->click();
    EXPECT_EQ(setting("interrogar"), "0");
}

TEST_P(BrowserTest, ArquivoRecordsTheChosenFileAndWhatInspectingItGives) {
    const QString media = storage + "/VT/novo.mp4";
    QDir().mkpath(storage + "/VT");
    // A 1280x720 clip is expected to be classed "HD" in FORMATO.
    ASSERT_TRUE(
        testing_support::makeTestClip(media, "1280x720", {"-c:v", "libx264", "-preset", "ultrafast"}));
    // Clicking a VT clip makes the chooser start in storage/VT, the folder its type row names.
    clickRow(rowOf("00000002"));  // a VT clip: the chooser starts in the type's folder
    // The answer is queued before the click that opens the dialog.
    dialogs.answerPath(media);
    tab.btarquivo()->click();
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked().front().kind, "open");
    EXPECT_EQ(dialogs.asked().front().dir, storage + "/VT");
    EXPECT_EQ(clips().state(), Dataset::State::Edit) << "the record stays in edit until Salvar";
    EXPECT_TRUE(tab.btsalvar()->isEnabled());
    EXPECT_EQ(tab.DBEditArquivo()->text(), media);

    // A separate inspector computes the expected INFO text without touching the browser's own.
    catalogue::MediaInspector reference;
    const QString summary = reference.verificaIngest(media);
    ASSERT_TRUE(summary.startsWith("Formato: ")) << summary.toStdString();
    tab.btsalvar()->click();
    EXPECT_FALSE(tab.btsalvar()->isEnabled());
    EXPECT_EQ(clips().state(), Dataset::State::Browse);
    // The ID of the edited clip lets each check read back its own row.
    const QVariantList id{clips().field("ID").value()};
    EXPECT_EQ(file.scalar("select ARQUIVO from clips where ID = ?", id).toString(), media);
    EXPECT_EQ(file.scalar("select INFO from clips where ID = ?", id).toString(), summary);
    EXPECT_EQ(file.scalar("select FORMATO from clips where ID = ?", id).toString(), "HD");

    // Cancelled on a clip whose type names no folder: the storage folder; the record is still
    // put into edit and its file inspected again.
    clickRow(rowOf("00000007"));
    dialogs.clear();
    tab.btarquivo()->click();
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked().front().dir, "") << "type ST has an empty folder";
    EXPECT_EQ(clips().state(), Dataset::State::Edit);
    EXPECT_EQ(clips().field("ARQUIVO").asString(), storage + "/00000007.mp4");
    EXPECT_EQ(clips().field("INFO").asString(), "") << "a missing file gives no summary";
    EXPECT_EQ(clips().field("FORMATO").asString(), "HD") << "the class of the last file inspected";
    // Leaves edit before the next clip is added, so the refresh reads a browsing dataset.
    tab.navigatorCancel()->click();

    // Type "XX" has no row in tipos, so no folder can be looked up and the chooser falls back to
    // the storage folder.
    addClip("00000030", "XX", "SEM TIPO", QString());
    clips().refresh();
    clips().locate("CODIGO", "00000030");
    dialogs.clear();
    tab.btarquivo()->click();
    ASSERT_EQ(dialogs.asked().size(), 1);
    EXPECT_EQ(dialogs.asked().front().dir, storage) << "no type row: the storage folder";
}

TEST_P(BrowserTest, ACellClickMakesTheClipCurrent) {
    QSignalSpy status(browser.get(), &CatalogueBrowser::statusTextRequested);
    // INFO is set before the refresh so the clicked clip's status text carries it.
    file.exec("update clips set INFO = 'Formato: mov' where CODIGO = '00000012'");
    clips().refresh();
    const int row = rowOf("00000012");
    clickRow(row);
    EXPECT_EQ(list().recNo(), row + 1);
    EXPECT_EQ(clips().field("CODIGO").asString(), "00000012") << "the edit panel shows the clicked clip";
    EXPECT_EQ(tab.DBEdit1()->text(), "00000012");
    EXPECT_EQ(tab.DBLookupTIPO()->currentText(), "VT");
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.at(0).at(0).toString(), "Formato: mov");
    EXPECT_EQ(browser->arquivoAtual(), storage + "/00000012.mp4");
    EXPECT_EQ(browser->cueIn(), 0.0);
    EXPECT_EQ(browser->cueOut(), 0.0);

    // Moving with the navigator changes the edit panel's clip, not the list's row.
    tab.navigatorNext()->click();
    EXPECT_NE(clips().field("CODIGO").asString(), "00000012");
    EXPECT_EQ(list().recNo(), row + 1);

    // A click while the clip is being edited posts the edit, which re-opens the list; the
    // clicked clip still becomes the clip of the panel, the player and the list.
    QTest::keyClicks(tab.DBEdit6(), " X");
    ASSERT_EQ(clips().state(), Dataset::State::Edit);
    const int target = rowOf("00000007");
    status.clear();
    clickRow(target);
    EXPECT_EQ(clips().state(), Dataset::State::Browse);
    EXPECT_EQ(clips().field("CODIGO").asString(), "00000007");
    EXPECT_EQ(list().recNo(), target + 1);
    EXPECT_EQ(paintedBackground(target), kNavy);
    EXPECT_EQ(browser->arquivoAtual(), storage + "/00000007.mp4");
    ASSERT_EQ(status.count(), 1);
    // 00000007 was given no INFO, so its status text is "".
    EXPECT_EQ(status.at(0).at(0).toString(), "");
}

TEST_P(BrowserTest, ADoubleClickTakesTheCuesAndAsksToPlay) {
    QSignalSpy play(browser.get(), &CatalogueBrowser::playRequested);
    // Its file is missing, so no play is requested, but the first click of the double click still
    // makes it current.
    doubleClickRow(rowOf("00000003"));  // its file is missing
    EXPECT_EQ(play.count(), 0);
    EXPECT_EQ(browser->arquivoAtual(), storage + "/missing.mp4") << "the click before it still counts";

    doubleClickRow(rowOf("00000002"));
    ASSERT_EQ(play.count(), 1);
    // playRequested carries the path and both cues as its three arguments.
    EXPECT_EQ(play.at(0).at(0).toString(), storage + "/00000002.mp4");
    EXPECT_EQ(play.at(0).at(1).toDouble(), 1.5);
    EXPECT_EQ(play.at(0).at(2).toDouble(), 4.0);
    EXPECT_EQ(browser->cueIn(), 1.5);
    EXPECT_EQ(browser->cueOut(), 4.0);
}

TEST_P(BrowserTest, ColumnsFitTheGridWhenTheScreenIsNot1600Wide) {
    QHeaderView* header = grid()->horizontalHeader();
    const auto widths = [&] {
        QList<int> w;
        for (int i = 0; i < header->count(); ++i) w << header->sectionSize(i);
        return w;
    };
    // The design widths sum to 596; the share below is measured against that total.
    const QList<int> design{65, 32, 200, 44, 194, 61};
    ASSERT_EQ(widths(), design);
    browser->fitColumnsToScreen(1600);
    EXPECT_EQ(widths(), design) << "a 1600 pixel screen keeps the design widths";
    // Fields keep tag 0 at 1600 and carry 30 once fitted to 1920.
    for (const data::FieldDef& def : list().fields()) EXPECT_EQ(def.tag, 0) << def.name.toStdString();

    browser->fitColumnsToScreen(1920);
    for (const data::FieldDef& def : list().fields()) EXPECT_EQ(def.tag, 30) << def.name.toStdString();
    const int lines = 6;  // one grid line per column
    const int indicator = 11;
    int used = lines + indicator;
    for (int w : widths()) used += w;
    const int free = grid()->viewport()->width() - used;
    EXPECT_GE(free, 0);
    EXPECT_LT(free, 6) << "the columns share the grid's width";
    // The spare width is split evenly: a 1000 pixel viewport gives (1000 - 596 - 6 - 11) / 6 = 64
    // added to each column, leaving 3 pixels, which is why free is under 6.
    const int share = (grid()->viewport()->width() - 596 - lines - indicator) / 6;
    for (int i = 0; i < 6; ++i) EXPECT_EQ(widths().at(i), design.at(i) + share) << i;

    // On a narrow grid the columns shrink, none below 30.
    for (int i = 0; i < 6; ++i) header->resizeSection(i, design.at(i));
    grid()->resize(300, grid()->height());
    browser->fitColumnsToScreen(1024);
    for (int w : widths()) EXPECT_GE(w, 30);
    // Tipo is designed 32 wide and ends at the 30 floor.
    EXPECT_EQ(widths().at(1), 30) << "Tipo cannot shrink below its minimum";
}

TEST_P(BrowserTest, TheEditPanelEditsTheCurrentClipAndSalvarPostsIt) {
    EXPECT_FALSE(tab.btsalvar()->isEnabled());
    EXPECT_FALSE(tab.navigatorCancel()->isEnabled());
    clickRow(rowOf("00000012"));
    // The stored title comes back upper-case as "500 X NOVO", so the title editor changes case on
    // input.
    QTest::keyClicks(tab.DBEdit6(), " novo");
    EXPECT_EQ(clips().state(), Dataset::State::Edit);
    EXPECT_TRUE(tab.btsalvar()->isEnabled());
    EXPECT_TRUE(tab.navigatorCancel()->isEnabled());
    tab.btsalvar()->click();
    EXPECT_EQ(file.scalar("select TITULO from clips where CODIGO = '00000012'").toString(), "500 X NOVO");
    EXPECT_FALSE(tab.btsalvar()->isEnabled());

    // A refused post leaves the clip in edit, and Salvar stays available.
    clips().edit();
    clips().field("TITULO").setAsString(QString(51, 'X'));
    // The 51-character title makes save throw DatabaseError to its caller while clips() stays in
    // edit, so Salvar stays enabled and Cancel can still end the edit.
    EXPECT_THROW(browser->save(), data::DatabaseError);
    EXPECT_EQ(clips().state(), Dataset::State::Edit);
    EXPECT_TRUE(tab.btsalvar()->isEnabled());
    tab.navigatorCancel()->click();
    EXPECT_FALSE(tab.btsalvar()->isEnabled());

    // The navigator's delete asks nothing (with "interrogar" off).
    const int before = clips().recordCount();
    // With "interrogar" at "0" from SetUp, one record goes with no dialog asked.
    tab.navigatorDelete()->click();
    EXPECT_EQ(clips().recordCount(), before - 1);
    EXPECT_TRUE(dialogs.asked().isEmpty());
}

TEST_P(BrowserTest, TheLookupListsOfferTypesAndClientsAndEveryControlKeepsItsName) {
    // Four type rows were inserted in SetUp and the clientes table is empty.
    EXPECT_EQ(tab.DBLookupTIPO()->count(), 4);
    EXPECT_EQ(tab.DBLookupCliente()->count(), 0);
    QSignalSpy client(browser.get(), &CatalogueBrowser::clientRegisterRequested);
    tab.btcliente()->click();
    EXPECT_EQ(client.count(), 1);

    QList<QWidget*> controls;
    for (QWidget* w : tab.findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QTableView*>(w) || qobject_cast<QTabBar*>(w))
            controls << w;
    }
    // At least 18 matching widgets; each visible one that can take focus or is enabled must carry
    // an accessible name.
    ASSERT_GE(controls.size(), 18);
    for (QWidget* w : controls) {
        // Hidden parts and inert decorations (the grid's disabled corner button) are no controls.
        if (!w->isVisibleTo(&tab) || (w->focusPolicy() == Qt::NoFocus && !w->isEnabled())) continue;
        EXPECT_FALSE(w->accessibleName().isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString() << " in "
            << w->parentWidget()->metaObject()->className();
    }
}

// backendName turns each parameter into a "Sqlite" or "Postgres" suffix on the test names.
INSTANTIATE_TEST_SUITE_P(Backends, BrowserTest, catalogue_testing::kBackends, catalogue_testing::backendName);

}  // namespace
