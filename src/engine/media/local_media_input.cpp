/*
 * Opens a local file with libavformat under a deadline that an interrupt callback checks while a
 * read blocks. openLocalMediaInput accepts regular files only, stores the deadline on the heap and
 * points the fresh context's interrupt callback at it. It then opens the path through the file
 * protocol with a whitelist of "file" alone. expired() applies the same test once the caller's own
 * reads are done.
 */
#include "engine/media/local_media_input.h"

extern "C" {
#include <libavutil/dict.h>
}

#include <filesystem>
#include <system_error>

namespace engine {

namespace {

struct DictionaryFree {
    void operator()(AVDictionary* dictionary) const { av_dict_free(&dictionary); }
};

struct ContextFree {
    void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};

// Returning 1 makes libavformat abort the I/O it is blocked in. `opaque` is always the input's
// heap deadline, which outlives the context.
int interruptAtDeadline(void* opaque) {
    return std::chrono::steady_clock::now() >=
                   *static_cast<const std::chrono::steady_clock::time_point*>(opaque)
               ? 1
               : 0;
}

}  // namespace

bool LocalMediaInput::expired() const { return interruptAtDeadline(deadline_.get()) != 0; }

std::optional<LocalMediaInput> openLocalMediaInput(const std::string& path,
                                                   std::chrono::milliseconds timeLimit) {
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) return std::nullopt;

    LocalMediaInput input;
    input.deadline_ =
        std::make_unique<std::chrono::steady_clock::time_point>(std::chrono::steady_clock::now() + timeLimit);
    std::unique_ptr<AVFormatContext, ContextFree> fresh(avformat_alloc_context());
    if (!fresh) return std::nullopt;
    fresh->interrupt_callback = AVIOInterruptCB{&interruptAtDeadline, input.deadline_.get()};

    AVDictionary* rawOptions = nullptr;
    av_dict_set(&rawOptions, "protocol_whitelist", "file", 0);
    std::unique_ptr<AVDictionary, DictionaryFree> options(rawOptions);
    const std::string url = "file:" + path;
    // Ownership passes to avformat_open_input, which frees the context when it fails and may swap
    // the options dictionary for the entries it did not use; reset then frees whatever remains.
    AVFormatContext* context = fresh.release();
    rawOptions = options.release();
    const int opened = avformat_open_input(&context, url.c_str(), nullptr, &rawOptions);
    options.reset(rawOptions);
    if (opened < 0) return std::nullopt;  // avformat_open_input has freed the context
    input.context_.reset(context);
    return input;
}

}  // namespace engine
