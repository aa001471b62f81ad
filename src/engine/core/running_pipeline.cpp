#include "engine/core/running_pipeline.h"

#include <mutex>

#include "engine/core/level_message.h"
#include "engine/core/level_store.h"

namespace engine {

struct RunningPipeline::Watch {
    GstElement* pipeline = nullptr;
    Handlers handlers;
    mutable std::mutex errorMutex;
    QString firstError;
};

RunningPipeline::RunningPipeline(const char* name)
    : pipeline_(GST_ELEMENT(gst_object_ref_sink(gst_pipeline_new(name)))) {
    // Every message is taken by the sync handler, so the bus needs no wake-up descriptors; the
    // default one holds a socket pair for each pipeline, which a desk short of descriptors misses.
    BusPtr bus(GST_BUS(gst_object_ref_sink(g_object_new(GST_TYPE_BUS, "enable-async", FALSE, nullptr))));
    gst_element_set_bus(pipeline_.get(), bus.get());
}

RunningPipeline& RunningPipeline::operator=(RunningPipeline&& other) noexcept {
    if (this != &other) {
        stop();
        pipeline_ = std::move(other.pipeline_);
        watch_ = std::move(other.watch_);
    }
    return *this;
}

RunningPipeline::~RunningPipeline() { stop(); }

void RunningPipeline::watch(Handlers handlers) {
    if (!pipeline_) return;
    watch_ = std::make_shared<Watch>();
    watch_->pipeline = pipeline_.get();
    watch_->handlers = std::move(handlers);
    // The bus keeps its own reference, dropped only once no message is being handled any more: a
    // message posted from another thread while the watch is taken off may still be on its way.
    BusPtr bus(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), &RunningPipeline::onBusMessage, new std::shared_ptr<Watch>(watch_),
                             [](gpointer data) { delete static_cast<std::shared_ptr<Watch>*>(data); });
}

GstStateChangeReturn RunningPipeline::setState(GstState state) {
    return pipeline_ ? gst_element_set_state(pipeline_.get(), state) : GST_STATE_CHANGE_FAILURE;
}

QString RunningPipeline::firstError() const {
    if (!watch_) return {};
    std::lock_guard lock(watch_->errorMutex);
    return watch_->firstError;
}

void RunningPipeline::stop() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    if (watch_) {
        BusPtr bus(gst_element_get_bus(pipeline_.get()));
        gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    }
    pipeline_.reset();
    watch_.reset();
}

GstBusSyncReply RunningPipeline::onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    Watch* watch = static_cast<std::shared_ptr<Watch>*>(data)->get();
    const Handlers& handlers = watch->handlers;
    switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ERROR: {
            const QString text = messageErrorText(message);
            bool first = false;
            {
                std::lock_guard lock(watch->errorMutex);
                first = watch->firstError.isEmpty();
                if (first) watch->firstError = text;
            }
            const bool stop = handlers.errorFrom ? handlers.errorFrom(GST_MESSAGE_SRC(message), text, first)
                              : handlers.error    ? handlers.error(text, first)
                                                  : false;
            if (stop) stopPipelineLater(GST_MESSAGE_SRC(message));
            break;
        }
        case GST_MESSAGE_EOS:
            if (handlers.endOfStream && GST_MESSAGE_SRC(message) == GST_OBJECT(watch->pipeline))
                handlers.endOfStream();
            break;
        case GST_MESSAGE_ELEMENT:
            if (handlers.level) {
                double peaks[LevelStore::kMaxChannels];
                const int channels = levelPeaks(message, peaks, LevelStore::kMaxChannels);
                if (channels >= 0) handlers.level(peaks, channels);
            }
            break;
        default:
            break;
    }
    // Nobody reads these buses asynchronously; every message is handled here and dropped. A sync
    // handler that drops a message owns it: kept, it would hold its source (often the pipeline
    // itself) and with it every element, thread and socket of the pipeline for good.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

}  // namespace engine
