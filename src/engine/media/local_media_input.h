#pragma once
// Opening a local media file with libavformat the one safe way the engine uses: regular files only
// (a FIFO or a device would block beyond any deadline), through the file protocol alone (a name with a
// colon is not a URL, and references inside the file cannot reach the network), every read bounded by
// a deadline. Engine-internal.

extern "C" {
#include <libavformat/avformat.h>
}

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace engine {

struct AvInputClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};

// An opened file. The context's interrupt callback points at the deadline, which lives on the heap
// so that moving the input keeps it valid, and which outlives the context (members go in reverse).
class LocalMediaInput {
public:
    AVFormatContext* get() const { return context_.get(); }
    // True once the deadline has passed: an interrupted probe can succeed with half an answer.
    bool expired() const;

private:
    friend std::optional<LocalMediaInput> openLocalMediaInput(const std::string&, std::chrono::milliseconds);
    std::unique_ptr<std::chrono::steady_clock::time_point> deadline_;
    std::unique_ptr<AVFormatContext, AvInputClose> context_;
};

// Opens `path` (headers only; no stream probe), or nothing when it is not a regular file or cannot
// be opened within `timeLimit`.
std::optional<LocalMediaInput> openLocalMediaInput(const std::string& path,
                                                   std::chrono::milliseconds timeLimit);

}  // namespace engine
