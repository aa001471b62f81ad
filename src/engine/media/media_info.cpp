#include "engine/media/media_info.h"

#include "engine/media/local_media_input.h"
#include "engine/media/media_repair.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/dict.h>
#include <libavutil/rational.h>
}

#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>

namespace engine {

namespace {

constexpr const char* kNotAvailable = "N/A";

// Seconds with six decimals, as printf("%f") writes them in the C locale; the program runs under the
// operator's locale, so printf itself could write a decimal comma here.
std::string secondsText(int64_t timestamp, AVRational timeBase) {
    if (timestamp == AV_NOPTS_VALUE) return kNotAvailable;
    const double seconds = timestamp * av_q2d(timeBase);
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, seconds, std::chars_format::fixed, 6);
    if (result.ec != std::errc()) return kNotAvailable;
    return std::string(buffer, result.ptr);
}

AVStream* firstVideoStream(const AVFormatContext& context) {
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        AVStream* stream = context.streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO &&
            !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            return stream;
    }
    return nullptr;
}

std::string displayAspectRatio(AVFormatContext& context, AVStream& stream) {
    const AVRational sar = av_guess_sample_aspect_ratio(&context, &stream, nullptr);
    if (sar.num == 0) return kNotAvailable;
    AVRational dar{0, 1};
    av_reduce(&dar.num, &dar.den, int64_t{stream.codecpar->width} * sar.num,
              int64_t{stream.codecpar->height} * sar.den, 1024 * 1024);
    return std::to_string(dar.num) + ":" + std::to_string(dar.den);
}

void readVideo(AVFormatContext& context, MediaInfo& info) {
    AVStream* stream = firstVideoStream(context);
    for (const char* name : {kInfoVideoCodec, kInfoVideoCodecName, kInfoVideoCodecTag, kInfoVideoWidth,
                             kInfoVideoHeight, kInfoVideoDisplayAr, kInfoVideoDuration})
        info[name] = std::string();
    if (stream == nullptr) return;

    const AVCodecParameters& parameters = *stream->codecpar;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    info[kInfoVideoCodec] = descriptor ? descriptor->name : "unknown";
    info[kInfoVideoCodecName] = descriptor && descriptor->long_name ? descriptor->long_name : "unknown";
    char tag[AV_FOURCC_MAX_STRING_SIZE] = {};
    info[kInfoVideoCodecTag] = av_fourcc_make_string(tag, parameters.codec_tag);
    info[kInfoVideoWidth] = std::to_string(parameters.width);
    info[kInfoVideoHeight] = std::to_string(parameters.height);
    info[kInfoVideoDisplayAr] = displayAspectRatio(context, *stream);
    info[kInfoVideoDuration] = stream->duration != AV_NOPTS_VALUE
                                   ? secondsText(stream->duration, stream->time_base)
                                   : secondsText(context.duration, AV_TIME_BASE_Q);
}

}  // namespace

std::optional<MediaInfo> readMediaInfo(const std::string& path, std::chrono::milliseconds timeLimit) {
    std::optional<LocalMediaInput> input = openLocalMediaInput(path, timeLimit);
    if (!input) return std::nullopt;

    // Same probe as ffprobe (default probe size and analysis duration), so the values agree with it.
    if (avformat_find_stream_info(input->get(), nullptr) < 0) return std::nullopt;
    // An interrupted probe can still return success with half the picture; that is no answer either.
    if (input->expired()) return std::nullopt;

    AVFormatContext& context = *input->get();
    MediaInfo info;
    info[kInfoFormat] = context.iformat && context.iformat->name ? context.iformat->name : "";
    readVideo(context, info);
    // A recording cut by a killed program has no length in its header until it is repaired: its
    // length is then the time of its last packet.
    if (!info[kInfoVideoCodec].empty() && lacksIndexOrLength(path, timeLimit))
        if (const std::optional<double> length = scannedLength(path, timeLimit))
            info[kInfoVideoDuration] =
                secondsText(static_cast<int64_t>(*length * AV_TIME_BASE), AV_TIME_BASE_Q);
    info[kInfoBitrate] = context.bit_rate > 0 ? std::to_string(context.bit_rate / 1000) : kNotAvailable;
    const int64_t size = context.pb ? avio_size(context.pb) : -1;
    info[kInfoSize] = size >= 0 ? std::to_string(size) : kNotAvailable;
    return info;
}

}  // namespace engine
