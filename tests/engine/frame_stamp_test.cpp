// The built-in test pattern's frame stamp, read back from recorded files: it counts the pictures from
// the source's start, one by one, at every picture size.

#include "support/frame_stamp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "engine/consumers/writer.h"
#include "engine/sources/live_source.h"
#include "support/wait.h"
#include "test_sources.h"

namespace {

using engine_testing::makeTestSource;
using testing_support::fileStamps;
using testing_support::waitUntil;

// The test pattern's stamp counts the pictures from the source's start, at every picture size.
TEST(FrameStamp, CountsThePicturesOfTheTestPattern) {
    struct Case {
        const char* name;
        int videoCode;
    } cases[] = {{"QVGA", engine::kVideoQvga2997}, {"NTSC 486 lines", engine::kVideoNtsc486}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        auto source = makeTestSource(c.videoCode);
        source->start();
        engine::Writer writer;
        const QString path = dir.filePath("stamped.avi");
        writer.setOutput(path, QString());
        // The newest picture's stamp before the writer starts, and once it has recorded its first: the
        // first recorded picture lies between them, however long the start takes on a loaded machine.
        const auto newest = [&] { return source->property(engine::kPropStatVideoFrames).toLongLong() - 1; };
        const std::int64_t beforeStart = newest();
        writer.start(source.get());
        ASSERT_TRUE(
            waitUntil([&] { return writer.property(engine::kPropStatVideoFrames).toLongLong() > 0; }, 20000));
        const std::int64_t whenRecording = newest();
        ASSERT_TRUE(
            waitUntil([&] { return writer.property(engine::kPropStatVideoTime).toDouble() >= 1.0; }, 20000));
        const std::int64_t live = newest();
        writer.close();
        const std::vector<std::int64_t> stamps = fileStamps(path);
        ASSERT_GE(stamps.size(), 25u);
        for (std::size_t i = 1; i < stamps.size(); ++i)
            ASSERT_EQ(stamps[i], stamps[i - 1] + 1) << "picture " << i;
        EXPECT_GE(stamps.front(), 0);
        // A picture or two already on its way when the writer starts may still reach it.
        EXPECT_GE(stamps.front(), beforeStart - 2) << "the writer records from its start";
        EXPECT_LE(stamps.front(), whenRecording) << "the stamp counts from the source's start";
        EXPECT_NEAR(static_cast<double>(stamps.back()), static_cast<double>(live), 15.0);
    }
}

}  // namespace
