/*
 * Extracts per-channel peak values from bus messages of the level element into a caller's array.
 */
#include "engine/core/level_message.h"

#include <algorithm>

namespace engine {

int levelPeaks(GstMessage* message, double* peaksDb, int capacity) {
    if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT) return -1;
    const GstStructure* structure = gst_message_get_structure(message);
    if (structure == nullptr || !gst_structure_has_name(structure, "level")) return -1;
    const GValue* peaks = gst_structure_get_value(structure, "peak");
    // Rejects a message without a boxed peak field, so the cast below only ever sees a boxed
    // value.
    if (peaks == nullptr || !G_VALUE_HOLDS_BOXED(peaks)) return -1;
    // The level element still reports in a GValueArray.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const auto* array = static_cast<const GValueArray*>(g_value_get_boxed(peaks));
    // Extra channels are dropped. An 8-channel reading with capacity 2 fills two values and
    // returns 2; capacity 0 returns 0.
    const int channels = std::min<int>(static_cast<int>(array->n_values), capacity);
    for (int c = 0; c < channels; ++c) peaksDb[c] = g_value_get_double(&array->values[c]);
    G_GNUC_END_IGNORE_DEPRECATIONS
    return channels;
}

}  // namespace engine
