#pragma once
// Test catalogues made at run time: an empty catalogue file in a temporary folder, rows put in
// through a connection of the test's own, and a way to drop a table.

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantList>

#include "data/connection.h"
#include "data/dataset.h"
#include "catalogue/schema.h"
#include "support/sql_statements.h"

// Readable QString values in failure messages.
[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace catalogue_testing {

class CatalogueFile {
public:
    CatalogueFile() : path_(dir_.filePath("ferrow.mdb")) { catalogue::createEmptyCatalogue(path_); }

    const QString& path() const { return path_; }
    QString folder() const { return dir_.path(); }

    // Runs `statement` with `params` on a connection of its own, so the data under test sees
    // the row only through its own reads.
    void exec(const QString& statement, const QVariantList& params = {}) const {
        data::Connection connection;
        connection.addParam("Database=" + path_);
        connection.addParam("DriverID=MSAcc");
        connection.connect();
        testing_support::execStatement(connection, statement, params);
    }

    // A single value of the first row of `statement`.
    QVariant scalar(const QString& statement, const QVariantList& params = {}) const {
        data::Connection connection;
        connection.addParam("Database=" + path_);
        connection.addParam("DriverID=MSAcc");
        connection.connect();
        return testing_support::scalarOf(connection, statement, params);
    }

    void addClip(const QString& codigo, const QString& tipo = "CH", const QString& arquivo = QString(),
                 const QVariant& cueIn = QVariant(), const QVariant& cueOut = QVariant()) const {
        exec("insert into clips (CODIGO, TIPO, TITULO, ARQUIVO, CUE_IN, CUE_OUT) values (?, ?, ?, ?, ?, ?)",
             {codigo, tipo, "clip " + codigo, arquivo.isNull() ? QVariant() : QVariant(arquivo), cueIn,
              cueOut});
    }

private:
    QTemporaryDir dir_;
    QString path_;
};

// Row of the clip `codigo` in `list` (a clip list with a CODIGO column), or -1.
inline int rowOfCode(data::Dataset& list, const QString& codigo) {
    const int f = list.fieldIndex("CODIGO");
    for (int row = 0; row < list.recordCount(); ++row)
        if (list.textAt(row, f) == codigo) return row;
    return -1;
}

}  // namespace catalogue_testing
