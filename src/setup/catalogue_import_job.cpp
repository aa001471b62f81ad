/*
 * Runs one catalogue import on a std::thread and carries its progress and its end back to this
 * object's thread through queued invocations. start joins any finished thread before it creates
 * the next one. running_ is cleared only when the queued end delivery runs, so a second start is
 * refused until that delivery has run.
 */
#include "setup/catalogue_import_job.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <exception>

#include "catalogue/catalogue_import.h"

namespace setup {

namespace {
// Progress reports are spaced so a large catalogue does not flood the event queue.
constexpr qint64 kProgressIntervalMs = 200;
}  // namespace

CatalogueImportJob::CatalogueImportJob(QObject* parent) : QObject(parent) {}

CatalogueImportJob::~CatalogueImportJob() {
    if (worker_.joinable()) worker_.join();
}

bool CatalogueImportJob::start(const QString& accessFile, const QString& catalogue) {
    if (running_) return false;
    // A previous import may have ended without its thread being joined, and a std::thread must be
    // joined before it is assigned again.
    if (worker_.joinable()) worker_.join();
    running_ = true;
    worker_ = std::thread([this, accessFile, catalogue] {
        QElapsedTimer sinceReport;
        sinceReport.start();
        bool ok = false;
        QString text;
        try {
            const auto tables =
                catalogue::importAccessCatalogue(accessFile, catalogue, [&](const QString& table, int rows) {
                    // Example: reports due at 150 ms are dropped; one at 210 ms is sent and
                    // restarts the timer.
                    if (sinceReport.elapsed() < kProgressIntervalMs) return;
                    sinceReport.restart();
                    QMetaObject::invokeMethod(
                        this, [this, table, rows] { emit progress(table, rows); }, Qt::QueuedConnection);
                });
            ok = true;
            text = catalogue::importSummary(tables);
        } catch (const std::exception& error) {
            text = QString::fromUtf8(error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, ok, text] {
                running_ = false;
                emit finished(ok, text);
            },
            Qt::QueuedConnection);
    });
    return true;
}

}  // namespace setup
