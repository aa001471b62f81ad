#include "engine/media_length.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
}

#include <filesystem>
#include <memory>
#include <system_error>

namespace engine {

namespace {

struct DictionaryFree {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};
using Dictionary = std::unique_ptr<AVDictionary, DictionaryFree>;

struct InputClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using Input = std::unique_ptr<AVFormatContext, InputClose>;

struct ContextFree {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

using Deadline = std::chrono::steady_clock::time_point;

int interruptAtDeadline(void* opaque) {
    return std::chrono::steady_clock::now() >= *static_cast<const Deadline*>(opaque) ? 1 : 0;
}

}  // namespace

std::optional<double> readMediaLength(const std::string& path, std::chrono::milliseconds timeLimit) {
    // Regular files only: a FIFO or a device would block the open beyond any deadline.
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return std::nullopt;

    std::unique_ptr<AVFormatContext, ContextFree> fresh(avformat_alloc_context());
    if (!fresh) return std::nullopt;
    Deadline deadline = std::chrono::steady_clock::now() + timeLimit;
    fresh->interrupt_callback = AVIOInterruptCB{&interruptAtDeadline, &deadline};

    // A local file, never a URL: "file:" keeps a name with a colon from being read as a protocol, and
    // the white list keeps references inside the file from reaching the network.
    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    Dictionary options(rawOptions);
    const std::string url = "file:" + path;
    AVFormatContext* context = fresh.release();
    rawOptions = options.release();
    const int opened = avformat_open_input(&context, url.c_str(), nullptr, &rawOptions);
    options.reset(rawOptions);
    if (opened < 0) return std::nullopt;  // avformat_open_input has freed the context
    Input input(context);

    // Some containers (MPEG-TS, raw streams) only know their length once the streams are probed.
    if (input->duration == AV_NOPTS_VALUE && avformat_find_stream_info(input.get(), nullptr) < 0)
        return std::nullopt;
    if (interruptAtDeadline(&deadline) || input->duration == AV_NOPTS_VALUE || input->duration <= 0)
        return std::nullopt;
    return static_cast<double>(input->duration) / AV_TIME_BASE;
}

}  // namespace engine
