#include "data/dataset.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QSignalSpy>
#include <functional>

#include "data/connection.h"
#include "data/database_error.h"
#include "catalogue/schema.h"
#include "catalogue_fixture.h"

using data::DatabaseError;
using data::Dataset;

namespace {

class DatasetTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection.addParam("Database=" + file.path());
        connection.addParam("DriverID=MSAcc");
        connection.connect();
        clips.setSql({"select * from clips", "order by id"});
        clips.setFields(catalogue::catalogueTable("clips").fields);
    }

    // Codes A..E with types CH, CM, CH, VT, CH (IDs 1..5).
    void addFive() {
        const char* types[] = {"CH", "CM", "CH", "VT", "CH"};
        for (int i = 0; i < 5; ++i) file.addClip(QString(QChar('A' + i)), types[i]);
    }

    QString code() { return clips.field("CODIGO").asString(); }

    catalogue_testing::CatalogueFile file;
    data::Connection connection;
    Dataset clips{&connection};
};

TEST_F(DatasetTest, NavigationMovesAndReportsEnds) {
    addFive();
    clips.open();
    struct Step {
        const char* name;
        std::function<void(Dataset&)> move;
        int recNo;
        bool bof;
        bool eof;
    } steps[] = {
        {"open is on the first record", [](Dataset&) {}, 1, true, false},
        {"next", [](Dataset& d) { d.next(); }, 2, false, false},
        {"prior", [](Dataset& d) { d.prior(); }, 1, false, false},
        {"prior at the first sets bof", [](Dataset& d) { d.prior(); }, 1, true, false},
        {"last sets eof", [](Dataset& d) { d.last(); }, 5, false, true},
        {"next at the last stays", [](Dataset& d) { d.next(); }, 5, false, true},
        {"record number 3", [](Dataset& d) { d.setRecNo(3); }, 3, false, false},
        {"record number beyond the end", [](Dataset& d) { d.setRecNo(99); }, 5, false, false},
        {"first sets bof", [](Dataset& d) { d.first(); }, 1, true, false},
    };
    for (const Step& step : steps) {
        step.move(clips);
        EXPECT_EQ(clips.recNo(), step.recNo) << step.name;
        EXPECT_EQ(clips.bof(), step.bof) << step.name;
        EXPECT_EQ(clips.eof(), step.eof) << step.name;
    }
    QStringList walked;
    for (clips.first(); !clips.eof(); clips.next()) walked << code();
    EXPECT_EQ(walked, QStringList({"A", "B", "C", "D", "E"}));
}

TEST_F(DatasetTest, EmptyResultIsAtBothEnds) {
    clips.open();
    EXPECT_TRUE(clips.isEmpty());
    EXPECT_TRUE(clips.bof());
    EXPECT_TRUE(clips.eof());
    EXPECT_EQ(clips.recNo(), 0);
    EXPECT_TRUE(clips.field("CODIGO").isNull());
    EXPECT_THROW(clips.deleteRecord(), DatabaseError);
}

TEST_F(DatasetTest, LocateHonoursItsOptionsAndStaysWhenNothingIsFound) {
    file.addClip("00000012");
    file.addClip("ação");
    file.addClip("AB-1");
    file.addClip("ab-2");
    clips.open();
    using O = Dataset::LocateOption;
    struct Case {
        const char* name;
        const char* field;
        QVariant value;
        Dataset::LocateOptions options;
        bool found;
        int recNo;  // after the locate, starting from record 4
    } cases[] = {
        {"exact", "CODIGO", "AB-1", {}, true, 3},
        {"field name ignores case", "codigo", "AB-1", {}, true, 3},
        {"exact is case-sensitive", "CODIGO", "ab-1", {}, false, 4},
        {"case-insensitive", "CODIGO", "ab-1", O::CaseInsensitive, true, 3},
        {"accented letters fold", "CODIGO", "AÇÃO", O::CaseInsensitive, true, 2},
        {"accented letters are still letters", "CODIGO", "ACAO", O::CaseInsensitive, false, 4},
        {"partial key", "CODIGO", "0000", O::PartialKey, true, 1},
        {"partial without the option", "CODIGO", "0000", {}, false, 4},
        {"partial and case-insensitive", "CODIGO", "AB-", O::PartialKey | O::CaseInsensitive, true, 3},
        {"partial is case-sensitive alone", "CODIGO", "ab-", O::PartialKey, true, 4},
        {"integer key from a number", "id", 2, {}, true, 2},
        {"integer key from a text", "ID", "3", {}, true, 3},
        {"integer key not a number", "ID", "x", {}, false, 4},
        {"missing value", "CODIGO", "ZZ", O::CaseInsensitive | O::PartialKey, false, 4},
    };
    for (const Case& c : cases) {
        clips.setRecNo(4);
        EXPECT_EQ(clips.locate(c.field, c.value, c.options), c.found) << c.name;
        EXPECT_EQ(clips.recNo(), c.recNo) << c.name;
    }
    EXPECT_THROW(clips.locate("NOPE", "x"), DatabaseError);
}

TEST_F(DatasetTest, FilterKeepsWorkingAcrossReopenAndSqlReplacement) {
    addFive();
    clips.open();
    clips.setFilterText("tipo='CH'");
    clips.setFiltered(true);
    EXPECT_EQ(clips.recordCount(), 3);

    clips.close();
    clips.open();
    EXPECT_EQ(clips.recordCount(), 3) << "after re-opening";

    clips.replaceSql("select * from clips order by codigo desc");
    ASSERT_EQ(clips.recordCount(), 3) << "after replacing the SQL text";
    QStringList codes;
    for (clips.first(); !clips.eof(); clips.next()) codes << code();
    EXPECT_EQ(codes, QStringList({"E", "C", "A"}));

    // Record numbers count within the filtered result.
    ASSERT_TRUE(clips.locate("CODIGO", "A"));
    EXPECT_EQ(clips.recNo(), 3);
    EXPECT_FALSE(clips.locate("CODIGO", "B")) << "a filtered-out row cannot be located";

    clips.setFilterText("");
    EXPECT_EQ(clips.recordCount(), 5) << "an empty filter keeps every row";
    clips.setFilterText("tipo='VT'");
    EXPECT_EQ(clips.recordCount(), 1);
    clips.setFiltered(false);
    EXPECT_EQ(clips.recordCount(), 5);
}

TEST_F(DatasetTest, FilterTextIsParsedNotExecuted) {
    file.addClip("A", "O'K");
    file.addClip("B", "X' OR '1'='1");
    clips.open();
    clips.setFiltered(true);
    struct Case {
        const char* name;
        const char* text;
        int count;
    } cases[] = {
        {"a quote inside doubled", "tipo='O''K'", 1},
        {"injection text is just a value", "tipo='X'' OR ''1''=''1'", 1},
        {"no such type", "tipo='ZZ'", 0},
    };
    for (const Case& c : cases) {
        clips.setFilterText(c.text);
        EXPECT_EQ(clips.recordCount(), c.count) << c.name;
    }
    EXPECT_THROW(clips.setFilterText("tipo=1 or 1=1"), DatabaseError);
    EXPECT_EQ(data::FieldFilter::fromText("tipo='O''K'").value(), "O'K");
    EXPECT_EQ(data::FieldFilter("tipo", "O'K").text(), "tipo='O''K'");
}

TEST_F(DatasetTest, EventsAndStatesComeInOrder) {
    file.addClip("A");
    file.addClip("B");
    clips.open();
    QStringList events;
    QObject::connect(&clips, &Dataset::stateChanged, [&](Dataset::State s) {
        events << QString("state:") + QMetaEnum::fromType<Dataset::State>().valueToKey(int(s));
    });
    clips.setOnNewRecord([&](Dataset&) { events << "newRecord"; });
    clips.setBeforeEdit([&](Dataset&) { events << "beforeEdit"; });
    clips.setAfterPost([&](Dataset&) { events << "afterPost"; });
    clips.setBeforeDelete([&](Dataset&) { events << "beforeDelete"; });
    clips.setAfterDelete([&](Dataset&) { events << "afterDelete"; });
    clips.setAfterRefresh([&](Dataset&) { events << "afterRefresh"; });

    struct Case {
        const char* name;
        std::function<void()> action;
        QStringList expected;
    } cases[] = {
        {"append", [&] { clips.append(); }, {"state:Insert", "newRecord"}},
        {"post of the new record",
         [&] {
             clips.field("CODIGO").setAsString("C");
             clips.post();
         },
         {"state:Browse", "afterPost"}},
        {"edit", [&] { clips.edit(); }, {"beforeEdit", "state:Edit"}},
        {"edit again does nothing", [&] { clips.edit(); }, {}},
        {"cancel", [&] { clips.cancel(); }, {"state:Browse"}},
        {"delete", [&] { clips.deleteRecord(); }, {"beforeDelete", "afterDelete"}},
        {"refresh", [&] { clips.refresh(); }, {"afterRefresh"}},
        {"close", [&] { clips.close(); }, {"state:Inactive"}},
    };
    for (const Case& c : cases) {
        events.clear();
        c.action();
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

TEST_F(DatasetTest, EditOnAnEmptyDatasetStartsANewRecord) {
    clips.open();
    int newRecords = 0;
    clips.setOnNewRecord([&](Dataset& d) {
        ++newRecords;
        d.field("TIPO").setAsString("CH");
    });
    clips.edit();
    EXPECT_EQ(clips.state(), Dataset::State::Insert);
    EXPECT_EQ(newRecords, 1);
    EXPECT_EQ(clips.field("TIPO").asString(), "CH");
    clips.field("CODIGO").setAsString("N1");
    clips.post();
    EXPECT_EQ(clips.recordCount(), 1);
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 1);
}

TEST_F(DatasetTest, InsertTakesTheIdTheDatabaseAssigns) {
    file.addClip("A");
    file.exec("delete from clips");  // the next ID is 2, not 1: assigned by the database
    clips.open();
    clips.append();
    clips.field("CODIGO").setAsString("NEW");
    clips.post();
    EXPECT_EQ(clips.field("ID").asInteger(), 2);
    EXPECT_EQ(file.scalar("select CODIGO from clips where ID = 2").toString(), "NEW");
    clips.edit();
    EXPECT_THROW(clips.field("ID").setAsInteger(7), DatabaseError) << "the key is never written";
    clips.cancel();
}

TEST_F(DatasetTest, TooLongTextIsRefusedAtPostAndTheRecordStaysInEdit) {
    file.addClip("A");
    clips.open();
    clips.edit();
    clips.field("CODIGO").setAsString(QString(26, 'x'));
    try {
        clips.post();
        FAIL() << "a 26-character code was posted";
    } catch (const DatabaseError& error) {
        EXPECT_NE(QString(error.what()).indexOf("CODIGO"), -1) << error.what();
        EXPECT_NE(QString(error.what()).indexOf("25"), -1) << error.what();
    }
    EXPECT_EQ(clips.state(), Dataset::State::Edit);
    EXPECT_EQ(file.scalar("select CODIGO from clips").toString(), "A");

    // Sizes count characters, not bytes.
    clips.field("CODIGO").setAsString(QString(25, QChar(0x00C7)));
    clips.post();
    EXPECT_EQ(file.scalar("select length(CODIGO) from clips").toInt(), 25);

    // The file refuses it too, whoever writes.
    data::Connection other;
    other.addParam("Database=" + file.path());
    other.addParam("DriverID=MSAcc");
    other.connect();
    QSqlQuery raw(other.database());
    EXPECT_FALSE(raw.exec("update clips set CODIGO = '" + QString(26, 'y') + "'"));
}

TEST_F(DatasetTest, UpdateWritesOnlyTheChangedColumns) {
    file.addClip("A");
    clips.open();
    clips.edit();
    clips.field("TITULO").setAsString("new title");
    // Meanwhile another desk changes a column this edit does not touch.
    file.exec("update clips set DETALHE = 'from elsewhere'");
    clips.post();
    EXPECT_EQ(file.scalar("select TITULO from clips").toString(), "new title");
    EXPECT_EQ(file.scalar("select DETALHE from clips").toString(), "from elsewhere");
}

TEST_F(DatasetTest, DeleteMovesToTheNextOrThePreviousRecord) {
    addFive();
    clips.open();
    struct Case {
        const char* name;
        int at;
        const char* current;  // after the delete; "" for empty
    } cases[] = {
        {"middle: the next takes its place", 2, "C"},
        {"last: the one before", 4, "D"},
        {"first", 1, "C"},
        {"again", 1, "D"},
        {"the only one left", 1, ""},
    };
    for (const Case& c : cases) {
        clips.setRecNo(c.at);
        ASSERT_TRUE(clips.deleteRecord()) << c.name;
        EXPECT_EQ(code(), c.current) << c.name;
        EXPECT_FALSE(clips.eof() && !clips.isEmpty()) << c.name;
    }
    EXPECT_TRUE(clips.isEmpty());
    EXPECT_TRUE(clips.eof());
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 0);
}

TEST_F(DatasetTest, BeforeDeleteMayAbandonTheDeletion) {
    file.addClip("A");
    clips.open();
    clips.setBeforeDelete([](Dataset&) { throw data::Abort(); });
    EXPECT_FALSE(clips.deleteRecord());
    EXPECT_EQ(clips.recordCount(), 1);
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 1);
}

TEST_F(DatasetTest, CancelRestoresTheRecordAndPosition) {
    addFive();
    clips.open();
    clips.setRecNo(3);
    clips.edit();
    clips.field("CODIGO").setAsString("CHANGED");
    clips.cancel();
    EXPECT_EQ(code(), "C");
    clips.append();
    EXPECT_TRUE(clips.field("CODIGO").isNull());
    clips.cancel();
    EXPECT_EQ(clips.recNo(), 3);
    EXPECT_EQ(clips.recordCount(), 5);
}

TEST_F(DatasetTest, MovingAwayPostsAModifiedRecordAndDropsAnUntouchedNewOne) {
    addFive();
    clips.open();
    clips.edit();
    clips.field("TITULO").setAsString("kept");
    clips.next();
    EXPECT_EQ(clips.state(), Dataset::State::Browse);
    EXPECT_EQ(file.scalar("select TITULO from clips where CODIGO = 'A'").toString(), "kept");

    clips.setOnNewRecord([](Dataset& d) { d.field("TIPO").setAsString("CH"); });
    clips.append();
    clips.first();
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 5) << "defaults alone are not posted";
}

TEST_F(DatasetTest, RefreshSeesOtherWritersAndKeepsTheRecord) {
    addFive();
    clips.open();
    ASSERT_TRUE(clips.locate("CODIGO", "D"));
    file.exec("update clips set TITULO = 'changed' where CODIGO = 'D'");
    file.exec("delete from clips where CODIGO = 'A'");
    clips.refresh();
    EXPECT_EQ(code(), "D");
    EXPECT_EQ(clips.field("TITULO").asString(), "changed");
    EXPECT_EQ(clips.recordCount(), 4);
}

TEST_F(DatasetTest, ValuesAsTextRealAndInteger) {
    file.addClip("A", "CH", QString(), 1.5, QVariant());
    clips.open();
    struct Case {
        const char* field;
        QString text;
        double real;
        qint64 integer;
        bool null;
    } cases[] = {
        {"CUE_IN", "1.5", 1.5, 1, false},
        {"CUE_OUT", "", 0.0, 0, true},
        {"ARQUIVO", "", 0.0, 0, true},
        {"ID", "1", 1.0, 1, false},
    };
    for (const Case& c : cases) {
        data::Field f = clips.field(c.field);
        EXPECT_EQ(f.asString(), c.text) << c.field;
        EXPECT_DOUBLE_EQ(f.asFloat(), c.real) << c.field;
        EXPECT_EQ(f.asInteger(), c.integer) << c.field;
        EXPECT_EQ(f.isNull(), c.null) << c.field;
    }
    EXPECT_THROW(clips.field("CUE_IN").setAsFloat(2), DatabaseError) << "not in edit";
    clips.edit();
    clips.field("CUE_IN").setAsString("2,25");
    EXPECT_DOUBLE_EQ(clips.field("CUE_IN").asFloat(), 2.25);
    clips.field("CUE_OUT").setAsString("");
    EXPECT_TRUE(clips.field("CUE_OUT").isNull());
    EXPECT_THROW(clips.field("CUE_OUT").setAsString("abc"), DatabaseError);
    clips.field("TITULO").setAsFloat(3.5);
    EXPECT_EQ(clips.field("TITULO").asString(), "3.5");
    clips.post();
    EXPECT_DOUBLE_EQ(file.scalar("select CUE_IN from clips").toDouble(), 2.25);
}

TEST_F(DatasetTest, SqlReplacementTakesOperatorTextOnlyAsParameters) {
    file.addClip("0001", "CH");
    file.exec("update clips set TITULO = 'Ação de graças'");
    file.addClip("0002", "CH");
    clips.open();
    struct Case {
        const char* name;
        QString text;
        int count;
    } cases[] = {
        {"accents fold in LIKE", "%AÇÃO%", 1},
        {"lower case finds upper", "%clip 0002%", 1},
        {"a quote is just a character", "%'; drop table clips; --%", 0},
        {"everything", "%%", 2},
    };
    for (const Case& c : cases) {
        clips.replaceSql("select * from clips where titulo like ? order by codigo", {c.text});
        EXPECT_EQ(clips.recordCount(), c.count) << c.name;
    }
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 2);
}

TEST_F(DatasetTest, DetachedControlsHearNothingUntilEnabled) {
    file.addClip("A");
    clips.open();
    QSignalSpy records(&clips, &Dataset::recordChanged);
    QSignalSpy fields(&clips, &Dataset::fieldChanged);
    QSignalSpy states(&clips, &Dataset::stateChanged);
    clips.disableControls();
    clips.disableControls();
    clips.append();
    clips.field("CODIGO").setAsString("B");
    clips.post();
    clips.last();
    clips.enableControls();
    EXPECT_EQ(records.count(), 0) << "still disabled once";
    clips.enableControls();
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(fields.count(), 0);
    EXPECT_EQ(states.count(), 2) << "state listeners still hear insert and browse";
}

TEST_F(DatasetTest, BothFetchPathsGiveTheSameResult) {
    addFive();
    file.exec("update clips set CUE_IN = 1.25, DETALHE = 'notas ç' where CODIGO = 'B'");
    Dataset viaQt(&connection);
    viaQt.setSql(clips.sql());
    viaQt.setFetchPath(data::FetchPath::QtSql);
    clips.open();
    viaQt.open();
    ASSERT_EQ(viaQt.fieldCount(), clips.fieldCount() + 0) << "fields come from the result";
    ASSERT_EQ(viaQt.recordCount(), clips.recordCount());
    for (int row = 0; row < clips.recordCount(); ++row)
        for (int f = 0; f < clips.fieldCount(); ++f)
            EXPECT_EQ(viaQt.textAt(row, viaQt.fieldIndex(clips.fieldDef(f).name)), clips.textAt(row, f))
                << row << " " << clips.fieldDef(f).name.toStdString();
}

TEST_F(DatasetTest, MissingTableOrColumnFailsToOpen) {
    Dataset missing(&connection);
    missing.setSql({"select * from nothing"});
    EXPECT_THROW(missing.open(), DatabaseError);
    EXPECT_FALSE(missing.isActive());

    Dataset lacking(&connection);
    lacking.setSql({"select ID from clips"});
    lacking.setFields(catalogue::catalogueTable("clips").fields);
    EXPECT_THROW(lacking.open(), DatabaseError) << "a persistent field absent from the result";
}

}  // namespace
