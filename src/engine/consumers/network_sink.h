#pragma once
// The element that puts a network output's transport stream on the network: a udpsink, or an
// srtsink with its address, mode, latency and encryption. Made for each sending pipeline by the
// stream output; kept apart so that what a target sets on the element can be read back. Engine-internal.

#include <gst/gst.h>

#include "engine/consumers/stream_output.h"
#include "engine/core/gst_handles.h"

namespace engine {

// A new element for `target`, not yet in a bin; throws Error when its factory is not installed.
// The passphrase goes to the element's write-only property, never into its address, so that no
// readable property of the element holds it.
ElementPtr makeNetworkSink(const StreamTarget& target);

}  // namespace engine
