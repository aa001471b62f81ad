#pragma once
// Reads the built-in test pattern's frame stamp (32 blocks across the top of the picture, the frame
// count most significant bit first, white for 1) from every picture of a media file, through ffmpeg:
// the top of each picture is averaged down to one row of 32 grey values, one per block.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

#include "support/media_fixtures.h"

namespace testing_support {

// The count drawn in 32 block averages (0-255, left to right); -1 when a block is neither clearly
// white nor clearly black.
inline std::int64_t stampFromBlocks(const unsigned char* blocks) {
    std::uint32_t count = 0;
    for (int i = 0; i < 32; ++i) {
        const int level = blocks[i];
        if (level > 96 && level < 160) return -1;
        count = (count << 1) | (level >= 160 ? 1u : 0u);
    }
    return count;
}

// The stamp of every picture of `path`, in order (-1 for a picture without a readable stamp); empty
// when ffmpeg cannot read the file.
inline std::vector<std::int64_t> fileStamps(const QString& path) {
    // Two thirds of the stamp's lines, so that the scaling never reaches the picture below it.
    const ToolRun run =
        runTool("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-map", "0:v:0", "-fps_mode", "passthrough",
                           "-vf", "crop=iw:max(1\\,trunc(ih*27/1080)):0:0,scale=32:1:flags=area", "-f",
                           "rawvideo", "-pix_fmt", "gray", "-"});
    std::vector<std::int64_t> stamps;
    if (!run.finished || run.exitCode != 0) return stamps;
    const auto* data = reinterpret_cast<const unsigned char*>(run.output.constData());
    for (qsizetype at = 0; at + 32 <= run.output.size(); at += 32)
        stamps.push_back(stampFromBlocks(data + at));
    return stamps;
}

}  // namespace testing_support
