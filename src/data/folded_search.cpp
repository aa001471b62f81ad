#include "data/folded_search.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <map>

#include "data/case_fold.h"
#include "data/database_error.h"

namespace data {

namespace {

// The letters whose folding differs from their lower case (the sharp s, the final sigma, the micro
// sign, the Latin and Armenian ligatures, a few Greek and Latin letters with marks), taken from the
// same folding as the file catalogue's LIKE so that both kinds of catalogue find the same clips.
// Scripts whose folding is their lower case need no entry.
struct FoldDifferences {
    QString from, to;                   // one letter each: translate()
    std::map<QString, QString> spread;  // a letter to several: replace()
};

FoldDifferences foldDifferences() {
    FoldDifferences differences;
    const auto scan = [&](char32_t first, char32_t last) {
        for (char32_t c = first; c <= last; ++c) {
            const QString letter = QString::fromUcs4(&c, 1);
            const QString lower = letter.toLower();
            std::u32string folded;
            appendFolded(c, folded);
            const QString foldedText =
                QString::fromUcs4(folded.data(), static_cast<qsizetype>(folded.size()));
            if (foldedText == lower || lower.size() != 1) continue;
            // What the server's lower() leaves is what has to be mapped on.
            if (foldedText.size() == 1 && !differences.from.contains(lower)) {
                differences.from += lower;
                differences.to += foldedText;
            } else if (foldedText.size() > 1) {
                differences.spread.emplace(lower, foldedText);
            }
        }
    };
    scan(0x80, 0x58F);
    scan(0x1E96, 0x1E9E);
    scan(0xFB00, 0xFB17);
    return differences;
}

QString literal(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Text that is all ASCII (codes, most paths) only needs lower(); the rest also the mapping.
QString functionStatement(bool icu) {
    const FoldDifferences differences = foldDifferences();
    const QString lowered =
        icu ? QStringLiteral("lower($1 collate \"und-x-icu\")") : QStringLiteral("lower($1)");
    QString expression = QStringLiteral("translate(%1, %2, %3)")
                             .arg(lowered, literal(differences.from), literal(differences.to));
    for (const auto& [from, to] : differences.spread)
        expression = QStringLiteral("replace(%1, %2, %3)").arg(expression, literal(from), literal(to));
    return QStringLiteral(
               "create or replace function %1(text) returns text language sql immutable strict "
               "parallel safe as $fold$ select case when octet_length($1) = char_length($1) then "
               "lower($1) else %2 end $fold$")
        .arg(QLatin1String(kFoldFunction), expression);
}

bool run(QSqlDatabase& db, const QString& statement, QString* error = nullptr) {
    QSqlQuery query(db);
    if (query.exec(statement)) return true;
    if (error) *error = query.lastError().text();
    return false;
}

}  // namespace

QString foldedLikeCondition(const QString& column, Backend backend, char escape) {
    const QString escapeClause = QStringLiteral(" escape '%1'").arg(QLatin1Char(escape));
    if (backend == Backend::Sqlite) return column + QStringLiteral(" like ?") + escapeClause;
    return QStringLiteral("%1(%2) like %1(?)").arg(QLatin1String(kFoldFunction), column) + escapeClause;
}

void createServerFolding(Connection& connection) {
    QSqlDatabase db = connection.database();
    // ICU's lower case is the whole of Unicode whatever locale the database was made with; a server
    // built without ICU falls back on the database's own.
    QString error;
    run(db, QStringLiteral("savepoint folding"));
    if (run(db, functionStatement(true), &error)) {
        run(db, QStringLiteral("release savepoint folding"));
        return;
    }
    run(db, QStringLiteral("rollback to savepoint folding"));
    if (!run(db, functionStatement(false), &error))
        throw DatabaseError(QStringLiteral("Could not make the search function of the catalogue: %1")
                                .arg(error)
                                .toStdString());
}

}  // namespace data
