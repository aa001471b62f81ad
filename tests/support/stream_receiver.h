#pragma once
// A receiver of the network outputs for tests: a GStreamer pipeline that takes an MPEG transport
// stream (from UDP, or SRT as caller or listener), decodes its H.264 picture and AAC sound, and keeps
// the newest picture, small, in RGB, with counts of what arrived. For test executables that link
// GStreamer.

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <algorithm>
#include <atomic>
#include <mutex>

namespace testing_support {

class StreamReceiver {
public:
    // `source`: the first element of the description ("udpsrc port=5004",
    // "srtsrc uri=srt://127.0.0.1:8888?mode=caller").
    explicit StreamReceiver(const QString& source) {
        gst_init(nullptr, nullptr);
        const QString description =
            source +
            QStringLiteral(
                " ! queue ! tsdemux name=demux demux. ! queue ! h264parse ! avdec_h264 ! videoconvert ! "
                "videoscale ! video/x-raw,format=RGB,width=64,height=48 ! appsink name=video "
                "sync=false demux. ! queue ! aacparse ! avdec_aac ! appsink name=audio sync=false");
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description.toUtf8().constData(), &error);
        if (error != nullptr) g_error_free(error);
        if (pipeline_ == nullptr) return;
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &StreamReceiver::onSample;
        for (const char* name : {"video", "audio"}) {
            GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline_), name);
            gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
            gst_object_unref(sink);
        }
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~StreamReceiver() {
        if (pipeline_ == nullptr) return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    StreamReceiver(const StreamReceiver&) = delete;
    StreamReceiver& operator=(const StreamReceiver&) = delete;

    bool valid() const { return pipeline_ != nullptr; }
    int pictures() const { return pictures_.load(); }
    int sounds() const { return sounds_.load(); }
    QImage picture() const {
        std::lock_guard lock(mutex_);
        return picture_;
    }
    // The colour at a point given as fractions of the picture's width and height.
    QColor colourAt(double x, double y) const {
        const QImage image = picture();
        if (image.isNull()) return {};
        return image.pixelColor(std::min(image.width() - 1, static_cast<int>(x * image.width())),
                                std::min(image.height() - 1, static_cast<int>(y * image.height())));
    }

    // A port on this machine nobody uses right now.
    static int freePort() {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0) ::close(fd);
        return port;
    }

private:
    static GstFlowReturn onSample(GstAppSink* sink, gpointer data) {
        auto* self = static_cast<StreamReceiver*>(data);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (sample == nullptr) return GST_FLOW_OK;
        const bool video = g_strcmp0(GST_OBJECT_NAME(sink), "video") == 0;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (video && buffer != nullptr && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            // 64 x 48 RGB rows are 192 bytes: no padding.
            QImage image(map.data, 64, 48, 64 * 3, QImage::Format_RGB888);
            {
                std::lock_guard lock(self->mutex_);
                self->picture_ = image.copy();
            }
            gst_buffer_unmap(buffer, &map);
            self->pictures_.fetch_add(1);
        } else if (!video) {
            self->sounds_.fetch_add(1);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    GstElement* pipeline_ = nullptr;
    mutable std::mutex mutex_;
    QImage picture_;
    std::atomic<int> pictures_{0};
    std::atomic<int> sounds_{0};
};

}  // namespace testing_support
