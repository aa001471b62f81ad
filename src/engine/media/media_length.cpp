#include "engine/media/media_length.h"

#include "engine/media/local_media_input.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

namespace engine {

std::optional<double> readMediaLength(const std::string& path, std::chrono::milliseconds timeLimit) {
    std::optional<LocalMediaInput> input = openLocalMediaInput(path, timeLimit);
    if (!input) return std::nullopt;

    AVFormatContext& context = *input->get();
    // Some containers (MPEG-TS, raw streams) only know their length once the streams are probed.
    if (context.duration == AV_NOPTS_VALUE && avformat_find_stream_info(&context, nullptr) < 0)
        return std::nullopt;
    if (input->expired() || context.duration == AV_NOPTS_VALUE || context.duration <= 0) return std::nullopt;
    return static_cast<double>(context.duration) / AV_TIME_BASE;
}

}  // namespace engine
