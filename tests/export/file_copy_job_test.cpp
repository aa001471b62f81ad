// The copy worker on real files: the bytes and the modification time arrive, a file of the same
// name is replaced only by a complete copy, and a copy that fails for want of room, is cancelled
// or has no source leaves neither a partial file under the final name nor a temporary one. Both
// ways of writing the copy (unnamed until complete, hidden temporary name) are covered.

#include "export/file_copy_job.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <optional>
#include <system_error>

#include "export/storage_fixture.h"
#include "support/wait.h"

using exporting::FileCopyJob;
using storage_testing::allEntries;
using testing_support::waitUntil;

namespace {

// What the job told, in order of arrival.
struct Recorder {
    // Set only by beforeOpen. It stays empty when the job never reached opening the source, which
    // the error test uses to tell a missing source from a missing folder.
    std::optional<qint64> openedSize;
    // Every progress value in arrival order. The tests check only that there is at least one and
    // that the last equals the full size.
    QList<qint64> progress;
    // Empty until afterCopy arrives. ended() and every waitUntil poll it, and OneCopyAtATime
    // resets it so it can wait for a second copy's end.
    std::optional<FileCopyJob::Outcome> outcome;
    QString error;

    // Each lambda captures this, so a Recorder must stay at one address while the job can still
    // signal. The descriptor test keeps its recorders in a std::deque for that reason, since
    // emplace_back never moves the elements already there.
    explicit Recorder(FileCopyJob& job) {
        QObject::connect(&job, &FileCopyJob::beforeOpen, &job, [this](qint64 size) { openedSize = size; });
        QObject::connect(&job, &FileCopyJob::progress, &job, [this](qint64 copied) { progress << copied; });
        QObject::connect(&job, &FileCopyJob::afterCopy, &job,
                         [this](FileCopyJob::Outcome o, const QString& e) {
                             outcome = o;
                             error = e;
                         });
    }
    bool ended() const { return outcome.has_value(); }
};

// Builds the expected text for an errno value from the system's own message table, so no fixed
// wording is written into the tests.
QString reasonOf(int error) { return QString::fromStdString(std::system_category().message(error)); }

// Gives an empty array when the file cannot be opened, so a missing destination never equals
// non-empty expected data.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct Mode {
    const char* name;
    bool unnamed;
};
// Tests that loop over this run each case once with setUseUnnamedFile(true) and once with false.
constexpr Mode kModes[] = {{"unnamed until complete", true}, {"hidden temporary name", false}};

}  // namespace

TEST(FileCopyJob, CopiesTheBytesAndTheModificationTimeAndReplacesAFileOfTheSameName) {
    struct Case {
        const char* name;
        bool existing;
    };
    const Case cases[] = {{"new file", false}, {"replaces a file of the same name", true}};
    for (const Mode& mode : kModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.name);
            QTemporaryDir from, to;
            const QString source = from.filePath("00000042.mxf");
            const QString destination = to.filePath("00000042.mxf");
            // (40 << 20) + 12345 is 41,943,040 + 12,345 = 41,955,385 bytes.
            const QByteArray data =
                storage_testing::randomBytes((40 << 20) + 12345);  // several blocks, odd tail
            ASSERT_TRUE(storage_testing::writeFile(source, data));
            // The source is aged so that its modification time differs from a fresh write.
            // Otherwise the time comparison below could pass even if the time were never copied.
            ASSERT_TRUE(storage_testing::ageFile(source, 86400 * 3));
            if (c.existing) {
                ASSERT_TRUE(storage_testing::writeFile(destination, "an older take"));
            }

            FileCopyJob job;
            job.setUseUnnamedFile(mode.unnamed);
            Recorder seen(job);
            // start returns at once and the copy runs on, so the job still reports running on the
            // next line.
            ASSERT_TRUE(job.start(source, destination));
            EXPECT_TRUE(job.isRunning());
            ASSERT_TRUE(waitUntil([&] { return seen.ended(); }, 60000));

            EXPECT_EQ(*seen.outcome, FileCopyJob::Outcome::Copied) << seen.error.toStdString();
            EXPECT_FALSE(job.isRunning());
            // beforeOpen carries the source's whole size, not a first block.
            EXPECT_EQ(seen.openedSize, data.size());
            ASSERT_FALSE(seen.progress.isEmpty());
            EXPECT_EQ(seen.progress.last(), data.size());
            EXPECT_TRUE(contents(destination) == data);
            EXPECT_EQ(storage_testing::modificationNs(destination), storage_testing::modificationNs(source));
            // allEntries lists the destination folder, so any leftover temporary entry would
            // appear as a second name.
            EXPECT_EQ(allEntries(to.path()), QStringList{"00000042.mxf"}) << "no temporary name is left";
        }
    }
}

TEST(FileCopyJob, ACopyThatRunsOutOfRoomLeavesNothingAndKeepsTheOlderFile) {
    struct Case {
        const char* name;
        bool existing;
    };
    const Case cases[] = {{"no file of that name", false}, {"an older file of that name", true}};
    for (const Mode& mode : kModes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ", " + c.name);
            QTemporaryDir from, to;
            // The "2m" RAM disk is mounted over the destination folder. The test is skipped, not
            // failed, where that mount is refused.
            storage_testing::SmallRamDisk disk(to.path(), "2m");
            if (!disk.mounted())
                GTEST_SKIP() << "cannot mount a small RAM disk here: " << disk.error().toStdString();
            const QString source = from.filePath("clip.mov");
            const QString destination = to.filePath("clip.mov");
            // 8 << 20 is 8,388,608 bytes, four times the disk's size, so the copy must hit ENOSPC
            // partway.
            ASSERT_TRUE(storage_testing::writeFile(source, storage_testing::randomBytes(8 << 20)));
            // 100 << 10 is 102,400 bytes. This fits on the small disk, so only the new copy runs
            // out of room.
            const QByteArray older = storage_testing::randomBytes(100 << 10);
            if (c.existing) {
                ASSERT_TRUE(storage_testing::writeFile(destination, older));
            }

            FileCopyJob job;
            job.setUseUnnamedFile(mode.unnamed);
            Recorder seen(job);
            ASSERT_TRUE(job.start(source, destination));
            ASSERT_TRUE(waitUntil([&] { return seen.ended(); }, 60000));

            EXPECT_EQ(*seen.outcome, FileCopyJob::Outcome::Failed);
            // The message must carry both the system's ENOSPC text and the full destination path.
            EXPECT_TRUE(seen.error.contains(reasonOf(ENOSPC))) << seen.error.toStdString();
            EXPECT_TRUE(seen.error.contains(destination)) << seen.error.toStdString();
            // Without an older file the folder must end empty. With one, only that name remains,
            // and the next check proves its bytes are unchanged.
            EXPECT_EQ(allEntries(to.path()), c.existing ? QStringList{"clip.mov"} : QStringList{});
            if (c.existing) {
                EXPECT_TRUE(contents(destination) == older) << "the older file is untouched";
            }
        }
    }
}

TEST(FileCopyJob, ACancelledCopyLeavesNothingAndKeepsTheOlderFile) {
    for (const Mode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        QTemporaryDir from, to;
        const QString source = from.filePath("long.mxf");
        const QString destination = to.filePath("long.mxf");
        ASSERT_TRUE(storage_testing::writeFile(source, storage_testing::randomBytes(48 << 20)));
        ASSERT_TRUE(storage_testing::writeFile(destination, "kept"));

        FileCopyJob job;
        job.setUseUnnamedFile(mode.unnamed);
        Recorder seen(job);
        // Cancelled as the copy opens, before its first block: the outcome does not race.
        QObject::connect(&job, &FileCopyJob::beforeOpen, &job, [&job] { job.cancel(); });
        ASSERT_TRUE(job.start(source, destination));
        // The folder is checked as soon as the worker finishes, before the end is awaited. Any
        // temporary file must therefore already be gone, not removed later when the outcome is
        // delivered.
        EXPECT_TRUE(job.waitForWorker(30000));
        EXPECT_EQ(allEntries(to.path()), QStringList{"long.mxf"})
            << "the worker has cleaned up when it is done";
        ASSERT_TRUE(waitUntil([&] { return seen.ended(); }, 30000));

        EXPECT_EQ(*seen.outcome, FileCopyJob::Outcome::Cancelled);
        // A cancel is not an error, so no text comes with it.
        EXPECT_TRUE(seen.error.isEmpty());
        EXPECT_EQ(contents(destination), QByteArray("kept"));
    }
}

TEST(FileCopyJob, ErrorsNameTheFileAndTheSystemsReason) {
    struct Case {
        const char* name;
        bool sourceExists;
        bool destinationFolderExists;
        int error;
        bool namesSource;
    };
    // For a missing source the message names the source file. For a missing destination folder it
    // names the folder, not the file inside it. Both report ENOENT.
    const Case cases[] = {
        {"missing source", false, true, ENOENT, true},
        {"missing destination folder", true, false, ENOENT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir from, to;
        const QString source = from.filePath("gone.avi");
        const QString folder = c.destinationFolderExists ? to.path() : to.filePath("no-such-folder");
        const QString destination = folder + "/gone.avi";
        if (c.sourceExists) {
            ASSERT_TRUE(storage_testing::writeFile(source, "data"));
        }

        FileCopyJob job;
        Recorder seen(job);
        ASSERT_TRUE(job.start(source, destination));
        ASSERT_TRUE(waitUntil([&] { return seen.ended(); }, 30000));

        EXPECT_EQ(*seen.outcome, FileCopyJob::Outcome::Failed);
        EXPECT_EQ(seen.openedSize.has_value(), c.sourceExists) << "before-open only for a source that exists";
        EXPECT_TRUE(seen.error.contains(reasonOf(c.error))) << seen.error.toStdString();
        EXPECT_TRUE(seen.error.contains(c.namesSource ? source : folder)) << seen.error.toStdString();
        // In the missing-folder case to.path() is the folder's parent, so this also proves
        // no-such-folder was not created.
        EXPECT_TRUE(allEntries(to.path()).isEmpty());
    }
}

TEST(FileCopyJob, OneCopyAtATime) {
    QTemporaryDir from, to;
    const QString source = from.filePath("a.mxf");
    ASSERT_TRUE(storage_testing::writeFile(source, storage_testing::randomBytes(4 << 20)));
    FileCopyJob job;
    Recorder seen(job);
    ASSERT_TRUE(job.start(source, to.filePath("a.mxf")));
    // Until its end is delivered, the job counts as running, however fast the worker was.
    EXPECT_FALSE(job.start(source, to.filePath("b.mxf")));
    EXPECT_EQ(job.destination(), to.filePath("a.mxf"));
    ASSERT_TRUE(waitUntil([&] { return seen.ended(); }, 30000));
    EXPECT_EQ(allEntries(to.path()), QStringList{"a.mxf"});
    // Once ended, the next copy starts.
    seen.outcome.reset();
    ASSERT_TRUE(job.start(source, to.filePath("b.mxf")));
    ASSERT_TRUE(waitUntil([&] { return seen.ended(); }, 30000));
    EXPECT_EQ(allEntries(to.path()), (QStringList{"a.mxf", "b.mxf"}));
}

// A desk copies all day: a hundred copies, some of them failing, leave the process with the open
// descriptors it had.
TEST(FileCopyJob, AHundredCopiesLeaveTheOpenDescriptorsAsTheyWere) {
    // Counts this process's open descriptors by listing /proc/self/fd.
    const auto openDescriptors = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    };
    QTemporaryDir from, to;
    const QString source = from.filePath("00000007.avi");
    ASSERT_TRUE(storage_testing::writeFile(source, storage_testing::randomBytes(64 << 10)));
    FileCopyJob job;
    std::deque<Recorder> recorders;  // each stays connected, so each lives to the end
    const auto copyOnce = [&](const QString& what, FileCopyJob::Outcome expected) {
        Recorder& seen = recorders.emplace_back(job);
        ASSERT_TRUE(job.start(what, to.filePath("00000007.avi")));
        ASSERT_TRUE(waitUntil([&] { return seen.ended(); }, 10000));
        EXPECT_EQ(*seen.outcome, expected) << seen.error.toStdString();
    };
    copyOnce(source, FileCopyJob::Outcome::Copied);  // the worker's first-use set-up is not counted
    const qsizetype before = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(i);
        // i % 10 == 9 selects i = 9, 19, …, 99: ten failing copies and ninety good ones.
        const bool failing = i % 10 == 9;
        if (failing) {
            copyOnce(from.filePath("missing.avi"), FileCopyJob::Outcome::Failed);
        } else {
            copyOnce(source, FileCopyJob::Outcome::Copied);
        }
        // An ASSERT inside copyOnce returns only from the lambda, so the loop checks for a fatal
        // failure itself and stops.
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(openDescriptors(), before);
}
