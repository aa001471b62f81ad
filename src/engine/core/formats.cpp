/*
 * Holds the engine's format tables as function-local statics, built on first use and handed out by
 * reference, and finds entries by code with a linear search.
 */
#include "engine/core/formats.h"

namespace engine {

namespace {
// NTSC and PAL pixels are not square: 10/11 and 12/11 give their 4:3 pictures.
VideoFormat sd(int code, const char* name, int height, int num, int den, bool interlaced, int parNum) {
    // Standard-definition entries are always 720 pixels wide, with the pixel aspect parNum/11: PAL
    // passes 12 and gets 12/11.
    return {code, QString::fromLatin1(name), 720, height, num, den, interlaced, parNum, 11};
}
// Every other entry takes square pixels (1/1), so width and height alone give the picture's shape.
VideoFormat hd(int code, const char* name, int width, int height, int num, int den, bool interlaced) {
    return {code, QString::fromLatin1(name), width, height, num, den, interlaced, 1, 1};
}
}  // namespace

// Built once, on the first call, under C++'s thread-safe static initialisation; the reference
// stays valid for the life of the program. Rates are frames per second as fractions: 30000/1001 is
// about 29.97, so the interlaced 1080i lead delivers about 59.94 fields.
const std::vector<VideoFormat>& videoFormatTable() {
    // 1080i 29.97 leads: it is the house format, and an unset list position (0) means the first entry.
    static const std::vector<VideoFormat> table = {
        hd(kVideo1080i2997, "1080i 29.97 (59.94 fields)", 1920, 1080, 30000, 1001, true),
        sd(kVideoNtsc486, "NTSC 480i 29.97 (720x486)", 486, 30000, 1001, true, 10),
        sd(kVideoNtsc480, "NTSC 480i 29.97 (720x480)", 480, 30000, 1001, true, 10),
        sd(kVideoPal, "PAL 576i 25", 576, 25, 1, true, 12),
        sd(kVideo480p5994, "480p 59.94", 480, 60000, 1001, false, 10),
        sd(kVideo576p50, "576p 50", 576, 50, 1, false, 12),
        hd(kVideo720p50, "720p 50", 1280, 720, 50, 1, false),
        hd(kVideo720p5994, "720p 59.94", 1280, 720, 60000, 1001, false),
        hd(kVideo720p60, "720p 60", 1280, 720, 60, 1, false),
        hd(kVideo1080i25, "1080i 25 (50 fields)", 1920, 1080, 25, 1, true),
        hd(kVideo1080i30, "1080i 30 (60 fields)", 1920, 1080, 30, 1, true),
        hd(kVideo1080p2398, "1080p 23.98", 1920, 1080, 24000, 1001, false),
        hd(kVideo1080p24, "1080p 24", 1920, 1080, 24, 1, false),
        hd(kVideo1080p25, "1080p 25", 1920, 1080, 25, 1, false),
        hd(kVideo1080p2997, "1080p 29.97", 1920, 1080, 30000, 1001, false),
        hd(kVideo1080p30, "1080p 30", 1920, 1080, 30, 1, false),
        hd(kVideo1080p50, "1080p 50", 1920, 1080, 50, 1, false),
        hd(kVideo1080p5994, "1080p 59.94", 1920, 1080, 60000, 1001, false),
        hd(kVideo1080p60, "1080p 60", 1920, 1080, 60, 1, false),
        hd(kVideo720p30, "720p 30", 1280, 720, 30, 1, false),
        hd(kVideoVga30, "VGA 640x480 30p", 640, 480, 30, 1, false),
        hd(kVideoQvga2997, "QVGA 320x240 29.97p", 320, 240, 30000, 1001, false),
    };
    return table;
}

const std::vector<AudioFormat>& audioFormatTable() {
    // Here the codes run 1 to 9 in list order, unlike the video table, where code 15 comes first;
    // lookups go by code, never by position.
    static const std::vector<AudioFormat> table = {
        {kAudio48k16Stereo, QStringLiteral("48 kHz 16-bit stereo"), 48000, 2, 16},
        {kAudio48k16Ch4, QStringLiteral("48 kHz 16-bit 4 channels"), 48000, 4, 16},
        {kAudio48k16Ch8, QStringLiteral("48 kHz 16-bit 8 channels"), 48000, 8, 16},
        {kAudio48k16Ch16, QStringLiteral("48 kHz 16-bit 16 channels"), 48000, 16, 16},
        {kAudio48k32Stereo, QStringLiteral("48 kHz 32-bit stereo"), 48000, 2, 32},
        {kAudio48k32Ch8, QStringLiteral("48 kHz 32-bit 8 channels"), 48000, 8, 32},
        {kAudio48k32Ch16, QStringLiteral("48 kHz 32-bit 16 channels"), 48000, 16, 32},
        {kAudio44k16Stereo, QStringLiteral("44.1 kHz 16-bit stereo"), 44100, 2, 16},
        {kAudio48k16Mono, QStringLiteral("48 kHz 16-bit mono"), 48000, 1, 16},
    };
    return table;
}

// Returns a copy of the first entry with `code`, or nothing for a code the table lacks, including
// 0.
std::optional<VideoFormat> videoFormatByCode(int code) {
    for (const VideoFormat& format : videoFormatTable())
        if (format.code == code) return format;
    return std::nullopt;
}

// Same search over the audio table.
std::optional<AudioFormat> audioFormatByCode(int code) {
    for (const AudioFormat& format : audioFormatTable())
        if (format.code == code) return format;
    return std::nullopt;
}

}  // namespace engine
