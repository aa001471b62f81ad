/*
 * Checks searchStatement in two ways. First, it checks the SQL text: six LIKE clauses, each with a
 * backslash escape, with the operator's text passed as escaped parameters. Second, it checks which
 * clips each text finds on a real catalogue file through TDM's search list, with and without the
 * dataset's type filter.
 */
#include "catalogue/search_statement.h"

#include <gtest/gtest.h>

#include "catalogue/data_module.h"
#include "catalogue_fixture.h"

namespace {

TEST(SearchStatement, SearchesSixColumnsWithTheTextAsParameters) {
    // The quote in O'K travels only in the parameters, never in the SQL text.
    const catalogue::SqlStatement s = catalogue::searchStatement("O'K");
    EXPECT_EQ(s.text.toStdString(),
              "select * from clips where codigo like ? escape '\\' or titulo like ? escape '\\' or "
              "arquivo like ? escape '\\' or tipo like ? escape '\\' or cliente like ? escape '\\' or "
              "detalhe like ? escape '\\' order by codigo");
    ASSERT_EQ(s.params.size(), 6);
    for (const QVariant& p : s.params) EXPECT_EQ(p.toString().toStdString(), "%O'K%");
    EXPECT_EQ(catalogue::searchStatement("5%_A\\").params.value(0).toString().toStdString(),
              "%5\\%\\_A\\\\%")
        << "wildcards and the escape typed by the operator are escaped";
}

TEST(SearchStatement, FindsInAnyColumnWithinTheTypeFilter) {
    catalogue_testing::CatalogueFile file;
    file.addClip("00000001", "CH", "/srv/storage/00000001.avi");
    file.addClip("00000002", "VT", "/srv/storage/00000002.avi");
    file.addClip("00000003", "CH");
    file.exec("update clips set DETALHE = 'Entrevista d''Ávila' where CODIGO = '00000003'");
    file.exec("update clips set CLIENTE = 'PELMORA' where CODIGO = '00000002'");
    catalogue::TDM dm;
    dm.conecta(file.path(), catalogue::TDM::OpenOrder::MainWindow);
    data::Dataset& list = dm.sql_clips_pesquisa();
    struct Case {
        const char* name;
        const char* text;
        const char* filter;
        int count;
    } cases[] = {
        {"file paths in lower case", "00000001.AVI", "", 1},
        {"client", "PELM", "", 1},
        {"notes with a quote and an accent", "D'ÁVILA", "", 1},
        {"empty text: rows with any searched column", "", "", 3},
        {"within the type", "SRV", "tipo='CH'", 1},
        {"nothing", "XYZ", "", 0},
    };
    // Filtering stays on throughout; an empty filter text in a case means no type filter.
    list.setFiltered(true);
    for (const Case& c : cases) {
        list.setFilterText(c.filter);
        const catalogue::SqlStatement s = catalogue::searchStatement(c.text);
        list.replaceSql(s.text, s.params);
        // Example: SRV is in the paths of clips 00000001 (CH) and 00000002 (VT), and the tipo='CH'
        // filter leaves 1.
        EXPECT_EQ(list.recordCount(), c.count) << c.name;
    }
    list.setFilterText("tipo='CH'");
    // The whole list under tipo='CH' is clips 00000001 and 00000003, hence 2.
    list.replaceSql(catalogue::kAllClipsStatement);
    EXPECT_EQ(list.recordCount(), 2) << "\"Todos\" keeps the type filter";
}

}  // namespace
