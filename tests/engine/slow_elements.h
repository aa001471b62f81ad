#pragma once
// Slows one kind of element in every pipeline built while a SlowElements lives: each buffer it takes
// waits first. What a consumer does when the element cannot keep up is then shown on real pipelines.

#include <glib.h>
#include <gst/gst.h>

#include <atomic>

namespace engine_testing {

// The element whose input is slowed (by a wait on each picture it takes) and the wait, in ms.
inline std::atomic<const char*> slowedFactory{nullptr};
inline std::atomic<int> slowedMs{0};

inline gboolean slowDownElement(GSignalInvocationHint*, guint, const GValue* params, gpointer) {
    auto* element = GST_ELEMENT(g_value_get_object(&params[1]));
    GstElementFactory* factory = gst_element_get_factory(element);
    const char* slowed = slowedFactory.load();
    if (factory == nullptr || slowed == nullptr || g_strcmp0(GST_OBJECT_NAME(factory), slowed) != 0)
        return TRUE;
    GstPad* pad = gst_element_get_static_pad(element, "sink");
    gst_pad_add_probe(
        pad, GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer) {
            if (const int ms = slowedMs.load(); ms > 0) g_usleep(static_cast<gulong>(ms) * 1000);
            return GST_PAD_PROBE_OK;
        },
        nullptr, nullptr);
    gst_object_unref(pad);
    return TRUE;
}

// Slows the given element of every pipeline built while it lives, and stops slowing when it goes.
class SlowElements {
public:
    SlowElements(const char* factory, int ms) : signal_(g_signal_lookup("element-added", GST_TYPE_BIN)) {
        slowedFactory = factory;
        slowedMs = ms;
        hook_ = g_signal_add_emission_hook(signal_, 0, &slowDownElement, nullptr, nullptr);
    }
    ~SlowElements() {
        g_signal_remove_emission_hook(signal_, hook_);
        slowedMs = 0;
        slowedFactory = nullptr;
    }
    SlowElements(const SlowElements&) = delete;
    SlowElements& operator=(const SlowElements&) = delete;

private:
    guint signal_;
    gulong hook_ = 0;
};

}  // namespace engine_testing
