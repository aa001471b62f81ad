/*
 * Runs the Dataset directly against the test table, checking navigation and its bof/eof flags,
 * locate options, filters and parameterised SQL, the order of state signals and event callbacks,
 * and the edit, insert, post, cancel and delete cycle. It also covers field value conversions, the
 * two fetch paths and open failures. Each test writes rows through the TableFile before opening
 * the items dataset, which is ordered by id with the shared item fields. Checking the table
 * afterwards with scalar queries shows what the dataset actually wrote.
 */
#include "data/dataset.h"

#include <gtest/gtest.h>

#include <QMetaEnum>
#include <QSignalSpy>
#include <functional>

#include "data/connection.h"
#include "data/database_error.h"
#include "table_fixture.h"

using data::DatabaseError;
using data::Dataset;

namespace {

class DatasetTest : public ::testing::Test {
protected:
    // SetUp doesn't open items, so each test can add its rows first.
    void SetUp() override {
        file.connect(connection);
        items.setSql({"select * from items", "order by id"});
        items.setFields(data_testing::itemFields());
    }

    // Codes A..E with types CH, CM, CH, VT, CH (IDs 1..5).
    void addFive() {
        const char* types[] = {"CH", "CM", "CH", "VT", "CH"};
        // 'A' + i gives the codes A to E. A, C and E are the three CH items that the filter test
        // counts.
        for (int i = 0; i < 5; ++i) file.addItem(QString(QChar('A' + i)), types[i]);
    }

    QString code() { return items.field("CODE").asString(); }

    data_testing::TableFile file;
    data::Connection connection;
    Dataset items{&connection};
};

TEST_F(DatasetTest, NavigationMovesAndReportsEnds) {
    addFive();
    items.open();
    // Each step acts on the state the step before left behind.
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
        step.move(items);
        EXPECT_EQ(items.recNo(), step.recNo) << step.name;
        EXPECT_EQ(items.bof(), step.bof) << step.name;
        EXPECT_EQ(items.eof(), step.eof) << step.name;
    }
    QStringList walked;
    // The walk stops only because next on the last record sets eof, so each code is read once.
    for (items.first(); !items.eof(); items.next()) walked << code();
    EXPECT_EQ(walked, QStringList({"A", "B", "C", "D", "E"}));
}

TEST_F(DatasetTest, EmptyResultIsAtBothEnds) {
    items.open();
    EXPECT_TRUE(items.isEmpty());
    EXPECT_TRUE(items.bof());
    EXPECT_TRUE(items.eof());
    EXPECT_EQ(items.recNo(), 0);
    // On an empty result, reading a field gives null instead of throwing; deleting throws.
    EXPECT_TRUE(items.field("CODE").isNull());
    EXPECT_THROW(items.deleteRecord(), DatabaseError);
}

TEST_F(DatasetTest, LocateHonoursItsOptionsAndStaysWhenNothingIsFound) {
    file.addItem("00000012");
    file.addItem("ação");
    file.addItem("AB-1");
    file.addItem("ab-2");
    items.open();
    using O = Dataset::LocateOption;
    struct Case {
        const char* name;
        const char* field;
        QVariant value;
        Dataset::LocateOptions options;
        bool found;
        // Records are 1 00000012, 2 ação, 3 AB-1, 4 ab-2; starting each case at 4 shows that a
        // failed locate leaves the position where it was.
        int recNo;  // after the locate, starting from record 4
    } cases[] = {
        {"exact", "CODE", "AB-1", {}, true, 3},
        {"field name ignores case", "code", "AB-1", {}, true, 3},
        {"exact is case-sensitive", "CODE", "ab-1", {}, false, 4},
        {"case-insensitive", "CODE", "ab-1", O::CaseInsensitive, true, 3},
        {"accented letters fold", "CODE", "AÇÃO", O::CaseInsensitive, true, 2},
        {"accented letters are still letters", "CODE", "ACAO", O::CaseInsensitive, false, 4},
        {"partial key", "CODE", "0000", O::PartialKey, true, 1},
        {"partial without the option", "CODE", "0000", {}, false, 4},
        {"partial and case-insensitive", "CODE", "AB-", O::PartialKey | O::CaseInsensitive, true, 3},
        {"partial is case-sensitive alone", "CODE", "ab-", O::PartialKey, true, 4},
        {"integer key from a number", "id", 2, {}, true, 2},
        {"integer key from a text", "ID", "3", {}, true, 3},
        {"integer key not a number", "ID", "x", {}, false, 4},
        {"missing value", "CODE", "ZZ", O::CaseInsensitive | O::PartialKey, false, 4},
    };
    for (const Case& c : cases) {
        items.setRecNo(4);
        EXPECT_EQ(items.locate(c.field, c.value, c.options), c.found) << c.name;
        EXPECT_EQ(items.recNo(), c.recNo) << c.name;
    }
    // An unknown field name throws.
    EXPECT_THROW(items.locate("NOPE", "x"), DatabaseError);
}

TEST_F(DatasetTest, FilterKeepsWorkingAcrossReopenAndSqlReplacement) {
    addFive();
    items.open();
    items.setFilterText("kind='CH'");
    items.setFiltered(true);
    EXPECT_EQ(items.recordCount(), 3);

    items.close();
    items.open();
    EXPECT_EQ(items.recordCount(), 3) << "after re-opening";

    // The filter still applies to the new SQL: the CH items by code descending are E, C, A.
    items.replaceSql("select * from items order by code desc");
    ASSERT_EQ(items.recordCount(), 3) << "after replacing the SQL text";
    QStringList codes;
    for (items.first(); !items.eof(); items.next()) codes << code();
    EXPECT_EQ(codes, QStringList({"E", "C", "A"}));

    // Record numbers count within the filtered result.
    ASSERT_TRUE(items.locate("CODE", "A"));
    EXPECT_EQ(items.recNo(), 3);
    EXPECT_FALSE(items.locate("CODE", "B")) << "a filtered-out row cannot be located";

    items.setFilterText("");
    // Clearing the text while filtering is on lets all five rows through. A new text takes effect
    // at once, without toggling setFiltered.
    EXPECT_EQ(items.recordCount(), 5) << "an empty filter keeps every row";
    items.setFilterText("kind='VT'");
    EXPECT_EQ(items.recordCount(), 1);
    items.setFiltered(false);
    EXPECT_EQ(items.recordCount(), 5);
}

TEST_F(DatasetTest, FilterTextIsParsedNotExecuted) {
    file.addItem("A", "O'K");
    // The kind value itself holds quotes and an OR, so a filter run as SQL would match more than
    // its own row.
    file.addItem("B", "X' OR '1'='1");
    items.open();
    items.setFiltered(true);
    struct Case {
        const char* name;
        const char* text;
        int count;
    } cases[] = {
        {"a quote inside doubled", "kind='O''K'", 1},
        {"injection text is just a value", "kind='X'' OR ''1''=''1'", 1},
        {"no such type", "kind='ZZ'", 0},
    };
    for (const Case& c : cases) {
        items.setFilterText(c.text);
        EXPECT_EQ(items.recordCount(), c.count) << c.name;
    }
    // Text that isn't a single field='value' comparison is refused.
    EXPECT_THROW(items.setFilterText("kind=1 or 1=1"), DatabaseError);
    EXPECT_EQ(data::FieldFilter::fromText("kind='O''K'").value(), "O'K");
    EXPECT_EQ(data::FieldFilter("kind", "O'K").text(), "kind='O''K'");
}

TEST_F(DatasetTest, EventsAndStatesComeInOrder) {
    file.addItem("A");
    file.addItem("B");
    items.open();
    QStringList events;
    QObject::connect(&items, &Dataset::stateChanged, [&](Dataset::State s) {
        // QMetaEnum::fromType needs State registered with Q_ENUM to give key names.
        events << QString("state:") + QMetaEnum::fromType<Dataset::State>().valueToKey(int(s));
    });
    items.setOnNewRecord([&](Dataset&) { events << "newRecord"; });
    items.setBeforeEdit([&](Dataset&) { events << "beforeEdit"; });
    items.setAfterPost([&](Dataset&) { events << "afterPost"; });
    items.setBeforeDelete([&](Dataset&) { events << "beforeDelete"; });
    items.setAfterDelete([&](Dataset&) { events << "afterDelete"; });
    items.setAfterRefresh([&](Dataset&) { events << "afterRefresh"; });

    struct Case {
        const char* name;
        std::function<void()> action;
        QStringList expected;
    } cases[] = {
        {"append", [&] { items.append(); }, {"state:Insert", "newRecord"}},
        {"post of the new record",
         [&] {
             items.field("CODE").setAsString("C");
             items.post();
         },
         {"state:Browse", "afterPost"}},
        {"edit", [&] { items.edit(); }, {"beforeEdit", "state:Edit"}},
        {"edit again does nothing", [&] { items.edit(); }, {}},
        {"cancel", [&] { items.cancel(); }, {"state:Browse"}},
        {"delete", [&] { items.deleteRecord(); }, {"beforeDelete", "afterDelete"}},
        {"refresh", [&] { items.refresh(); }, {"afterRefresh"}},
        {"close", [&] { items.close(); }, {"state:Inactive"}},
    };
    for (const Case& c : cases) {
        events.clear();
        c.action();
        EXPECT_EQ(events, c.expected) << c.name;
    }
}

TEST_F(DatasetTest, EditOnAnEmptyDatasetStartsANewRecord) {
    items.open();
    int newRecords = 0;
    items.setOnNewRecord([&](Dataset& d) {
        ++newRecords;
        d.field("KIND").setAsString("CH");
    });
    // On an empty dataset, edit starts an insert and runs onNewRecord once; the default it sets is
    // posted with the record.
    items.edit();
    EXPECT_EQ(items.state(), Dataset::State::Insert);
    EXPECT_EQ(newRecords, 1);
    EXPECT_EQ(items.field("KIND").asString(), "CH");
    items.field("CODE").setAsString("N1");
    items.post();
    EXPECT_EQ(items.recordCount(), 1);
    EXPECT_EQ(file.scalar("select count(*) from items").toInt(), 1);
}

TEST_F(DatasetTest, InsertTakesTheIdTheDatabaseAssigns) {
    file.addItem("A");
    file.exec("delete from items");  // the next ID is 2, not 1: assigned by the database
    items.open();
    items.append();
    items.field("CODE").setAsString("NEW");
    items.post();
    // Id 1 was taken and deleted, so the database hands out 2.
    EXPECT_EQ(items.field("ID").asInteger(), 2);
    EXPECT_EQ(file.scalar("select CODE from items where ID = 2").toString(), "NEW");
    items.edit();
    // ID can't be set even in Edit.
    EXPECT_THROW(items.field("ID").setAsInteger(7), DatabaseError) << "the key is never written";
    items.cancel();
}

TEST_F(DatasetTest, TooLongTextIsRefusedAtPostAndTheRecordStaysInEdit) {
    file.addItem("A");
    items.open();
    items.edit();
    items.field("CODE").setAsString(QString(26, 'x'));
    try {
        items.post();
        FAIL() << "a 26-character code was posted";
    } catch (const DatabaseError& error) {
        // The error names both the field and its limit.
        EXPECT_NE(QString(error.what()).indexOf("CODE"), -1) << error.what();
        EXPECT_NE(QString(error.what()).indexOf("25"), -1) << error.what();
    }
    EXPECT_EQ(items.state(), Dataset::State::Edit);
    EXPECT_EQ(file.scalar("select CODE from items").toString(), "A");

    // Sizes count characters, not bytes.
    items.field("CODE").setAsString(QString(25, QChar(0x00C7)));
    items.post();
    EXPECT_EQ(file.scalar("select length(CODE) from items").toInt(), 25);

    // The file refuses it too, whoever writes.
    data::Connection other;
    file.connect(other);
    QSqlQuery raw(other.database());
    // The table itself enforces the limit, so a plain query on another connection fails as well.
    EXPECT_FALSE(raw.exec("update items set CODE = '" + QString(26, 'y') + "'"));
}

TEST_F(DatasetTest, UpdateWritesOnlyTheChangedColumns) {
    file.addItem("A");
    items.open();
    items.edit();
    items.field("TITLE").setAsString("new title");
    // Meanwhile another writer changes a column this edit does not touch.
    file.exec("update items set NOTES = 'from elsewhere'");
    items.post();
    EXPECT_EQ(file.scalar("select TITLE from items").toString(), "new title");
    // The post writes only TITLE, so the other writer's NOTES survives.
    EXPECT_EQ(file.scalar("select NOTES from items").toString(), "from elsewhere");
}

TEST_F(DatasetTest, DeleteMovesToTheNextOrThePreviousRecord) {
    addFive();
    items.open();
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
        items.setRecNo(c.at);
        ASSERT_TRUE(items.deleteRecord()) << c.name;
        EXPECT_EQ(code(), c.current) << c.name;
        // eof may be set after a delete only once nothing is left.
        EXPECT_FALSE(items.eof() && !items.isEmpty()) << c.name;
    }
    EXPECT_TRUE(items.isEmpty());
    EXPECT_TRUE(items.eof());
    EXPECT_EQ(file.scalar("select count(*) from items").toInt(), 0);
}

TEST_F(DatasetTest, BeforeDeleteMayAbandonTheDeletion) {
    file.addItem("A");
    items.open();
    // Throwing Abort from beforeDelete makes deleteRecord return false, not throw, and nothing is
    // deleted from the dataset or the table.
    items.setBeforeDelete([](Dataset&) { throw data::Abort(); });
    EXPECT_FALSE(items.deleteRecord());
    EXPECT_EQ(items.recordCount(), 1);
    EXPECT_EQ(file.scalar("select count(*) from items").toInt(), 1);
}

TEST_F(DatasetTest, CancelRestoresTheRecordAndPosition) {
    addFive();
    items.open();
    items.setRecNo(3);
    items.edit();
    items.field("CODE").setAsString("CHANGED");
    items.cancel();
    EXPECT_EQ(code(), "C");
    items.append();
    EXPECT_TRUE(items.field("CODE").isNull());
    items.cancel();
    // Cancelling an append returns to the record where it started.
    EXPECT_EQ(items.recNo(), 3);
    EXPECT_EQ(items.recordCount(), 5);
}

TEST_F(DatasetTest, MovingAwayPostsAModifiedRecordAndDropsAnUntouchedNewOne) {
    addFive();
    items.open();
    items.edit();
    items.field("TITLE").setAsString("kept");
    // Moving away posts the edit and returns to Browse.
    items.next();
    EXPECT_EQ(items.state(), Dataset::State::Browse);
    EXPECT_EQ(file.scalar("select TITLE from items where CODE = 'A'").toString(), "kept");

    items.setOnNewRecord([](Dataset& d) { d.field("KIND").setAsString("CH"); });
    items.append();
    // A new record holding only onNewRecord's defaults is dropped, not posted, when the dataset
    // moves away.
    items.first();
    EXPECT_EQ(file.scalar("select count(*) from items").toInt(), 5) << "defaults alone are not posted";
}

TEST_F(DatasetTest, RefreshSeesOtherWritersAndKeepsTheRecord) {
    addFive();
    items.open();
    ASSERT_TRUE(items.locate("CODE", "D"));
    file.exec("update items set TITLE = 'changed' where CODE = 'D'");
    file.exec("delete from items where CODE = 'A'");
    items.refresh();
    // D stays current although A's removal moves it from record 4 to 3.
    EXPECT_EQ(code(), "D");
    EXPECT_EQ(items.field("TITLE").asString(), "changed");
    EXPECT_EQ(items.recordCount(), 4);
}

TEST_F(DatasetTest, ValuesAsTextRealAndInteger) {
    file.addItem("A", "CH", QString(), 1.5, QVariant());
    items.open();
    struct Case {
        const char* field;
        QString text;
        double real;
        qint64 integer;
        bool null;
    } cases[] = {
        {"IN_POINT", "1.5", 1.5, 1, false},
        {"OUT_POINT", "", 0.0, 0, true},
        {"PATH", "", 0.0, 0, true},
        {"ID", "1", 1.0, 1, false},
    };
    for (const Case& c : cases) {
        data::Field f = items.field(c.field);
        EXPECT_EQ(f.asString(), c.text) << c.field;
        EXPECT_DOUBLE_EQ(f.asFloat(), c.real) << c.field;
        EXPECT_EQ(f.asInteger(), c.integer) << c.field;
        EXPECT_EQ(f.isNull(), c.null) << c.field;
    }
    // Setters throw outside Edit or Insert.
    EXPECT_THROW(items.field("IN_POINT").setAsFloat(2), DatabaseError) << "not in edit";
    items.edit();
    // A comma decimal separator is accepted: "2,25" is read as 2.25.
    items.field("IN_POINT").setAsString("2,25");
    EXPECT_DOUBLE_EQ(items.field("IN_POINT").asFloat(), 2.25);
    // An empty string makes a numeric field null, while non-numeric text throws.
    items.field("OUT_POINT").setAsString("");
    EXPECT_TRUE(items.field("OUT_POINT").isNull());
    EXPECT_THROW(items.field("OUT_POINT").setAsString("abc"), DatabaseError);
    items.field("TITLE").setAsFloat(3.5);
    // A number written to a text field is stored as its text.
    EXPECT_EQ(items.field("TITLE").asString(), "3.5");
    items.post();
    EXPECT_DOUBLE_EQ(file.scalar("select IN_POINT from items").toDouble(), 2.25);
}

TEST_F(DatasetTest, SqlReplacementTakesOperatorTextOnlyAsParameters) {
    file.addItem("0001", "CH");
    file.exec("update items set TITLE = 'Ação de graças'");
    file.addItem("0002", "CH");
    items.open();
    struct Case {
        const char* name;
        QString text;
        int count;
    } cases[] = {
        {"accents fold in LIKE", "%AÇÃO%", 1},
        {"lower case finds upper", "%item 0002%", 1},
        {"a quote is just a character", "%'; drop table items; --%", 0},
        {"everything", "%%", 2},
    };
    for (const Case& c : cases) {
        // The operator's text is bound as a parameter, so quotes and semicolons stay part of the
        // pattern, and LIKE folds case and accents.
        items.replaceSql("select * from items where title like ? order by code", {c.text});
        EXPECT_EQ(items.recordCount(), c.count) << c.name;
    }
    // No case removed the table.
    EXPECT_EQ(file.scalar("select count(*) from items").toInt(), 2);
}

TEST_F(DatasetTest, DetachedControlsHearNothingUntilEnabled) {
    file.addItem("A");
    items.open();
    QSignalSpy records(&items, &Dataset::recordChanged);
    QSignalSpy fields(&items, &Dataset::fieldChanged);
    QSignalSpy states(&items, &Dataset::stateChanged);
    items.disableControls();
    // Disabling counts: two disables need two enables before the batched change is reported.
    items.disableControls();
    items.append();
    items.field("CODE").setAsString("B");
    items.post();
    items.last();
    items.enableControls();
    EXPECT_EQ(records.count(), 0) << "still disabled once";
    items.enableControls();
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(fields.count(), 0);
    // Record and field signals stay silent while disabled; on the last enable, one recordChanged
    // reports the batch. State signals still fire for insert and browse.
    EXPECT_EQ(states.count(), 2) << "state listeners still hear insert and browse";
}

TEST_F(DatasetTest, BothFetchPathsGiveTheSameResult) {
    addFive();
    file.exec("update items set IN_POINT = 1.25, NOTES = 'notas ç' where CODE = 'B'");
    Dataset viaQt(&connection);
    // viaQt has no setFields, so its fields come from the result. Columns are paired by name
    // through fieldIndex, because their order may differ.
    viaQt.setSql(items.sql());
    viaQt.setFetchPath(data::FetchPath::QtSql);
    items.open();
    viaQt.open();
    ASSERT_EQ(viaQt.fieldCount(), items.fieldCount() + 0) << "fields come from the result";
    ASSERT_EQ(viaQt.recordCount(), items.recordCount());
    for (int row = 0; row < items.recordCount(); ++row)
        for (int f = 0; f < items.fieldCount(); ++f)
            EXPECT_EQ(viaQt.textAt(row, viaQt.fieldIndex(items.fieldDef(f).name)), items.textAt(row, f))
                << row << " " << items.fieldDef(f).name.toStdString();
}

TEST_F(DatasetTest, MissingTableOrColumnFailsToOpen) {
    Dataset missing(&connection);
    missing.setSql({"select * from nothing"});
    EXPECT_THROW(missing.open(), DatabaseError);
    // A failed open leaves the dataset inactive.
    EXPECT_FALSE(missing.isActive());

    Dataset lacking(&connection);
    lacking.setSql({"select ID from items"});
    lacking.setFields(data_testing::itemFields());
    // Every field given by setFields must come back in the result.
    EXPECT_THROW(lacking.open(), DatabaseError) << "a persistent field absent from the result";
}

}  // namespace
