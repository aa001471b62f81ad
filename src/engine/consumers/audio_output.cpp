#include "engine/consumers/audio_output.h"

#include <gst/gst.h>

#include <mutex>

#include "engine/core/engine.h"
#include "engine/core/gst_handles.h"

namespace engine {

namespace {
// A sink opens its server or device on the way to READY, so that step tells whether sound can go out.
bool sinkOpens(const char* factory) {
    GstElement* raw = gst_element_factory_make(factory, nullptr);
    if (raw == nullptr) return false;
    ElementPtr sink(GST_ELEMENT(gst_object_ref_sink(raw)));
    const bool ok = gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    return ok;
}
}  // namespace

const char* systemAudioSink() {
    static const char* sink = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        initialize();
        for (const char* candidate : {"pulsesink", "alsasink"})
            if (sinkOpens(candidate)) {
                sink = candidate;
                break;
            }
    });
    return sink;
}

}  // namespace engine
