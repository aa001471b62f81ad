#pragma once
// Receiver of an engine object's events. The program attaches one to an object with a cookie (a number
// of its own choosing) and the engine passes that cookie back with every event, so one receiver class
// can tell several objects apart.

#include <QString>
#include <cstdint>

namespace engine {

class EventSink {
public:
    virtual ~EventSink() = default;

    // Called on an engine thread (a streaming thread, or the thread that called the operation that
    // raised the event). Must return quickly and never block: work for the user interface goes through
    // postToUiThread(). `object` is the name of the object that raised the event, `event` one of the
    // kEvent* names of object.h, `detail` a readable text for errors, else empty.
    virtual void onEvent(std::int64_t cookie, const QString& object, const QString& event,
                         const QString& detail) = 0;
};

}  // namespace engine
