#pragma once
// One file copy at a time, run on a worker thread so the window never waits for the disk. The
// copy is written under a temporary name in the destination folder (or as an unnamed file where
// the file system allows it), flushed, given the source's modification time and only then put in
// place under its final name, replacing a file of that name; a failed or cancelled copy leaves
// nothing behind. Owned by the storage browser; lives on the user-interface thread, where every
// signal is emitted.

#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace exporting {

class FileCopyJob : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Copied, Failed, Cancelled };
    Q_ENUM(Outcome)

    explicit FileCopyJob(QObject* parent = nullptr);
    // Cancels a running copy and waits for its worker, which removes what it had written.
    ~FileCopyJob() override;

    // Starts copying `source` to `destination` and returns at once; false, with nothing done,
    // while another copy runs. When the source exists, beforeOpen is emitted before returning.
    bool start(const QString& source, const QString& destination);
    bool isRunning() const { return running_; }
    // The files of the running (or last) copy.
    const QString& source() const { return source_; }
    const QString& destination() const { return destination_; }

    // Asks a running copy to stop between two blocks; it ends with Outcome::Cancelled.
    void cancel();
    // Waits up to `timeoutMs` for the worker to finish its files; true when it has, or when no
    // copy runs. afterCopy still comes later through the event loop.
    bool waitForWorker(int timeoutMs);

    // Where the file system offers unnamed files, the copy is one until it is complete, so that
    // not even a crash leaves a partial file; off, it is written under a hidden temporary name.
    // On by default; tests turn it off to cover the named path.
    void setUseUnnamedFile(bool on) { useUnnamedFile_ = on; }

signals:
    // The source exists and is `size` bytes long; the copy is about to open it.
    void beforeOpen(qint64 size);
    // Bytes of the source done so far (holes of a sparse file count as done); at most about
    // thirty a second, and once with the full size when the data is all written.
    void progress(qint64 copied);
    // The copy has ended, in every case; `error` is the operator's text of a failure, with the
    // system's reason.
    void afterCopy(exporting::FileCopyJob::Outcome outcome, const QString& error);

private:
    // Called on the user-interface thread once the worker is done with the files.
    void finish(Outcome outcome, const QString& error);

    std::thread worker_;
    std::atomic<bool> cancel_{false};
    std::mutex doneMutex_;
    std::condition_variable doneChanged_;
    bool workerDone_ = true;  // guarded by doneMutex_
    bool useUnnamedFile_ = true;
    bool running_ = false;
    QString source_;
    QString destination_;
};

}  // namespace exporting
