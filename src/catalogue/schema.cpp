/*
 * Declares the catalogue's five tables in one static list and turns it into SQL. catalogueTables
 * holds the definitions, catalogueTable finds one by name, and createTableStatement builds a
 * table's CREATE statement from its fields. createEmptyCatalogue creates a new file and opens it
 * through data::Connection. It then runs every statement plus the CODIGO index in one transaction,
 * and deletes the file again if anything fails.
 */
#include "catalogue/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "data/connection.h"
#include "data/database_error.h"

namespace catalogue {

namespace {

// Each table's first field is this ID key.
data::FieldDef key() { return {QStringLiteral("ID"), data::FieldType::AutoIncrement, 0, false, 0}; }
data::FieldDef text(const char* name, int size) {
    return {QString::fromLatin1(name), data::FieldType::Text, size, false, 0};
}
data::FieldDef typed(const char* name, data::FieldType type) { return {QString::fromLatin1(name), type, 0, false, 0}; }

QString columnDefinition(const data::FieldDef& field) {
    switch (field.type) {
        case data::FieldType::AutoIncrement:
            return field.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        case data::FieldType::Integer:
            return field.name + QStringLiteral(" INTEGER");
        case data::FieldType::Real:
            return field.name + QStringLiteral(" DOUBLE");
        case data::FieldType::Text:
            // Example: text("CODIGO", 25) gives "CODIGO VARCHAR(25) CHECK (length(CODIGO) <= 25)";
            // the CHECK makes the database reject a longer text on insert or update.
            return QStringLiteral("%1 VARCHAR(%2) CHECK (length(%1) <= %2)").arg(field.name).arg(field.size);
        case data::FieldType::Memo:
            return field.name + QStringLiteral(" TEXT");
        case data::FieldType::DateTime:
            return field.name + QStringLiteral(" DATETIME");
    }
    // A type outside the switch gives a column with just its name and no declared type.
    return field.name;
}

}  // namespace

const QList<TableDef>& catalogueTables() {
    // Built once on first call; the order here is the order in which createEmptyCatalogue creates
    // the tables.
    static const QList<TableDef> tables = {
        {QStringLiteral("clips"),
         {key(), text("CODIGO", 25), text("TIPO", 30), text("TITULO", 50), text("ARQUIVO", 255),
          text("CLIENTE", 100), text("INFO", 255), text("GRAFICO", 255), typed("DETALHE", data::FieldType::Memo),
          text("FORMATO", 255), typed("CUE_IN", data::FieldType::Real), typed("CUE_OUT", data::FieldType::Real)}},
        {QStringLiteral("tipos"),
         {key(), text("TIPO", 15), text("DIRETORIO", 255), text("FONT_COLOR", 255),
          text("FONT_BACK_COLOR", 255)}},
        {QStringLiteral("clientes"), {key(), text("CLIENTE", 45)}},
        {QStringLiteral("usuarios"),
         {key(), text("NOME", 255), text("USUARIO", 255), text("SENHA", 255), text("NIVEL", 255)}},
        {QStringLiteral("log"),
         {key(), text("PROGRAMA", 45), text("TITULO", 50), text("DURACAO", 20), text("EXIBIDO", 20),
          typed("HORARIO", data::FieldType::DateTime), text("CLIENTE", 45), text("USUARIO", 20)}},
    };
    return tables;
}

const TableDef& catalogueTable(const QString& name) {
    for (const TableDef& table : catalogueTables())
        if (table.name.compare(name, Qt::CaseInsensitive) == 0) return table;
    throw data::DatabaseError(QStringLiteral("The catalogue has no table %1.").arg(name).toStdString());
}

QString createTableStatement(const TableDef& table) {
    QStringList columns;
    for (const data::FieldDef& field : table.fields) columns << columnDefinition(field);
    // Example: clientes gives "CREATE TABLE clientes (ID INTEGER PRIMARY KEY AUTOINCREMENT,
    // CLIENTE VARCHAR(45) CHECK (length(CLIENTE) <= 45))".
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

void createEmptyCatalogue(const QString& path) {
    // isSymLink catches a dangling link, for which exists() is false because it follows the link.
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        throw data::DatabaseError(QStringLiteral("%1 already exists; a catalogue is never written over a file.")
                                .arg(path)
                                .toStdString());
    {
        // NewOnly creates the file atomically, so a file appearing meanwhile is not overwritten either.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw data::DatabaseError(
                QStringLiteral("Could not create %1: %2").arg(path, file.errorString()).toStdString());
    }
    // The empty file is closed on leaving the block above, before the connection opens it.
    try {
        data::Connection connection;
        connection.addParam(QStringLiteral("Database=") + path);
        connection.addParam(QStringLiteral("DriverID=") + QLatin1String(data::kDriverIdAccess));
        connection.connect();
        QSqlDatabase db = connection.database();
        // All tables and the index are created in one transaction, so a failure leaves none of
        // them.
        if (!db.transaction()) throw data::DatabaseError(db.lastError().text().toStdString());
        QStringList statements;
        for (const TableDef& table : catalogueTables()) statements << createTableStatement(table);
        // The browser lists clips by code.
        statements << QStringLiteral("CREATE INDEX clips_codigo ON clips (CODIGO)");
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                const QString error = query.lastError().text();
                // The error text is read before the rollback, so the rollback cannot replace the
                // message.
                db.rollback();
                throw data::DatabaseError(
                    QStringLiteral("Could not write the catalogue %1: %2").arg(path, error).toStdString());
            }
        }
        if (!db.commit()) throw data::DatabaseError(db.lastError().text().toStdString());
    } catch (...) {
        // The connection has already been destroyed on leaving the try block, so the file is
        // removed closed. A failed creation leaves no file behind, and the original error is
        // rethrown.
        QFile::remove(path);
        throw;
    }
}

}  // namespace catalogue
