#include "engine/sources/capture_branch.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

#include "engine/captions/cea608_test_signal.h"
#include "engine/core/error.h"
#include "engine/core/format_caps.h"
#include "engine/core/gst_handles.h"
#include "engine/sources/frame_stamp.h"
#include "engine/sources/test_tone.h"

namespace engine {

namespace {

GstElement* add(GstBin* bin, GstElement* element) {
    gst_bin_add(bin, element);
    return element;
}

void link(GstElement* from, GstElement* to) {
    linkChain({from, to}, QStringLiteral("The capture elements %1 and %2 do not fit together."));
}

GstElement* addCapsFilter(GstBin* bin, CapsPtr caps) {
    GstElement* filter = addElement(bin, "capsfilter");
    g_object_set(filter, "caps", caps.get(), nullptr);
    return filter;
}

CapsPtr videoCaps(const char* media, const VideoFormat& format) {
    return CapsPtr(gst_caps_new_simple(media, "width", G_TYPE_INT, format.width, "height", G_TYPE_INT,
                                       format.height, "framerate", GST_TYPE_FRACTION, format.rateNumerator,
                                       format.rateDenominator, nullptr));
}

GstElement* deviceElement(GstBin* bin, const CatalogDevice& device, const char* name) {
    GstElement* element = gst_device_create_element(device.device.get(), name);
    if (element == nullptr)
        throw Error(QStringLiteral("The device \"%1\" cannot be opened.").arg(device.name));
    return add(bin, element);
}

bool hasProperty(GstElement* element, const char* name) {
    return g_object_class_find_property(G_OBJECT_GET_CLASS(element), name) != nullptr;
}

// V4L2 keeps the chosen input on the device itself, so it is set before the source opens it.
void chooseV4l2Input(GstElement* source, const CatalogDevice& device, const QString& line) {
    const int index = static_cast<int>(device.lines.indexOf(line));
    if (index < 0 || device.lines.size() < 2) return;
    gchar* path = nullptr;
    g_object_get(source, "device", &path, nullptr);
    GCharPtr owned(path);
    if (path == nullptr) return;
    const int fd = ::open(path, O_RDWR | O_NONBLOCK);
    if (fd < 0) throw Error(QStringLiteral("The device \"%1\" cannot be opened.").arg(device.name));
    int input = index;
    const bool ok = ::ioctl(fd, VIDIOC_S_INPUT, &input) == 0;
    ::close(fd);
    if (!ok)
        throw Error(QStringLiteral("The device \"%1\" refuses the input \"%2\".").arg(device.name, line));
}

}  // namespace

GstElement* addVideoCapture(GstBin* bin, const CatalogDevice& device, const QString& line,
                            const VideoFormat& format, const CaptureOptions& options) {
    switch (device.backend) {
        case DeviceBackend::TestPattern: {
            GstElement* source = addElement(bin, "videotestsrc", kVideoDeviceElement);
            g_object_set(source, "is-live", TRUE, nullptr);
            gst_util_set_object_arg(G_OBJECT(source), "pattern", "smpte");
            // UYVY: the 8-bit 4:2:2 layout capture cards deliver, so the pattern costs what a card does.
            CapsPtr caps = videoCaps("video/x-raw", format);
            gst_caps_set_simple(caps.get(), "format", G_TYPE_STRING, "UYVY", "pixel-aspect-ratio",
                                GST_TYPE_FRACTION, format.pixelAspectNumerator, format.pixelAspectDenominator,
                                nullptr);
            GstElement* filter = addCapsFilter(bin, std::move(caps));
            GstElement* clock = addElement(bin, "timeoverlay");
            // The running time at the foot of the picture, clear of the colour bars, sized to the frame.
            const QByteArray font =
                QStringLiteral("Monospace %1").arg(std::max(6, format.height / 30)).toUtf8();
            g_object_set(clock, "font-desc", font.constData(), nullptr);
            gst_util_set_object_arg(G_OBJECT(clock), "time-mode", "running-time");
            gst_util_set_object_arg(G_OBJECT(clock), "valignment", "bottom");
            gst_util_set_object_arg(G_OBJECT(clock), "halignment", "center");
            link(source, filter);
            link(filter, clock);
            // Like a card's test signal, the pattern carries captions when captions are captured.
            if (options.captureCaptions) addTestCaptions(clock);
            // The frame count across the top, so any copy of a picture tells which moment it shows.
            addFrameStamp(clock);
            return clock;
        }
        case DeviceBackend::Decklink: {
            GstElement* source = deviceElement(bin, device, kVideoDeviceElement);
            const char* mode = DeviceCatalog::decklinkMode(format.code);
            if (mode == nullptr)
                throw Error(
                    QStringLiteral("The device \"%1\" has no mode for %2.").arg(device.name, format.name));
            gst_util_set_object_arg(G_OBJECT(source), "mode", mode);
            if (!line.isEmpty())
                gst_util_set_object_arg(G_OBJECT(source), "connection", line.toUtf8().constData());
            gst_util_set_object_arg(G_OBJECT(source), "video-format",
                                    options.tenBit ? "10bit-yuv" : "8bit-yuv");
            if (hasProperty(source, "output-cc"))
                g_object_set(source, "output-cc", options.captureCaptions, nullptr);
            if (hasProperty(source, "output-afd-bar"))
                g_object_set(source, "output-afd-bar", options.captureAncillary, nullptr);
            return source;
        }
        case DeviceBackend::V4l2: {
            GstElement* source = deviceElement(bin, device, kVideoDeviceElement);
            chooseV4l2Input(source, device, line);
            // Prefer raw frames; fall back to the JPEG most USB devices send at larger sizes.
            CapsPtr raw = videoCaps("video/x-raw", format);
            CapsPtr deviceCaps(gst_device_get_caps(device.device.get()));
            const bool rawOk = !deviceCaps || gst_caps_can_intersect(raw.get(), deviceCaps.get());
            GstElement* filter = addCapsFilter(bin, rawOk ? std::move(raw) : videoCaps("image/jpeg", format));
            link(source, filter);
            GstElement* last = filter;
            if (!rawOk) {
                GstElement* decoder = addElement(bin, "jpegdec");
                link(last, decoder);
                last = decoder;
            }
            GstElement* convert = addElement(bin, "videoconvert");
            link(last, convert);
            return convert;
        }
        default: {
            GstElement* source = deviceElement(bin, device, kVideoDeviceElement);
            GstElement* convert = addElement(bin, "videoconvert");
            GstElement* scale = addElement(bin, "videoscale");
            GstElement* rate = addElement(bin, "videorate");
            GstElement* filter = addCapsFilter(bin, videoCaps("video/x-raw", format));
            link(source, convert);
            link(convert, scale);
            link(scale, rate);
            link(rate, filter);
            return filter;
        }
    }
}

GstElement* addAudioCapture(GstBin* bin, const CatalogDevice& device, const QString& line,
                            const AudioFormat& format) {
    if (device.backend == DeviceBackend::TestTone) return addTestTone(bin, format);
    GstElement* source = deviceElement(bin, device, kAudioDeviceElement);
    GstElement* last = source;
    if (device.backend == DeviceBackend::DecklinkAudio) {
        gst_util_set_object_arg(G_OBJECT(source), "channels",
                                QByteArray::number(format.channels).constData());
        if (!line.isEmpty())
            gst_util_set_object_arg(G_OBJECT(source), "connection", line.toUtf8().constData());
    } else {
        GstElement* resample = addElement(bin, "audioresample");
        GstElement* convert = addElement(bin, "audioconvert");
        link(last, convert);
        link(convert, resample);
        last = resample;
    }
    GstElement* convert = addElement(bin, "audioconvert");
    GstElement* filter = addCapsFilter(bin, audioCapsOf(format));
    link(last, convert);
    link(convert, filter);
    return filter;
}

}  // namespace engine
