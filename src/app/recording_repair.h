#pragma once
// Repair, at start, of the clips' recordings that a killed program left without their index and
// length (AVI, Matroska): each is rewritten by stream copy beside itself under a hidden name, checked,
// and only then put in the original's place; the original is never touched before that. Runs on a
// thread of its own so the window is at work meanwhile; what it repaired is said in the status bar.
// Owned by the main window; the destructor waits for the file in hand.

#include <QObject>
#include <QStringList>
#include <atomic>
#include <thread>

namespace app {

class RecordingRepair : public QObject {
    Q_OBJECT
public:
    explicit RecordingRepair(QObject* parent = nullptr);
    ~RecordingRepair() override;

    // Looks at `files` (the clips' files; others than AVI and Matroska are passed over) and repairs
    // those that need it. Once.
    void start(const QStringList& files);
    // Repairs one file now, on the calling thread; returns an empty text when it was repaired or
    // needed nothing, else why it stays as it was.
    static QString repair(const QString& file, bool* repaired = nullptr);
    // The hidden name the new file is written under while it is made.
    static QString workName(const QString& file);
    // Waits until the thread is done.
    void wait();

signals:
    // On the user-interface thread, when the files were looked at: a sentence for the status bar,
    // empty when nothing needed repair.
    void finished(const QString& statusText);

private:
    std::thread worker_;
    std::atomic<bool> stopping_{false};
};

}  // namespace app
