/*
 * Creates and links elements, turning failures into Error. Stops a pipeline from outside its own
 * threads. Turns GLib errors and bus error messages into readable text.
 */
#include "engine/core/gst_handles.h"

#include "engine/core/error.h"
#include "engine/core/text.h"

namespace engine {

GstElement* makeElement(const char* factory, const char* name) {
    // GStreamer returns null when it cannot make the element, which the message reports as a
    // missing factory. A new element still carries its floating reference for a bin or the caller
    // to sink.
    GstElement* element = gst_element_factory_make(factory, name);
    if (element == nullptr)
        throw Error(QStringLiteral("The GStreamer element \"%1\" is not installed.").arg(factory));
    return element;
}

GstElement* addElement(GstBin* bin, const char* factory, const char* name) {
    GstElement* element = makeElement(factory, name);
    gst_bin_add(bin, element);
    return element;
}

void linkChain(std::initializer_list<GstElement*> elements, const QString& refusal) {
    GstElement* previous = nullptr;
    for (GstElement* element : elements) {
        // The first element has no predecessor, so an empty or one-element list links nothing.
        if (previous != nullptr && !gst_element_link(previous, element))
            throw Error(refusal.arg(utf8(GST_OBJECT_NAME(previous)), utf8(GST_OBJECT_NAME(element))));
        previous = element;
    }
}

void stopPipelineLater(GstObject* element) {
    if (element == nullptr) return;
    GstObjectPtr<GstObject> top = addRef(element);
    while (GstObjectPtr<GstObject> parent{gst_object_get_parent(top.get())}) top = std::move(parent);
    if (GST_IS_ELEMENT(top.get()))
        gst_element_call_async(
            GST_ELEMENT(top.get()),
            [](GstElement* pipeline, gpointer) { gst_element_set_state(pipeline, GST_STATE_NULL); }, nullptr,
            nullptr);
}

QString errorText(const GError* error, const QString& fallback) {
    if (error == nullptr || error->message == nullptr) return fallback;
    return utf8(error->message);
}

QString messageErrorText(GstMessage* message) {
    GError* raw = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(message, &raw, &debug);
    // The owners free the error and the debug text, which is not used.
    GErrorPtr error(raw);
    GCharPtr debugText(debug);
    QString text = errorText(error.get(), QStringLiteral("Unknown media error."));
    if (GST_MESSAGE_SRC(message) != nullptr)
        text += QStringLiteral(" (%1)").arg(utf8(GST_OBJECT_NAME(GST_MESSAGE_SRC(message))));
    return text;
}

}  // namespace engine
