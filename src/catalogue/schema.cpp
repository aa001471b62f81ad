#include "catalogue/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "catalogue/connection.h"
#include "catalogue/database_error.h"

namespace catalogue {

namespace {

FieldDef key() { return {QStringLiteral("ID"), FieldType::AutoIncrement, 0, false, 0}; }
FieldDef text(const char* name, int size) {
    return {QString::fromLatin1(name), FieldType::Text, size, false, 0};
}
FieldDef typed(const char* name, FieldType type) { return {QString::fromLatin1(name), type, 0, false, 0}; }

QString columnDefinition(const FieldDef& field) {
    switch (field.type) {
        case FieldType::AutoIncrement:
            return field.name + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        case FieldType::Integer:
            return field.name + QStringLiteral(" INTEGER");
        case FieldType::Real:
            return field.name + QStringLiteral(" DOUBLE");
        case FieldType::Text:
            return QStringLiteral("%1 VARCHAR(%2) CHECK (length(%1) <= %2)").arg(field.name).arg(field.size);
        case FieldType::Memo:
            return field.name + QStringLiteral(" TEXT");
        case FieldType::DateTime:
            return field.name + QStringLiteral(" DATETIME");
    }
    return field.name;
}

}  // namespace

const QList<TableDef>& catalogueTables() {
    static const QList<TableDef> tables = {
        {QStringLiteral("clips"),
         {key(), text("CODIGO", 25), text("TIPO", 30), text("TITULO", 50), text("ARQUIVO", 255),
          text("CLIENTE", 100), text("INFO", 255), text("GRAFICO", 255), typed("DETALHE", FieldType::Memo),
          text("FORMATO", 255), typed("CUE_IN", FieldType::Real), typed("CUE_OUT", FieldType::Real)}},
        {QStringLiteral("tipos"),
         {key(), text("TIPO", 15), text("DIRETORIO", 255), text("FONT_COLOR", 255),
          text("FONT_BACK_COLOR", 255)}},
        {QStringLiteral("clientes"), {key(), text("CLIENTE", 45)}},
        {QStringLiteral("usuarios"),
         {key(), text("NOME", 255), text("USUARIO", 255), text("SENHA", 255), text("NIVEL", 255)}},
        {QStringLiteral("log"),
         {key(), text("PROGRAMA", 45), text("TITULO", 50), text("DURACAO", 20), text("EXIBIDO", 20),
          typed("HORARIO", FieldType::DateTime), text("CLIENTE", 45), text("USUARIO", 20)}},
    };
    return tables;
}

const TableDef& catalogueTable(const QString& name) {
    for (const TableDef& table : catalogueTables())
        if (table.name.compare(name, Qt::CaseInsensitive) == 0) return table;
    throw DatabaseError(QStringLiteral("The catalogue has no table %1.").arg(name).toStdString());
}

QString createTableStatement(const TableDef& table) {
    QStringList columns;
    for (const FieldDef& field : table.fields) columns << columnDefinition(field);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, columns.join(QStringLiteral(", ")));
}

void createEmptyCatalogue(const QString& path) {
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
        throw DatabaseError(QStringLiteral("%1 already exists; a catalogue is never written over a file.")
                                .arg(path)
                                .toStdString());
    {
        // NewOnly creates the file atomically, so a file appearing meanwhile is not overwritten either.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw DatabaseError(
                QStringLiteral("Could not create %1: %2").arg(path, file.errorString()).toStdString());
    }
    try {
        Connection connection;
        connection.addParam(QStringLiteral("Database=") + path);
        connection.addParam(QStringLiteral("DriverID=") + QLatin1String(kDriverIdAccess));
        connection.connect();
        QSqlDatabase db = connection.database();
        if (!db.transaction()) throw DatabaseError(db.lastError().text().toStdString());
        QStringList statements;
        for (const TableDef& table : catalogueTables()) statements << createTableStatement(table);
        // The browser lists clips by code.
        statements << QStringLiteral("CREATE INDEX clips_codigo ON clips (CODIGO)");
        for (const QString& statement : statements) {
            QSqlQuery query(db);
            if (!query.exec(statement)) {
                const QString error = query.lastError().text();
                db.rollback();
                throw DatabaseError(
                    QStringLiteral("Could not write the catalogue %1: %2").arg(path, error).toStdString());
            }
        }
        if (!db.commit()) throw DatabaseError(db.lastError().text().toStdString());
    } catch (...) {
        QFile::remove(path);
        throw;
    }
}

}  // namespace catalogue
