// Recordings a killed program left without index or length: found, inspected with the length their
// packets hold, rewritten beside themselves and put in place only once the new file is whole.

#include "app/recording_repair.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "engine/media/media_info.h"
#include "engine/media/media_length.h"
#include "engine/media/media_repair.h"
#include "support/cut_recording.h"
#include "support/media_fixtures.h"
#include "support/wait.h"

namespace {

// SHA-1 of the file's whole contents, used to prove the bytes did not change; an empty array when
// the file cannot be opened.
QByteArray digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

// Reads the media info through the file name in the local file-system encoding; -1 when there is
// no info, so the later "greater than 1 s" check fails instead of the test stopping.
double videoDuration(const QString& path) {
    const auto info = engine::readMediaInfo(QFile::encodeName(path).toStdString());
    return info ? QString::fromStdString(info->at(engine::kInfoVideoDuration)).toDouble() : -1;
}

// Each case cuts a recording with one muxer and checks that it lacks an index or length. The
// inspection must still report over a second of video. The repair must succeed and the file must
// then have a length near that inspected one. No work file may remain, ffmpeg must decode it
// without errors, and a second repair must report nothing done.
TEST(RecordingRepair, ACutAviAndMkvAreInspectedWithTheirLengthThenRepairedInPlace) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        const char* muxer;
        const char* file;
    } cases[] = {{"AVI", "avimux", "cut.avi"}, {"Matroska", "matroskamux", "cut.mkv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.file);
        ASSERT_TRUE(testing_support::makeCutRecording(path, c.muxer));
        const std::string native = QFile::encodeName(path).toStdString();
        ASSERT_TRUE(engine::lacksIndexOrLength(native)) << "the muxer never finished the file";
        const double scanned = videoDuration(path);
        EXPECT_GT(scanned, 1.0) << "the inspection shows the length its packets hold";

        bool repaired = false;
        // An empty string means success; the out flag separately says whether the file was
        // rewritten.
        EXPECT_EQ(app::RecordingRepair::repair(path, &repaired), "");
        EXPECT_TRUE(repaired);

        EXPECT_FALSE(engine::lacksIndexOrLength(native));
        const std::optional<double> length = engine::readMediaLength(native);
        ASSERT_TRUE(length.has_value());
        // A one-second tolerance: a scan of 3.2 s accepts any length from 2.2 to 4.2 s.
        EXPECT_NEAR(*length, scanned, 1.0);
        EXPECT_FALSE(QFile::exists(app::RecordingRepair::workName(path))) << "nothing left beside it";
        const auto decoded =
            testing_support::runTool("ffmpeg", {"-v", "error", "-i", path, "-f", "null", "-"});
        EXPECT_TRUE(decoded.finished && decoded.exitCode == 0) << "it plays";
        // Starts true so that the check proves repair clears the flag on a file that needs
        // nothing.
        bool again = true;
        EXPECT_EQ(app::RecordingRepair::repair(path, &again), "");
        EXPECT_FALSE(again) << "a whole file needs nothing";
    }
}

// A directory at the work name makes writing the new file impossible. Repair must then return a
// non-empty message and leave the flag false. The digest before and after must match, so the
// original is never replaced or touched.
TEST(RecordingRepair, TheOriginalStaysAsItWasWhenTheNewFileCannotBeMade) {
    QTemporaryDir dir;
    const QString path = dir.filePath("cut.avi");
    ASSERT_TRUE(testing_support::makeCutRecording(path, "avimux"));
    const QByteArray before = digest(path);
    // Something already holds the work name: the new file cannot be written there.
    ASSERT_TRUE(QDir().mkpath(app::RecordingRepair::workName(path)));

    // Starts true so that the check proves a failed repair sets it false.
    bool repaired = true;
    EXPECT_NE(app::RecordingRepair::repair(path, &repaired), "");
    EXPECT_FALSE(repaired);
    EXPECT_EQ(digest(path), before);
}

// The thread gets one good cut file, a missing file, a non-media file, an empty name and the first
// file again. It must report once, name the cut file exactly once in native separators, and leave
// that file with its index.
TEST(RecordingRepair, TheThreadReportsWhatItRepairedForTheStatusBar) {
    QTemporaryDir dir;
    const QString cut = dir.filePath("00000001.avi");
    ASSERT_TRUE(testing_support::makeCutRecording(cut, "avimux"));
    app::RecordingRepair repair;
    QSignalSpy finished(&repair, &app::RecordingRepair::finished);
    // Two clips may name one file: it is repaired once.
    repair.start({cut, dir.filePath("missing.avi"), dir.filePath("notes.txt"), QString(), cut});
    // Waits up to 60 s for the single finished signal; its first argument is the report text.
    ASSERT_TRUE(testing_support::waitUntil([&] { return finished.count() == 1; }, 60000));
    const QString text = finished.first().first().toString();
    EXPECT_EQ(text.count(QDir::toNativeSeparators(cut)), 1) << text.toStdString();
    EXPECT_FALSE(engine::lacksIndexOrLength(QFile::encodeName(cut).toStdString()));
}

}  // namespace
