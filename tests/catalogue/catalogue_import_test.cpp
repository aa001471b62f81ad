// Importing an old catalogue: the copy of the five tables, read from a real catalogue file through
// the same table-source interface the Access reader serves, and the refusals, with the real Access
// files where the refusal concerns them.

#include "catalogue/catalogue_import.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include "catalogue/schema.h"
#include "catalogue_fixture.h"
#include "data/connection.h"
#include "data/database_error.h"
#include "data/sql_table_source.h"
#include "support/access_fixtures.h"

using catalogue::ImportedTable;
using catalogue_testing::CatalogueFile;

namespace {

const QString kAllTables = "clips, tipos, clientes, usuarios, log";

std::unique_ptr<data::Connection> open(const QString& path) {
    auto connection = std::make_unique<data::Connection>();
    connection->open(path);
    return connection;
}

// A value as both kinds of catalogue can be compared by: a server reads dates as dates and whole
// numbers as int where a file gives texts and qlonglong; an empty value is an empty QVariant, whatever
// type the driver gave it, so that an empty value and a 0 or "" never compare equal.
QVariant comparable(const QVariant& value) {
    if (value.isNull()) return QVariant();
    switch (value.metaType().id()) {
        case QMetaType::QDateTime:
            return value.toDateTime().toString("yyyy-MM-dd HH:mm:ss");
        case QMetaType::Int:
        case QMetaType::LongLong:
            return value.toLongLong();
        default:
            return value;
    }
}

// Every row of `table`, ordered by ID, each as its values by column name.
QList<QVariantMap> rowsOf(const QString& path, const QString& table) {
    auto connection = open(path);
    QSqlQuery query(connection->database());
    EXPECT_TRUE(query.exec("select * from " + table + " order by ID"));
    QList<QVariantMap> rows;
    while (query.next()) {
        QVariantMap row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row[record.fieldName(i).toUpper()] = comparable(record.value(i));
        rows << row;
    }
    return rows;
}

// An old catalogue with IDs that have gaps, accented texts, cue points, both spellings of colour,
// a memo over several lines, and empty values in every kind of column (number, memo, text, colour,
// date) beside empty texts.
void fillOldCatalogue(const CatalogueFile& old) {
    const struct {
        int id;
        const char* codigo;
        const char* tipo;
        const char* titulo;
        const char* cliente;
        const char* detalhe;
        QVariant cueIn, cueOut;
    } clips[] = {
        {3, "00000003", "CH", "Ação de Graças", "PREFEITURA DE SÃO JOSÉ", "linha 1\r\nlinha 2 — ç", 1.25,
         31.04},
        {7, "00000007", "VT", "Coração", "", "", 0.033366666666666664, 12345.678901234},
        {120, "ABC-120", "NOTÍCIA", "Notícia às 19h", "CLIENTE Ü", nullptr, QVariant(), QVariant()},
        {121, "ABC-121", "VT", "Sem ponto de saída", nullptr, "", 2.5, QVariant()},
    };
    for (const auto& c : clips)
        old.exec(
            "insert into clips (ID, CODIGO, TIPO, TITULO, ARQUIVO, CLIENTE, INFO, GRAFICO, DETALHE, FORMATO, "
            "CUE_IN, CUE_OUT) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {c.id, c.codigo, c.tipo, QString::fromUtf8(c.titulo),
             QString("/home/ingest/Storage/%1.mov").arg(c.codigo),
             c.cliente ? QVariant(QString::fromUtf8(c.cliente)) : QVariant(),
             "Formato: mov", QVariant(), c.detalhe ? QVariant(QString::fromUtf8(c.detalhe)) : QVariant(),
             "HD", c.cueIn, c.cueOut});
    old.exec(
        "insert into tipos (ID, TIPO, DIRETORIO, FONT_COLOR, FONT_BACK_COLOR) values "
        "(2, 'CH', '/srv/chamadas', 'clblack', '$0000FFFF'), (5, 'VT', '/srv/vt', 'clWhite', ''), "
        "(9, ?, '/srv/notícias', '$00A0B0C0', 'clNavy'), (12, 'SEM COR', NULL, NULL, NULL)",
        {QString::fromUtf8("NOTÍCIA")});
    old.exec("insert into clientes (ID, CLIENTE) values (4, ?), (8, ?)",
             {QString::fromUtf8("PREFEITURA DE SÃO JOSÉ"), QString::fromUtf8("CLIENTE Ü")});
    old.exec(
        "insert into usuarios (ID, NOME, USUARIO, SENHA, NIVEL) values (1, 'João', 'joao', 'x', '1'), "
        "(2, 'Ana', 'ana', NULL, NULL)");
    old.exec(
        "insert into log (ID, PROGRAMA, TITULO, DURACAO, EXIBIDO, HORARIO, CLIENTE, USUARIO) values "
        "(11, 'JORNAL', 'Abertura', '00:00:30:00', 'S', '2019-04-02 19:00:05', 'CLIENTE Ü', 'joao'), "
        "(13, 'JORNAL', 'Sem horário', NULL, '', NULL, NULL, 'ana')");
}

// Imports write into a catalogue of either kind; the old catalogue is read from a file, as from an
// Access file.
class CatalogueImportInto : public ::testing::TestWithParam<data::Backend> {};

TEST_P(CatalogueImportInto, CopiesEveryTableKeepingIdsAndValues) {
    CatalogueFile old;
    fillOldCatalogue(old);
    CatalogueFile target(GetParam());
    SKIP_WITHOUT_CATALOGUE(target);
    // A new desk's catalogue may already hold its default types: the old ones take their place.
    target.exec(
        "insert into tipos (TIPO, DIRETORIO, FONT_COLOR, FONT_BACK_COLOR) values "
        "('CH', '/x', 'clblack', 'clwhite'), ('ZZ', '/x', 'clblack', 'clwhite')");

    QList<ImportedTable> report;
    QStringList progressTables;
    {
        auto source = open(old.path());
        auto destination = open(target.path());
        report = catalogue::importCatalogue(data::SqlTableSource(*source), *destination,
                                            [&](const QString& table, int) {
                                                if (!progressTables.contains(table)) progressTables << table;
                                            });
    }

    const struct {
        const char* table;
        int rows;
        int replaced;
    } expected[] = {{"clips", 4, 0}, {"tipos", 4, 2}, {"clientes", 2, 0}, {"usuarios", 2, 0}, {"log", 2, 0}};
    ASSERT_EQ(report.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].table);
        EXPECT_EQ(report[i].name, expected[i].table);
        EXPECT_EQ(report[i].rows, expected[i].rows);
        EXPECT_EQ(report[i].replaced, expected[i].replaced);
        EXPECT_EQ(rowsOf(target.path(), expected[i].table), rowsOf(old.path(), expected[i].table));
    }
    EXPECT_EQ(progressTables, kAllTables.split(", "));
    EXPECT_EQ(catalogue::importSummary(report).split('\n').first(), "clips: 4 rows copied");
    EXPECT_EQ(catalogue::importSummary(report).split('\n')[1],
              "tipos: 4 rows copied (replacing the 2 rows it held)");

    // Exact values, not only equal to the source: cue points to the last bit, accents intact.
    const QList<QVariantMap> clips = rowsOf(target.path(), "clips");
    EXPECT_EQ(clips[1]["CUE_IN"].toDouble(), 0.033366666666666664);
    EXPECT_EQ(clips[1]["CUE_OUT"].toDouble(), 12345.678901234);
    EXPECT_EQ(clips[0]["TITULO"].toString(), QString::fromUtf8("Ação de Graças"));
    EXPECT_EQ(rowsOf(target.path(), "tipos")[0]["FONT_BACK_COLOR"].toString(), "$0000FFFF");

    // Empty stays empty, in every kind of column: never a 0, an empty text or a date of its own.
    const struct {
        const char* table;
        int id;
        const char* column;
    } empties[] = {
        {"clips", 120, "CUE_IN"},    {"clips", 120, "CUE_OUT"},   {"clips", 121, "CUE_OUT"},
        {"clips", 120, "DETALHE"},   {"clips", 121, "CLIENTE"},   {"clips", 3, "GRAFICO"},
        {"tipos", 12, "DIRETORIO"},  {"tipos", 12, "FONT_COLOR"}, {"tipos", 12, "FONT_BACK_COLOR"},
        {"usuarios", 2, "SENHA"},    {"log", 13, "HORARIO"},      {"log", 13, "DURACAO"},
    };
    for (const auto& e : empties) {
        SCOPED_TRACE(QString("%1 %2 of row %3").arg(e.table, e.column).arg(e.id).toStdString());
        EXPECT_EQ(target.scalar(QString("select count(*) from %1 where ID = ? and %2 is null").arg(e.table, e.column),
                                {e.id})
                      .toInt(),
                  1);
    }
    // Empty texts stay empty texts, and a cue point of 0 stays 0.
    EXPECT_EQ(target.scalar("select count(*) from clips where ID = 121 and DETALHE = ''").toInt(), 1);
    EXPECT_EQ(target.scalar("select count(*) from log where ID = 13 and EXIBIDO = ''").toInt(), 1);
    EXPECT_EQ(target.scalar("select CUE_IN from clips where ID = 121").toDouble(), 2.5);

    // The next clip the desk records gets an ID after the copied ones.
    target.exec("insert into clips (CODIGO) values ('00000122')");
    EXPECT_EQ(target.scalar("select ID from clips where CODIGO = '00000122'").toInt(), 122);
}

// A source file made by the test without the catalogue's checks, so that it can hold what a
// catalogue cannot; tables named in capitals as an Access file may name them.
QString looseSource(const QTemporaryDir& dir, const QString& extraLogTitle, bool withCueOut = true) {
    const QString path = dir.filePath("old.sqlite");
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto connection = open(path);
    QSqlQuery q(connection->database());
    const QStringList statements = {
        QString(
            "create table CLIPS (ID integer primary key, CODIGO text, TIPO text, TITULO text, ARQUIVO text, "
            "CLIENTE text, INFO text, GRAFICO text, DETALHE text, FORMATO text, CUE_IN double%1)")
            .arg(withCueOut ? ", CUE_OUT double" : ""),
        "create table Tipos (ID integer primary key, TIPO text, DIRETORIO text, FONT_COLOR text, "
        "FONT_BACK_COLOR text)",
        "create table clientes (ID integer primary key, CLIENTE text)",
        "create table usuarios (ID integer primary key, NOME text, USUARIO text, SENHA text, NIVEL text)",
        "create table LOG (ID integer primary key, PROGRAMA text, TITULO text, DURACAO text, EXIBIDO text, "
        "HORARIO datetime, CLIENTE text, USUARIO text)",
        "insert into CLIPS (ID, CODIGO) values (1, '00000001')",
        "insert into Tipos (ID, TIPO) values (1, 'CH')",
        "insert into LOG (ID, TITULO) values (1, '" + extraLogTitle + "')",
    };
    for (const QString& s : statements) EXPECT_TRUE(q.exec(s)) << s.toStdString();
    return path;
}

TEST_P(CatalogueImportInto, RefusesWithoutWritingAnything) {
    QTemporaryDir dir;
    const QString fine = looseSource(dir, "Abertura");
    QTemporaryDir dir2;
    const QString longTitle =
        looseSource(dir2, QString(51, QChar(0x00E7)));  // 51 × "ç" in a 50-letter column
    QTemporaryDir dir3;
    const QString noCueOut = looseSource(dir3, "Abertura", false);

    CatalogueFile withClips(GetParam());
    SKIP_WITHOUT_CATALOGUE(withClips);
    withClips.addClip("00000009");
    struct Case {
        const char* name;
        QString source;
        const CatalogueFile* target;
        const char* reason;
    };
    CatalogueFile empty1(GetParam()), empty2(GetParam());
    const Case cases[] = {
        {"target holds clips", fine, &withClips, "already holds 1 clips"},
        {"text longer than its column", longTitle, &empty1,
         "Row ID 1 of table log: TITULO holds 51 characters, more than its 50."},
        {"a column missing", noCueOut, &empty2, "its table CLIPS has no column CUE_OUT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.target->exec("insert into clientes (CLIENTE) values ('KEPT')");
        const QList<QVariantMap> before[] = {rowsOf(c.target->path(), "clips"),
                                             rowsOf(c.target->path(), "tipos"),
                                             rowsOf(c.target->path(), "clientes")};
        try {
            auto source = open(c.source);
            auto destination = open(c.target->path());
            catalogue::importCatalogue(data::SqlTableSource(*source), *destination);
            ADD_FAILURE() << "imported";
        } catch (const data::DatabaseError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
        EXPECT_EQ(rowsOf(c.target->path(), "clips"), before[0]);
        EXPECT_EQ(rowsOf(c.target->path(), "tipos"), before[1]);
        EXPECT_EQ(rowsOf(c.target->path(), "clientes"), before[2]);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CatalogueImportInto, catalogue_testing::kBackends,
                         catalogue_testing::backendName);

// None of the real Access files is a catalogue: each is refused naming the five tables it lacks, and
// the target is never opened.
TEST(CatalogueImport, AccessFilesWithoutTheCatalogueTablesAreRefusedByName) {
    QTemporaryDir dir;
    const QString target = dir.filePath("new.mdb");
    for (const char* fixture : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
        SCOPED_TRACE(fixture);
        const QString path = testing_support::accessFixture(fixture);
        try {
            catalogue::importAccessCatalogue(path, target);
            ADD_FAILURE() << "imported";
        } catch (const data::DatabaseError& error) {
            EXPECT_EQ(std::string(error.what()), path.toStdString() +
                                                     " is not a catalogue: it has no table " +
                                                     kAllTables.toStdString() + ".");
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

}  // namespace
