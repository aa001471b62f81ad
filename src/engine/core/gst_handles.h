#pragma once
// Owners for GStreamer and GLib handles. Engine-internal: only the engine's .cpp files and internal
// headers include this; the public headers stay free of GStreamer types.

#include <gst/gst.h>

#include <QString>
#include <initializer_list>
#include <memory>
#include <utility>

namespace engine {

struct GstObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) gst_object_unref(object);
    }
};
template <typename T>
using GstObjectPtr = std::unique_ptr<T, GstObjectUnref>;
using ElementPtr = GstObjectPtr<GstElement>;
using BusPtr = GstObjectPtr<GstBus>;
using PadPtr = GstObjectPtr<GstPad>;
using ClockPtr = GstObjectPtr<GstClock>;
using DevicePtr = GstObjectPtr<GstDevice>;

struct GstMiniObjectUnref {
    void operator()(gpointer object) const {
        if (object != nullptr) gst_mini_object_unref(GST_MINI_OBJECT_CAST(object));
    }
};
using CapsPtr = std::unique_ptr<GstCaps, GstMiniObjectUnref>;
using SamplePtr = std::unique_ptr<GstSample, GstMiniObjectUnref>;
using BufferPtr = std::unique_ptr<GstBuffer, GstMiniObjectUnref>;
using QueryPtr = std::unique_ptr<GstQuery, GstMiniObjectUnref>;

struct GstStructureFree {
    void operator()(GstStructure* structure) const {
        if (structure != nullptr) gst_structure_free(structure);
    }
};
using StructurePtr = std::unique_ptr<GstStructure, GstStructureFree>;

// A list of object references as GStreamer hands them out (devices of a monitor).
struct GstObjectListFree {
    void operator()(GList* list) const { g_list_free_full(list, gst_object_unref); }
};
using ObjectListPtr = std::unique_ptr<GList, GstObjectListFree>;

struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const {
        if (error != nullptr) g_error_free(error);
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Takes ownership of a newly made object whose reference may still be floating.
template <typename T>
GstObjectPtr<T> adopt(T* object) {
    if (object != nullptr) gst_object_ref_sink(object);
    return GstObjectPtr<T>(object);
}

// A new reference to `object` (for handing to an owner while keeping the borrowed pointer).
template <typename T>
GstObjectPtr<T> addRef(T* object) {
    if (object != nullptr) gst_object_ref(object);
    return GstObjectPtr<T>(object);
}

// A pipeline owner that stops the pipeline before releasing it, so its streaming threads are gone
// before anything they call into is destroyed.
class PipelineHandle {
public:
    PipelineHandle() = default;
    explicit PipelineHandle(GstElement* pipeline) : pipeline_(pipeline) {}
    PipelineHandle(PipelineHandle&& other) noexcept = default;
    PipelineHandle& operator=(PipelineHandle&& other) noexcept {
        reset();
        pipeline_ = std::move(other.pipeline_);
        return *this;
    }
    ~PipelineHandle() { reset(); }

    void reset() {
        if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
        pipeline_.reset();
    }
    GstElement* get() const { return pipeline_.get(); }
    GstBin* bin() const { return GST_BIN(pipeline_.get()); }
    explicit operator bool() const { return static_cast<bool>(pipeline_); }

private:
    ElementPtr pipeline_;
};

// Makes an element or throws Error naming the missing factory.
GstElement* makeElement(const char* factory, const char* name = nullptr);
// Makes an element as makeElement() does and adds it to `bin`, which owns it from then on.
GstElement* addElement(GstBin* bin, const char* factory, const char* name = nullptr);
// Links `elements` one after another. Where two do not fit, throws Error with `refusal`, a sentence in
// which %1 and %2 stand for the names of the two elements.
void linkChain(std::initializer_list<GstElement*> elements, const QString& refusal);

// Stops the pipeline that `element` belongs to from a GStreamer pool thread. For error handlers that
// may run on one of that pipeline's own streaming threads, which cannot stop their own pipeline.
void stopPipelineLater(GstObject* element);

// The text of a GLib error, or `fallback` when there is none.
QString errorText(const GError* error, const QString& fallback = {});

// The error carried by an error message on a bus, with the name of the element that posted it.
QString messageErrorText(GstMessage* message);

}  // namespace engine
