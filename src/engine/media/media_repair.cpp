/*
 * Detects cut AVI and Matroska files, measures their length by reading packets, and rewrites them
 * by stream copy. lacksIndexOrLength and scannedLength each open the file with the caller's time
 * limit, and read only headers or packets. rewriteComplete opens under a thirty-minute limit and
 * probes the streams. It then builds an output context of the same container with a map from input
 * to output streams, copies packets interleaved, and writes a trailer. Every failure after the
 * output context exists goes through one path that frees it and deletes the target.
 */
#include "engine/media/media_repair.h"

#include "engine/media/local_media_input.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
}

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

namespace {

// A file rewritten this long is given up: a file of hours copies in well under it.
constexpr std::chrono::minutes kRewriteTimeLimit{30};

struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

// Closes the output file only when the muxer uses one (no AVFMT_NOFILE) and it was opened, then
// frees the context; it runs on every early return.
struct OutputClose {
    void operator()(AVFormatContext* context) const {
        if (context->pb != nullptr && !(context->oformat->flags & AVFMT_NOFILE)) avio_closep(&context->pb);
        avformat_free_context(context);
    }
};

bool isAvi(const AVFormatContext& context) {
    return context.iformat != nullptr && std::string_view(context.iformat->name) == "avi";
}

// The Matroska demuxer's name is a list, so only its prefix is compared.
bool isMatroska(const AVFormatContext& context) {
    return context.iformat != nullptr && std::string_view(context.iformat->name).find("matroska") == 0;
}

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

}  // namespace

bool lacksIndexOrLength(const std::string& path, std::chrono::milliseconds timeLimit) {
    std::optional<LocalMediaInput> input = openLocalMediaInput(path, timeLimit);
    if (!input) return false;
    const AVFormatContext& context = *input->get();
    if (isMatroska(context)) return context.duration == AV_NOPTS_VALUE || context.duration <= 0;
    if (!isAvi(context)) return false;
    // The header's frame counts are written when the file is finished; a cut file has none.
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVStream* stream = context.streams[i];
        // One stream with a positive duration means the header was finished. A file with no
        // streams is not reported as cut.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) return false;
    }
    return context.nb_streams > 0;
}

std::optional<double> scannedLength(const std::string& path, std::chrono::milliseconds timeLimit) {
    std::optional<LocalMediaInput> input = openLocalMediaInput(path, timeLimit);
    if (!input) return std::nullopt;
    AVFormatContext& context = *input->get();
    PacketPtr packet(av_packet_alloc());
    if (!packet) return std::nullopt;
    double end = 0;
    while (av_read_frame(&context, packet.get()) >= 0) {
        const AVStream* stream = context.streams[packet->stream_index];
        const int64_t at = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (at != AV_NOPTS_VALUE) {
            const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
            // Example: time base 1/1000, start 0, last pts 9960 and duration 40 give (9960 - 0 +
            // 40) / 1000 = 10.0 seconds. The largest end over all streams is kept, as packets need
            // not come in time order.
            const double seconds = (at - start + packet->duration) * av_q2d(stream->time_base);
            if (seconds > end) end = seconds;
        }
        av_packet_unref(packet.get());
        // At the deadline the partial maximum is discarded rather than returned as a length that
        // is too short.
        if (input->expired()) return std::nullopt;
    }
    return end > 0 ? std::optional<double>(end) : std::nullopt;
}

std::string rewriteComplete(const std::string& source, const std::string& target) {
    std::optional<LocalMediaInput> input =
        openLocalMediaInput(source, std::chrono::duration_cast<std::chrono::milliseconds>(kRewriteTimeLimit));
    if (!input) return "the file cannot be opened";
    AVFormatContext& in = *input->get();
    if (avformat_find_stream_info(&in, nullptr) < 0) return "its streams cannot be read";
    const char* container = isAvi(in) ? "avi" : isMatroska(in) ? "matroska" : nullptr;
    if (container == nullptr) return "it is neither AVI nor Matroska";

    AVFormatContext* made = nullptr;
    if (avformat_alloc_output_context2(&made, nullptr, container, target.c_str()) < 0 || made == nullptr)
        return "the container cannot be written";
    std::unique_ptr<AVFormatContext, OutputClose> out(made);
    // Entries stay -1 for streams other than video, audio and subtitles; their packets are dropped
    // in the copy loop.
    std::vector<int> map(in.nb_streams, -1);
    for (unsigned i = 0; i < in.nb_streams; ++i) {
        const AVCodecParameters* parameters = in.streams[i]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_VIDEO && parameters->codec_type != AVMEDIA_TYPE_AUDIO &&
            parameters->codec_type != AVMEDIA_TYPE_SUBTITLE)
            continue;
        AVStream* stream = avformat_new_stream(out.get(), nullptr);
        if (stream == nullptr || avcodec_parameters_copy(stream->codecpar, parameters) < 0)
            return "a stream cannot be copied";
        // AVI keeps the tag it had; Matroska chooses its own codec ids.
        if (!isAvi(in)) stream->codecpar->codec_tag = 0;
        stream->time_base = in.streams[i]->time_base;
        stream->avg_frame_rate = in.streams[i]->avg_frame_rate;
        stream->r_frame_rate = in.streams[i]->r_frame_rate;
        map[i] = stream->index;
    }
    const auto fail = [&](const std::string& why) {
        // Freeing the output closes the target before it is deleted.
        out.reset();
        std::remove(target.c_str());
        return why;
    };
    int rc = avio_open(&out->pb, target.c_str(), AVIO_FLAG_WRITE);
    if (rc < 0) return fail("the new file cannot be created: " + errorText(rc));
    rc = avformat_write_header(out.get(), nullptr);
    if (rc < 0) return fail("the new file's header cannot be written: " + errorText(rc));
    PacketPtr packet(av_packet_alloc());
    if (!packet) return fail("out of memory");
    while ((rc = av_read_frame(&in, packet.get())) >= 0) {
        const int index = packet->stream_index;
        if (index < 0 || index >= static_cast<int>(map.size()) || map[index] < 0) {
            av_packet_unref(packet.get());
            continue;
        }
        AVStream* to = out->streams[map[index]];
        // avformat_write_header may replace the time base set above with the muxer's own, so
        // timestamps are rescaled to the output stream's final one.
        av_packet_rescale_ts(packet.get(), in.streams[index]->time_base, to->time_base);
        packet->stream_index = to->index;
        // The input's byte position means nothing in the new file.
        packet->pos = -1;
        rc = av_interleaved_write_frame(out.get(), packet.get());
        if (rc < 0) return fail("writing the new file failed: " + errorText(rc));
        if (input->expired()) return fail("it took too long");
    }
    // The cut end of the file is its end: the last packet may be partial, everything before it is whole.
    if (rc != AVERROR_EOF && rc < 0 && input->expired()) return fail("it took too long");
    rc = av_write_trailer(out.get());
    if (rc < 0) return fail("the new file cannot be finished: " + errorText(rc));
    // The close is checked because buffered data is written only then; a failed flush would leave
    // a short file, so the target is removed.
    if (avio_closep(&out->pb) < 0) return fail("the new file cannot be closed");
    return {};
}

}  // namespace engine
