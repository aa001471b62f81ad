/*
 * Starts GStreamer once per process and checks that the elements the engine builds its pipelines
 * from are installed. initialize guards the start-up steps with a once flag. probe runs it, then
 * looks each required name up in the registry and collects the missing ones. ProbeResult::message
 * turns that list into the text shown to the user.
 */
#include "engine/core/engine.h"

#include <gst/gst.h>

#include <mutex>

#include "engine/core/freed_memory.h"
#include "engine/core/gst_handles.h"
#include "engine/core/log_redaction.h"

namespace engine {

namespace {
// Live source (test pattern and tone, capture conversion, levels), preview, generic outputs and the
// renderer's conversion to its output format.
constexpr const char* kRequiredElements[] = {
    "appsrc",        "appsink",      "capsfilter", "videotestsrc", "timeoverlay",
    "audiotestsrc",  "videoconvert", "videoscale", "deinterlace",  "audioconvert",
    "audioresample", "level",        "fakesink",   "videorate",
};
}  // namespace

void initialize() {
    static std::once_flag once;
    // call_once runs the steps exactly once, even when several threads call initialize. The
    // freed-memory setting goes before gst_init and the log redaction after it.
    std::call_once(once, [] {
        keepFreedMemoryReturnable();
        gst_init(nullptr, nullptr);
        installLogRedaction();
    });
}

QStringList requiredElements() {
    QStringList names;
    for (const char* name : kRequiredElements) names << QString::fromLatin1(name);
    return names;
}

// When ok() holds there is nothing to report, so the message is empty.
QString ProbeResult::message() const {
    if (ok()) return {};
    return QStringLiteral(
               "The media engine cannot run: these GStreamer elements are not installed: %1. "
               "Install the GStreamer plugin packages and start the program again.")
        .arg(missing.join(QStringLiteral(", ")));
}

ProbeResult probe() {
    // Calling initialize here lets probe be the first engine call.
    initialize();
    ProbeResult result;
    GstRegistry* registry = gst_registry_get();
    for (const char* name : kRequiredElements) {
        GstObjectPtr<GstPluginFeature> feature(
            gst_registry_find_feature(registry, name, GST_TYPE_ELEMENT_FACTORY));
        // A name not found in the registry is recorded as missing.
        if (!feature) result.missing << QString::fromLatin1(name);
    }
    return result;
}

}  // namespace engine
