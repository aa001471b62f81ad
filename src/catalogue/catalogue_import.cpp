/*
 * Copies every catalogue table from a table source into an open catalogue and reports what it
 * copied. importCatalogue checks the source's tables and columns before it starts a transaction,
 * then, table by table, empties the target table and inserts each source row through one prepared
 * statement, converting each value with catalogueValue. Every refusal goes through fail as a
 * DatabaseError, and any exception inside the transaction rolls it back before it is rethrown. On
 * PostgreSQL the ID sequences are moved past the copied IDs before the commit. importSummary turns
 * the returned counts into text for the operator.
 */
#include "catalogue/catalogue_import.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "catalogue/schema.h"
#include "data/access_file.h"
#include "data/database_error.h"

namespace catalogue {

namespace {

[[noreturn]] void fail(const QString& text) { throw data::DatabaseError(text.toStdString()); }

// Returns the name as `names` spells it, so later lookups in the source use its exact case;
// returns an empty string when no name matches.
QString findIgnoringCase(const QStringList& names, const QString& name) {
    for (const QString& candidate : names)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0) return candidate;
    return QString();
}

// Where each catalogue column sits in the source's rows.
QList<int> columnPositions(const data::TableSource& source, const QString& sourceTable,
                           const TableDef& table) {
    // The result has one entry per catalogue field, in the field order of `table`, so
    // importCatalogue can bind the value of field c from at[c].
    const QStringList sourceColumns = source.columnNames(sourceTable);
    QList<int> positions;
    QStringList missing;
    for (const data::FieldDef& field : table.fields) {
        const QString found = findIgnoringCase(sourceColumns, field.name);
        if (found.isEmpty()) missing << field.name;
        positions << static_cast<int>(sourceColumns.indexOf(found));
    }
    // Every missing column is named in one error, rather than stopping at the first.
    if (!missing.isEmpty())
        fail(QStringLiteral("%1 is not a catalogue: its table %2 has no column %3.")
                 .arg(source.sourceName(), sourceTable, missing.join(QStringLiteral(", "))));
    return positions;
}

// The value as the catalogue column keeps it. Throws naming the row when it cannot be kept.
QVariant catalogueValue(const QVariant& value, const data::FieldDef& field, const QString& table,
                        const QVariant& id) {
    // A null value stays null for every field type.
    if (value.isNull()) return QVariant();
    const auto refuse = [&](const QString& why) {
        fail(QStringLiteral("Row ID %1 of table %2: %3 %4").arg(id.toString(), table, field.name, why));
    };
    bool ok = true;
    switch (field.type) {
        case data::FieldType::AutoIncrement:
        case data::FieldType::Integer: {
            const qlonglong number = value.toLongLong(&ok);
            if (!ok) refuse(QStringLiteral("is not a whole number (%1).").arg(value.toString()));
            return number;
        }
        case data::FieldType::Real: {
            const double number = value.toDouble(&ok);
            if (!ok) refuse(QStringLiteral("is not a number (%1).").arg(value.toString()));
            return number;
        }
        case data::FieldType::Text: {
            const QString text = value.toString();
            // For example, a Text field of size 20 refuses a 25-character value, naming the row's
            // ID, instead of letting the database cut it short or reject it.
            if (text.size() > field.size)
                refuse(QStringLiteral("holds %1 characters, more than its %2.")
                           .arg(text.size())
                           .arg(field.size));
            return text;
        }
        case data::FieldType::Memo:
            return value.toString();
        case data::FieldType::DateTime:
            // A QDateTime is written as text in this fixed pattern; any other value is passed on
            // as its string form.
            if (value.metaType().id() == QMetaType::QDateTime)
                return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return value.toString();
    }
    return value;
}

void exec(QSqlQuery& query, const QString& statement) {
    if (!query.exec(statement)) fail(query.lastError().text());
}

int rowCount(QSqlDatabase& db, const QString& table) {
    QSqlQuery query(db);
    exec(query, QStringLiteral("SELECT COUNT(*) FROM ") + table);
    // COUNT(*) always gives one row, so next() is not checked.
    query.next();
    return query.value(0).toInt();
}

// A server hands out IDs from a sequence of its own, which must move past the copied IDs.
void advanceKeySequences(QSqlDatabase& db) {
    // Other drivers are skipped.
    if (db.driverName() != QLatin1String("QPSQL")) return;
    for (const TableDef& table : catalogueTables()) {
        QSqlQuery query(db);
        // With MAX(id) = 57 the third argument is true, so the next ID handed out is 58. On an
        // empty table it sets 1 with false, so the next ID is 1.
        exec(query, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'id'), COALESCE(MAX(id), 1), "
                                   "MAX(id) IS NOT NULL) FROM %1")
                        .arg(table.name));
    }
}

}  // namespace

QStringList missingCatalogueTables(const data::TableSource& source) {
    const QStringList present = source.tableNames();
    QStringList missing;
    for (const TableDef& table : catalogueTables())
        if (findIgnoringCase(present, table.name).isEmpty()) missing << table.name;
    return missing;
}

QList<ImportedTable> importCatalogue(const data::TableSource& source, data::Connection& target,
                                     const ImportProgress& progress) {
    const QStringList missing = missingCatalogueTables(source);
    if (!missing.isEmpty())
        fail(QStringLiteral("%1 is not a catalogue: it has no table %2.")
                 .arg(source.sourceName(), missing.join(QStringLiteral(", "))));
    // The column positions are worked out before the transaction starts, so a source missing a
    // column fails with nothing written.
    const QStringList sourceTables = source.tableNames();
    QList<QList<int>> positions;
    for (const TableDef& table : catalogueTables())
        positions << columnPositions(source, findIgnoringCase(sourceTables, table.name), table);

    QSqlDatabase db = target.database();
    const QString targetName = target.param(QStringLiteral("Database"));
    // Every write that follows belongs to this one transaction; the catch below rolls it back on
    // any exception.
    if (!db.transaction()) fail(QStringLiteral("%1: %2").arg(targetName, db.lastError().text()));
    QList<ImportedTable> report;
    try {
        const int clips = rowCount(db, QStringLiteral("clips"));
        // Because the clips table must be empty, `replaced` is always 0 for clips; only the other
        // tables can have rows replaced.
        if (clips > 0)
            fail(QStringLiteral(
                     "%1 already holds %2 clips; a catalogue is imported only into one without clips.")
                     .arg(targetName)
                     .arg(clips));
        for (qsizetype t = 0; t < catalogueTables().size(); ++t) {
            const TableDef& table = catalogueTables()[t];
            ImportedTable done{table.name, 0, rowCount(db, table.name)};
            QSqlQuery query(db);
            // Existing rows are deleted so that copying a row with the same ID cannot clash with
            // them.
            if (done.replaced > 0) exec(query, QStringLiteral("DELETE FROM ") + table.name);
            QStringList names, marks;
            for (const data::FieldDef& field : table.fields) {
                names << field.name;
                marks << QStringLiteral("?");
            }
            if (!query.prepare(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table.name, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))))
                fail(query.lastError().text());
            const QList<int>& at = positions[t];
            source.readRows(findIgnoringCase(sourceTables, table.name), [&](const QVariantList& row) {
                // The value in the table's first catalogue column names the row in error messages.
                const QVariant id = row.value(at[0]);
                for (qsizetype c = 0; c < table.fields.size(); ++c)
                    query.bindValue(static_cast<int>(c),
                                    catalogueValue(row.value(at[c]), table.fields[c], table.name, id));
                // A row the database refuses stops the whole import, and the rows already written
                // are rolled back.
                if (!query.exec())
                    fail(QStringLiteral("Row ID %1 of table %2 could not be written: %3")
                             .arg(id.toString(), table.name, query.lastError().text()));
                ++done.rows;
                // The callback is optional; an empty std::function is skipped.
                if (progress) progress(table.name, done.rows);
            });
            report << done;
        }
        // This runs after every table has been copied, so MAX(id) covers all the copied rows.
        advanceKeySequences(db);
        if (!db.commit()) fail(QStringLiteral("%1: %2").arg(targetName, db.lastError().text()));
    } catch (...) {
        db.rollback();
        throw;
    }
    return report;
}

QList<ImportedTable> importAccessCatalogue(const QString& accessFile, const QString& catalogue,
                                           const ImportProgress& progress) {
    const data::AccessFile source(accessFile);
    // Refused before the target is touched, so a wrong file never opens (or locks) the catalogue.
    const QStringList missing = missingCatalogueTables(source);
    if (!missing.isEmpty())
        fail(QStringLiteral("%1 is not a catalogue: it has no table %2.")
                 .arg(accessFile, missing.join(QStringLiteral(", "))));
    // The target is opened only once the source has passed the table check.
    data::Connection target;
    target.open(catalogue);
    return importCatalogue(source, target, progress);
}

QString importSummary(const QList<ImportedTable>& tables) {
    QStringList lines;
    for (const ImportedTable& table : tables) {
        // For example, a target that held 3 type rows gives "tipos: 12 rows copied (replacing the
        // 3 rows it held)". The lines are joined with newlines and have no trailing newline.
        QString line = QStringLiteral("%1: %2 rows copied").arg(table.name).arg(table.rows);
        if (table.replaced > 0)
            line += QStringLiteral(" (replacing the %1 rows it held)").arg(table.replaced);
        lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace catalogue
