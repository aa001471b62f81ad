// The desk on real engine objects: what it makes at start-up, the cross-panel requests it carries,
// and the one it answers itself (closing a running export).

#include "app/desk.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "engine/consumers/preview.h"
#include "engine/consumers/writer.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "support/test_desk.h"
#include "support/wait.h"

using testing_support::waitUntil;

// After TestDesk builds the desk, checks the names and properties set on the engine objects and
// which of them run: the live source is running and the export writer only made. Each preview must
// then count more than two video frames within waitUntil's time limit, which shows that frames
// reach it.
TEST(Desk, EngineObjectsAreMadeNamedAndStartedAsTheWindowExpects) {
    testing_support::TestDesk testDesk;
    app::Desk& desk = testDesk.desk;
    EXPECT_EQ(desk.liveSource().name(), "Ingest Live");
    EXPECT_EQ(desk.liveSource().property(engine::kPropVancCapture), "true");
    EXPECT_EQ(desk.recordingWriter().property(engine::kPropPlayWhileRec), "true");
    EXPECT_EQ(desk.recordingWriter().property(engine::kPropEmbedCc), "true");
    EXPECT_EQ(desk.player().name(), "Video Player");
    EXPECT_EQ(desk.liveSource().state(), engine::kStateRunning);
    EXPECT_EQ(desk.exportWriter().state(), engine::kStateClosed) << "made, not started";
    EXPECT_TRUE(
        waitUntil([&] { return desk.previewRec().property(engine::kPropStatVideoFrames).toInt() > 2; }));
    EXPECT_TRUE(
        waitUntil([&] { return desk.previewPlay().property(engine::kPropStatVideoFrames).toInt() > 2; }));
}

// requestExportClose on a closed export writer leaves it closed; on a running one it ends the
// export and leaves a non-empty file.
TEST(Desk, AnExportCloseRequestFinishesARunningExportAndIsHarmlessOtherwise) {
    QTemporaryDir folder;
    testing_support::TestDesk testDesk;
    app::Desk& desk = testDesk.desk;
    engine::Writer& exportWriter = desk.exportWriter();
    // Made before any export has started, this request must change nothing.
    desk.requestExportClose();
    EXPECT_EQ(exportWriter.state(), engine::kStateClosed);

    // The export takes what the player delivers; here its colour bars.
    const QString file = folder.filePath("export.avi");
    exportWriter.setOutput(file, QString());
    exportWriter.start(&desk.player());
    // Waits, for up to 15 seconds, until half a second of video is written, so the close meets an
    // export that already holds data.
    ASSERT_TRUE(waitUntil([&] { return exportWriter.property(engine::kPropStatVideoTime).toDouble() >= 0.5; },
                          15000));
    desk.requestExportClose();
    EXPECT_EQ(exportWriter.state(), engine::kStateClosed);
    // A file with content shows that the running export was finished, not discarded.
    EXPECT_GT(QFileInfo(file).size(), 0);
}

// A desk without engine objects: each request emits its signal once, and setPastaStorage emits
// storageFolderChanged only when the folder differs from the current one, so the second identical
// call adds nothing.
TEST(Desk, RequestsAnnounceTheirSignalsAndTheStorageFolderOnlyItsChanges) {
    app::Desk desk;  // no engine objects needed
    QSignalSpy refresh(&desk, &app::Desk::storageListRefreshRequested);
    QSignalSpy clear(&desk, &app::Desk::recordingCodeClearRequested);
    QSignalSpy status(&desk, &app::Desk::statusTextRequested);
    QSignalSpy folder(&desk, &app::Desk::storageFolderChanged);
    desk.requestStorageListRefresh();
    desk.requestRecordingCodeClear();
    desk.showStatus("mpeg4 320x240");
    desk.setPastaStorage("/srv/Storage");
    desk.setPastaStorage("/srv/Storage");
    EXPECT_EQ(refresh.count(), 1);
    EXPECT_EQ(clear.count(), 1);
    ASSERT_EQ(status.count(), 1);
    EXPECT_EQ(status.first().first().toString(), "mpeg4 320x240");
    ASSERT_EQ(folder.count(), 1) << "setting the same folder again is no change";
    EXPECT_EQ(folder.first().first().toString(), "/srv/Storage");
    // Asking for an engine object before createEngineObjects has run throws std::logic_error.
    EXPECT_THROW(desk.liveSource(), std::logic_error) << "engine objects come with createEngineObjects()";
}
