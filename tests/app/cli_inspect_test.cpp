/*
 * Runs --inspect in-process through app::runCommand, capturing stdout and stderr with gtest's
 * capture hooks. One test makes a 720x576 MPEG-2 MXF clip with PCM sound and checks the start and
 * the end of the printed summary. The other checks that a text file and a missing path each exit
 * with 1, print nothing on stdout and name their reason on stderr.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/command_line.h"
#include "support/media_fixtures.h"

namespace {

TEST(CliInspect, PrintsSummaryThenClassAndExitsZero) {
    QTemporaryDir folder;
    const QString clip = folder.filePath("pal.mxf");
    ASSERT_TRUE(testing_support::makeTestClip(clip, "720x576", {"-c:v", "mpeg2video", "-c:a", "pcm_s16le"}));

    testing::internal::CaptureStdout();
    const int status = app::runCommand({"--inspect", clip});
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0);
    // Only the start and end of the line are fixed; the fields between them are not compared.
    const std::string start =
        "Formato: mxf Tipo: mpeg2video Codec: MPEG-2 video Tag: [0][0][0][0] Tamanho: 720X576 ";
    EXPECT_EQ(printed.substr(0, start.size()), start);
    // The summary ends with the clip's size in bytes, read here from the file itself, followed by
    // a final ND line.
    const std::string end = " Size: " + std::to_string(QFile(clip).size()) + "\nND\n";
    ASSERT_GE(printed.size(), end.size());
    EXPECT_EQ(printed.substr(printed.size() - end.size()), end);
}

TEST(CliInspect, UnreadableFileExitsOneWithAReason) {
    QTemporaryDir folder;
    const QString text = folder.filePath("notes.mov");
    {
        QFile file(text);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a clip\n");
    }
    struct Case {
        const char* name;
        QString path;
        const char* reason;
    } cases[] = {
        {"not media", text, "it is not a media file that can be read"},
        {"missing", folder.filePath("gone.mov"), "the file does not exist"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = app::runCommand({"--inspect", c.path});
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(printed, "") << c.name;
        // Searched for rather than compared whole, so other text around the message does not fail
        // the case.
        EXPECT_NE(message.find("Cannot inspect " + c.path.toStdString() + ": " + c.reason + "."),
                  std::string::npos)
            << c.name << ": " << message;
    }
}

}  // namespace
