#pragma once
// One import of an old Access catalogue into a catalogue, run on a thread of its own so the setup
// dialog stays responsive; progress and the outcome arrive on the user-interface thread as
// signals. Owned by the dialog that starts it; destroying it waits for a running import to end.

#include <QObject>
#include <QString>
#include <atomic>
#include <thread>

namespace setup {

class CatalogueImportJob : public QObject {
    Q_OBJECT
public:
    explicit CatalogueImportJob(QObject* parent = nullptr);
    ~CatalogueImportJob() override;

    // Starts copying `accessFile` into the catalogue at `catalogue`; refused (false) while one runs.
    bool start(const QString& accessFile, const QString& catalogue);
    bool isRunning() const { return running_; }

signals:
    // Rows copied so far into `table`, at most a few times a second.
    void progress(const QString& table, int rows);
    // The import ended: `ok` with the rows per table in `text`, or not with the reason in `text`
    // (nothing was written then).
    void finished(bool ok, const QString& text);

private:
    std::thread worker_;
    std::atomic<bool> running_{false};
};

}  // namespace setup
