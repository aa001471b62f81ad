// The Access reader on real Access files of three generations (JET3, JET4, ACE12), against what
// MDB Tools' own mdb-export prints for the same tables.

#include "data/access_file.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QMap>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>

#include "data/database_error.h"
#include "support/access_fixtures.h"

using data::AccessFile;
using data::AccessType;
using testing_support::accessFixture;
using testing_support::mdbTool;

namespace {

// The date format both the reader's values and mdb-export are written in.
constexpr char kExportDate[] = "%Y-%m-%d %H:%M:%S";
// How mdb-export writes a date its library cannot convert (before 1899-12-30, after about 2700).
constexpr char kUnconvertedDate[] = "1900-01-00 00:00:00";

// One CSV field and whether it was in quotes; an unquoted empty field stands for a null, while a
// quoted one is text.
struct Field {
    QString text;
    bool quoted = false;
};
using CsvRow = QList<Field>;

// mdb-export's CSV: comma between fields, a line feed after each row, text-like values in double
// quotes with quotes doubled inside (and line breaks kept as they are).
QList<CsvRow> parseCsv(const QByteArray& csv) {
    QList<CsvRow> rows;
    CsvRow row;
    QByteArray current;
    bool quoted = false, inQuotes = false;
    // Closes the current field with its quoted flag and resets both for the next field.
    auto endField = [&] {
        row.append({QString::fromUtf8(current), quoted});
        current.clear();
        quoted = false;
    };
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const char c = csv[i];
        if (inQuotes) {
            // Inside quotes, a doubled quote is one literal quote, and commas and line feeds are
            // kept as text.
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                current += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == '"') {
            inQuotes = quoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n') {
            endField();
            rows.append(row);
            row.clear();
        } else {
            current += c;
        }
    }
    return rows;
}

QList<CsvRow> exported(const QString& file, const QString& table) {
    return parseCsv(
        mdbTool(QStringLiteral("mdb-export"),
                {QStringLiteral("-b"), QStringLiteral("hex"), QStringLiteral("-D"),
                 QLatin1String(kExportDate), QStringLiteral("-T"), QLatin1String(kExportDate), file, table}));
}

// A reader value equals what mdb-export printed for it; `why` says how it differs when not.
bool agrees(const QVariant& value, const data::AccessColumn& column, const Field& printed, QString* why) {
    *why = QStringLiteral("read %1, printed %2").arg(value.toString(), printed.text);
    // Booleans are judged only on 1 or 0, before the null rule, so an empty printed field never
    // passes for them.
    if (column.type == AccessType::Boolean) return printed.text == (value.toBool() ? "1" : "0");
    // Nothing printed, unquoted: a null (or empty) value.
    if (!printed.quoted && printed.text.isEmpty()) return value.isNull();
    if (value.isNull()) return false;
    switch (column.type) {
        case AccessType::Byte:
        case AccessType::Integer:
        case AccessType::LongInteger:
            // Integer kinds must come back as qlonglong; a read 7 matches a printed 7.
            return value.typeId() == QMetaType::LongLong &&
                   QString::number(value.toLongLong()) == printed.text;
        case AccessType::Single:
        case AccessType::Double: {
            // The tool prints fewer digits than the value has: equal to the printed precision.
            const qsizetype dot = printed.text.indexOf('.');
            const int decimals = dot < 0 ? 0 : static_cast<int>(printed.text.size() - dot - 1);
            // Example: printed 3.14 has 2 decimals, so the value may differ by 0.005 plus 1e-7 of
            // its size, and it must also be a double.
            const double tolerance = 0.5 * std::pow(10.0, -decimals) + 1e-7 * std::fabs(value.toDouble());
            return value.typeId() == QMetaType::Double &&
                   std::fabs(value.toDouble() - printed.text.toDouble()) <= tolerance;
        }
        case AccessType::DateTime:
            // For the tool's placeholder date, the value only has to be valid and outside what the
            // tool converts; 2600 sits below the tool's upper limit.
            if (printed.text == QLatin1String(kUnconvertedDate)) {
                const QDateTime moment = value.toDateTime();
                return moment.isValid() &&
                       (moment.date() < QDate(1899, 12, 30) || moment.date().year() > 2600);
            }
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) == printed.text;
        case AccessType::Binary:
        case AccessType::Ole:
            // Binary and OLE values compare as upper-case hex of their bytes against the printed
            // text.
            return value.toByteArray().toHex().toUpper() == printed.text.toLatin1();
        default:
            // Any other type must come back as a QString equal to the printed text.
            return value.typeId() == QMetaType::QString && value.toString() == printed.text;
    }
}

struct FixtureCase {
    const char* file;
    const char* format;
};
// One file per on-disk format, each with the format name mdb-ver prints for it.
const FixtureCase kFixtures[] = {
    {"nwind.mdb", "JET3"},
    {"DateTestDatabase.mdb", "JET4"},
    {"ASampleDatabase.accdb", "ACE12"},
};

TEST(AccessFile, NamesFormatAndTablesAsMdbToolsDo) {
    for (const FixtureCase& c : kFixtures) {
        SCOPED_TRACE(c.file);
        const QString path = accessFixture(c.file);
        const AccessFile file(path);
        EXPECT_EQ(file.formatName(), QString::fromLatin1(c.format));
        // mdb-ver prints the format and mdb-tables -1 prints one table name per line; the reader
        // must match both, order included.
        EXPECT_EQ(QString::fromUtf8(mdbTool("mdb-ver", {path})).trimmed(), QString::fromLatin1(c.format));
        const QStringList tables =
            QString::fromUtf8(mdbTool("mdb-tables", {"-1", path})).split('\n', Qt::SkipEmptyParts);
        EXPECT_EQ(file.tableNames(), tables);
    }
}

TEST(AccessFile, EveryTableAndRowReadsAsMdbExportPrintsIt) {
    for (const FixtureCase& c : kFixtures) {
        const QString path = accessFixture(c.file);
        const AccessFile file(path);
        for (const QString& table : file.tableNames()) {
            SCOPED_TRACE((QString::fromLatin1(c.file) + " / " + table).toStdString());
            const QList<CsvRow> expected = exported(path, table);
            ASSERT_FALSE(expected.isEmpty());
            const QList<data::AccessColumn> columns = file.columns(table);
            QStringList header;
            // The first CSV row is the header, so the reader's column names must match it in
            // order.
            for (const Field& f : expected.first()) header << f.text;
            ASSERT_EQ(file.columnNames(table), header);

            qsizetype rowIndex = 0;
            int mismatches = 0;
            file.readRows(table, [&](const QVariantList& row) {
                // rowIndex counts from 1 so it lines up with expected, whose index 0 is the
                // header.
                ++rowIndex;
                ASSERT_LT(rowIndex, expected.size()) << "more rows than mdb-export prints";
                const CsvRow& printed = expected[rowIndex];
                ASSERT_EQ(row.size(), columns.size());
                ASSERT_EQ(printed.size(), columns.size()) << "row " << rowIndex;
                for (qsizetype i = 0; i < columns.size(); ++i) {
                    QString why;
                    // Only the first five mismatches per table are reported, but every one is
                    // counted for the check below.
                    if (!agrees(row[i], columns[i], printed[i], &why) && ++mismatches <= 5)
                        ADD_FAILURE() << "row " << rowIndex << " column " << columns[i].name.toStdString()
                                      << ": " << why.toStdString();
                }
            });
            // rowIndex ends on the last data row, one below the size of the CSV list.
            EXPECT_EQ(rowIndex, expected.size() - 1) << "rows read";
            EXPECT_EQ(mismatches, 0);
        }
    }
}

// Independent of mdb-export: accented text of a JET3 file (Windows code page) arrives as UTF-8, and a
// table name with an accent is found.
TEST(AccessFile, AccentedTextArrivesInUtf8) {
    const AccessFile file(accessFixture("nwind.mdb"));
    EXPECT_TRUE(file.tableNames().contains(QString::fromUtf8("Umsätze")));
    bool found = false;
    // The column is found by name, so the check does not depend on the column order.
    const int address = static_cast<int>(file.columnNames("Orders").indexOf("ShipAddress"));
    file.readRows("Orders", [&](const QVariantList& row) {
        if (row[address].toString() == QString::fromUtf8("Carrera 52 con Ave. Bolívar #65-98 Llano Largo"))
            found = true;
    });
    EXPECT_TRUE(found);
}

// Dates outside the years mdb-export converts are read as the file holds them; each row's own text
// says which year it holds.
TEST(AccessFile, DatesOutsideTheToolsRangeKeepTheirYear) {
    const AccessFile file(accessFixture("DateTestDatabase.mdb"));
    const QStringList names = file.columnNames("DateTest");
    const int when = static_cast<int>(names.indexOf("DateTimeCol"));
    const int label = static_cast<int>(names.indexOf("LongTextCol"));
    QMap<QString, QDateTime> byLabel;
    file.readRows("DateTest",
                  [&](const QVariantList& row) { byLabel[row[label].toString()] = row[when].toDateTime(); });
    ASSERT_TRUE(byLabel.contains("Year 9999"));
    EXPECT_EQ(byLabel["Year 9999"].date().year(), 9999);
    ASSERT_TRUE(byLabel.contains("Pre-1900 years"));
    EXPECT_LT(byLabel["Pre-1900 years"].date().year(), 1900);
    ASSERT_TRUE(byLabel.contains("Pre-1000 years"));
    EXPECT_LT(byLabel["Pre-1000 years"].date().year(), 1000);
    // An ordinary date is read as UTC midnight.
    EXPECT_EQ(byLabel["Hello"], QDateTime(QDate(2021, 12, 2), QTime(0, 0), Qt::UTC));
}

TEST(AccessFile, RefusesWhatIsNotAnAccessFile) {
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.mdb");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // A file of 8192 'x' bytes is not an Access file, whatever its extension.
        file.write(QByteArray(8192, 'x'));
    }
    struct Case {
        const char* name;
        QString path;
        const char* reason;
    } cases[] = {
        {"missing", dir.filePath("gone.mdb"), "does not exist"},
        {"not Access", text, "is not an Access database file"},
        {"a folder", dir.path(), "is a folder, not an Access file"},
    };
    for (const Case& c : cases) {
        try {
            AccessFile file(c.path);
            ADD_FAILURE() << c.name << ": opened";
        } catch (const data::DatabaseError& error) {
            // Each case is matched on part of the message, so the wording around it may change.
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
                << c.name << ": " << error.what();
        }
    }
}

TEST(AccessFile, ReadingATableTwiceGivesTheSameRowsAndAMissingTableIsNamed) {
    const AccessFile file(accessFixture("ASampleDatabase.accdb"));
    QList<QVariantList> first, second;
    file.readRows("Asset Items", [&](const QVariantList& row) { first << row; });
    file.readRows("Asset Items", [&](const QVariantList& row) { second << row; });
    EXPECT_FALSE(first.isEmpty());
    // Two full reads of one table must give equal rows, so a read leaves nothing behind that
    // shifts the next one.
    EXPECT_EQ(first, second);
    try {
        file.readRows("clips", [](const QVariantList&) {});
        ADD_FAILURE() << "read a table the file does not have";
    } catch (const data::DatabaseError& error) {
        // The error must name the table the file lacks.
        EXPECT_NE(std::string(error.what()).find("has no table clips"), std::string::npos) << error.what();
    }
}

// An import dialog may open many files in one run: each reader lets go of its file and memory.
TEST(AccessFile, AHundredOpeningsLeaveNoDescriptorBehind) {
    const QString path = accessFixture("DateTestDatabase.mdb");
    const auto openDescriptors = [] {
        // Entry names are descriptor numbers, so equal lists mean the very same descriptors are
        // open.
        return QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    };
    const QStringList before = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        const AccessFile file(path);
        int rows = 0;
        file.readRows("DateTest", [&](const QVariantList&) { ++rows; });
        // Each reading sees the table's 6 rows.
        ASSERT_EQ(rows, 6);
    }
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
