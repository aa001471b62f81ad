/*
 * Builds audioconvert's mix-matrix property as a nested array of arrays: one row per output, each
 * holding one float gain per input.
 */
#include "engine/core/channel_matrix.h"

namespace engine {

void routeChannels(GstElement* convert, int inputs, int outputs, int firstInput) {
    GValue matrix = G_VALUE_INIT;
    g_value_init(&matrix, GST_TYPE_ARRAY);
    for (int out = 0; out < outputs; ++out) {
        GValue row = G_VALUE_INIT;
        g_value_init(&row, GST_TYPE_ARRAY);
        for (int in = 0; in < inputs; ++in) {
            GValue gain = G_VALUE_INIT;
            g_value_init(&gain, G_TYPE_FLOAT);
            // For 8 inputs, 2 outputs and firstInput 2, row 0 has its 1.0 at input 2 and row 1 at
            // input 3; every other gain is 0.0.
            g_value_set_float(&gain, in == firstInput + out ? 1.0f : 0.0f);
            gst_value_array_append_and_take_value(&row, &gain);
        }
        gst_value_array_append_and_take_value(&matrix, &row);
    }
    // The appended rows and gains were taken by the array, so unsetting the outer value releases
    // the whole matrix.
    g_object_set_property(G_OBJECT(convert), "mix-matrix", &matrix);
    g_value_unset(&matrix);
}

}  // namespace engine
