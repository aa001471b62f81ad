#pragma once
// Hand-over of work from engine threads to the user-interface thread.

#include <functional>

namespace engine {

// Queues `work` to run on the thread of the application object (the user-interface thread) and returns
// at once, whatever thread calls it. Work queued while no application object exists, or after it is
// gone, is dropped: there is no user interface to act on.
void postToUiThread(std::function<void()> work);

// True when called on the user-interface thread.
bool onUiThread();

}  // namespace engine
