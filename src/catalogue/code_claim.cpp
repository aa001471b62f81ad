#include "catalogue/code_claim.h"

#include <QSqlError>
#include <QSqlQuery>

#include "data/connection.h"
#include "data/database_error.h"

namespace catalogue {

namespace {

// The one number every desk locks on a server while it chooses a code ("VARNELCD" in ASCII).
constexpr qint64 kCodeLockKey = 0x5641524E454C4344;
// How long a desk waits for another desk's REC to write its row. A file waits as long through its
// busy time-out.
constexpr int kServerLockWaitMs = 5000;
// Codes looked up together while searching for a free one.
constexpr int kCodesPerLook = 32;

void run(QSqlQuery& query, const QString& statement, const char* what) {
    if (!query.exec(statement))
        throw data::DatabaseError(QStringLiteral("The catalogue could not %1: %2")
                                      .arg(QString::fromLatin1(what), query.lastError().text().trimmed())
                                      .toStdString());
}

}  // namespace

CodeClaim::CodeClaim(data::Connection& connection) : connection_(connection) {
    if (!connection_.isConnected()) throw data::DatabaseError("The catalogue is not connected.");
    QSqlQuery query(connection_.database());
    if (connection_.backend() == data::Backend::Postgres) {
        run(query, QStringLiteral("set lock_timeout = %1").arg(kServerLockWaitMs), "prepare a new code");
        const bool locked = query.exec(QStringLiteral("select pg_advisory_lock(%1)").arg(kCodeLockKey));
        const QString why = query.lastError().text().trimmed();
        query.exec(QStringLiteral("set lock_timeout = 0"));
        if (!locked)
            throw data::DatabaseError(
                QStringLiteral("Another desk is starting a recording and the catalogue is busy: %1")
                    .arg(why)
                    .toStdString());
    } else {
        run(query, QStringLiteral("BEGIN IMMEDIATE"), "reserve a new code");
    }
    held_ = true;
}

CodeClaim::~CodeClaim() { release(); }

void CodeClaim::release() {
    if (!held_) return;
    held_ = false;
    QSqlQuery query(connection_.database());
    if (connection_.backend() == data::Backend::Postgres) {
        // A session that was lost took its lock with it.
        query.exec(QStringLiteral("select pg_advisory_unlock(%1)").arg(kCodeLockKey));
        return;
    }
    if (connection_.inTransaction()) query.exec(QStringLiteral("ROLLBACK"));
}

QSet<QString> CodeClaim::taken(const QStringList& codes) const {
    QSet<QString> found;
    if (codes.isEmpty()) return found;
    QStringList marks;
    for (qsizetype i = 0; i < codes.size(); ++i) marks << QStringLiteral("?");
    QSqlQuery query(connection_.database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("select CODIGO from clips where CODIGO in (%1)").arg(marks.join(','))))
        throw data::DatabaseError(query.lastError().text().toStdString());
    for (const QString& code : codes) query.addBindValue(code);
    if (!query.exec())
        throw data::DatabaseError(QStringLiteral("The catalogue could not look up clip codes: %1")
                                      .arg(query.lastError().text().trimmed())
                                      .toStdString());
    while (query.next()) found.insert(query.value(0).toString());
    return found;
}

qint64 CodeClaim::firstFree(qint64 from, const std::function<QString(qint64)>& codeText,
                            const std::function<bool(qint64)>& alsoTaken) const {
    for (qint64 first = from;; first += kCodesPerLook) {
        QStringList codes;
        for (qint64 n = first; n < first + kCodesPerLook; ++n) codes << codeText(n);
        const QSet<QString> inCatalogue = taken(codes);
        for (qint64 n = first; n < first + kCodesPerLook; ++n) {
            if (inCatalogue.contains(codes[static_cast<qsizetype>(n - first)])) continue;
            if (alsoTaken && alsoTaken(n)) continue;
            return n;
        }
    }
}

void CodeClaim::commit() {
    if (!held_) return;
    if (connection_.backend() == data::Backend::Postgres) {
        // Rows on a server are written for good as they are posted; only the lock is held.
        release();
        return;
    }
    // A failed write may have undone the whole transaction already (a full disk, say).
    if (!connection_.inTransaction()) {
        held_ = false;
        throw data::DatabaseError("The catalogue undid the new clip's row before it was kept.");
    }
    QSqlQuery query(connection_.database());
    if (!query.exec(QStringLiteral("COMMIT"))) {
        const QString why = query.lastError().text().trimmed();
        release();
        throw data::DatabaseError(
            QStringLiteral("The catalogue could not keep the new clip's row: %1").arg(why).toStdString());
    }
    held_ = false;
}

}  // namespace catalogue
