// The write phase of a dataset: the statements a post or a delete runs, and what they refuse.

#include "data/row_writer.h"

#include <gtest/gtest.h>

#include <functional>

#include "data/connection.h"
#include "data/database_error.h"
#include "data/dataset.h"
#include "table_fixture.h"

using data::DatabaseError;
using data::Dataset;

namespace {

class RowWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        file.addItem("A");
        file.connect(connection);
    }

    data_testing::TableFile file;
    data::Connection connection;
};

TEST_F(RowWriterTest, WritesWithoutTheirRowTableOrKeyAreRefusedAndTheRecordStays) {
    struct Case {
        const char* name;
        QStringList sql;
        std::function<void(Dataset&)> start;  // leaves the dataset in edit or insert
        std::function<void(Dataset&)> write;
        const char* message;  // a part of the error's text
    } cases[] = {
        {"a row deleted elsewhere",
         {"select * from items"},
         [&](Dataset& d) {
             d.edit();
             d.field("TITLE").setAsString("changed");
             file.exec("delete from items");
         },
         [](Dataset& d) { d.post(); },
         "changed or deleted elsewhere"},
        {"an update without the key in the result",
         {"select CODE, TITLE from items"},
         [](Dataset& d) {
             d.edit();
             d.field("TITLE").setAsString("changed");
         },
         [](Dataset& d) { d.post(); },
         "no key field ID to write by"},
        {"a delete without the key in the result",
         {"select CODE, TITLE from items"},
         [](Dataset&) {},
         [](Dataset& d) { d.deleteRecord(); },
         "no key field ID to delete by"},
        {"a result of no table",
         {"select 'B' as CODE"},
         [](Dataset& d) {
             d.append();
             d.field("CODE").setAsString("C");
         },
         [](Dataset& d) { d.post(); },
         "names no table to write to"},
    };
    for (const Case& c : cases) {
        file.exec("delete from items");
        file.addItem("A");
        Dataset d(&connection);
        d.setSql(c.sql);
        d.open();
        c.start(d);
        const Dataset::State before = d.state();
        try {
            c.write(d);
            ADD_FAILURE() << c.name << ": written";
        } catch (const DatabaseError& error) {
            EXPECT_NE(QString(error.what()).indexOf(c.message), -1) << c.name << ": " << error.what();
        }
        EXPECT_EQ(d.state(), before) << c.name;
        EXPECT_EQ(file.scalar("select count(*) from items where TITLE = 'changed' or CODE = 'C'").toInt(), 0)
            << c.name;
    }
}

TEST_F(RowWriterTest, NamesThatAreKeywordsAreQuotedAndValuesAreBound) {
    file.exec(
        R"(create table "order" (ID integer primary key autoincrement, "group" varchar(20), "select" double))");
    const QList<data::FieldDef> fields = {{"ID", data::FieldType::AutoIncrement, 0, false, 0},
                                          {"group", data::FieldType::Text, 20, false, 0},
                                          {"select", data::FieldType::Real, 0, false, 0}};
    const data::RowWriter writer(connection, "order", fields, "id");
    const QString hostile = "x'); drop table items; --";

    const QVariant id = writer.insert({QVariant(), hostile.left(20), 1.5});
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(file.scalar(R"(select "group" from "order" where ID = ?)", {id}).toString(), hostile.left(20));

    EXPECT_EQ(writer.update({id, "new", 2.5}, {false, false, true}, id), std::vector<int>({2}))
        << "only the changed field is written";
    EXPECT_EQ(file.scalar(R"(select "group" || '/' || "select" from "order")").toString(),
              hostile.left(20) + "/2.5");
    EXPECT_TRUE(writer.update({id, "new", 2.5}, {true, false, false}, id).empty())
        << "the key is never written";

    writer.remove(id);
    writer.remove(id);  // gone already: nothing to report
    EXPECT_EQ(file.scalar(R"(select count(*) from "order")").toInt(), 0);
    EXPECT_EQ(file.scalar("select count(*) from items").toInt(), 1);

    EXPECT_THROW(writer.checkSizes({QVariant(), QString(21, QChar(0x00E7)), QVariant()}), DatabaseError);
    EXPECT_NO_THROW(writer.checkSizes({QVariant(), QString(20, QChar(0x00E7)), QVariant()}))
        << "sizes count characters, not bytes";
}

}  // namespace
