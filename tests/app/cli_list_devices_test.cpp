/*
 * Runs --list-devices in-process and checks that its captured output names the built-in video and
 * audio test sources, a line of each, and some of their numbered formats; each fragment only has
 * to appear somewhere, so order and other lines are not checked.
 */
#include <gtest/gtest.h>

#include <QString>

#include "app/command_line.h"

namespace {

TEST(ListDevices, PrintsTheBuiltInSourcesWithLinesAndFormatCodes) {
    testing::internal::CaptureStdout();
    const int status = app::runCommand({"--list-devices"});
    const QString output = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(status, 0);
    const char* expected[] = {
        "video device: Test pattern",
        "\n  line: Colour bars\n",
        "\n  format 15: 1080i 29.97",
        "\n  format 31: QVGA 320x240 29.97p\n",
        "audio device: Test tone",
        "\n  line: 1 kHz tone\n",
        "\n  format 4: 48 kHz 16-bit 16 channels\n",
    };
    for (const char* text : expected) EXPECT_TRUE(output.contains(QString::fromUtf8(text))) << text;
}

}  // namespace
