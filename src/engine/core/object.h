#pragma once
// Base of every engine object (live source, player, previews, outputs, writers): text
// properties, an object name, start (optionally on a source object), close, a state, and event sinks.
// The program owns its objects; an object never owns the objects it is started on or that started on
// it. Operations are called on the user-interface thread unless a member says otherwise.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>

namespace engine {

class EventSink;
class ProducerHub;

// States read by the program. Closed covers never started, closed and failed.
inline constexpr int kStateClosed = 0;
inline constexpr int kStatePaused = 2;
inline constexpr int kStateRunning = 3;

// Events raised by the engine's objects (the player adds "EOF").
inline constexpr const char* kEventStarted = "started";  // the first buffer went through
inline constexpr const char* kEventClosed = "closed";    // closed by the program
inline constexpr const char* kEventError = "error";      // failed; the detail says why
inline constexpr const char* kEventEof = "EOF";          // a player reached the end of its items

// Readings every consumer answers as properties: media buffers it has received since its last start.
inline constexpr const char* kPropStatVideoFrames = "stat::video_frames";
inline constexpr const char* kPropStatAudioBuffers = "stat::audio_buffers";

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Text properties. Every name is accepted and kept, also names this object does not act on, so
    // that a value set is always read back. Returns false only when the object refuses the value; throws
    // Error when it keeps the value but cannot apply it now (a preview that cannot rebuild).
    bool setProperty(const QString& name, const QString& value);
    // The value last set, or the object's own reading for names it computes ("stat::..."); empty when
    // the name was never set.
    QString property(const QString& name) const;
    // Names of the properties set so far (not the computed readings), sorted; for saving an object's
    // configuration.
    QStringList propertyNames() const;

    void setName(const QString& name);
    QString name() const;

    // Starts the object; `source` is the producer a consumer takes its media from (nullptr for a
    // producer). Throws Error when the object cannot start.
    virtual void start(Object* source = nullptr) = 0;
    // Stops and releases the media resources; the object can be started again. Never throws.
    virtual void close() = 0;
    // kStateClosed, kStatePaused or kStateRunning; callable from any thread.
    virtual int state() const = 0;

    // Attaches a sink; it is called, with `cookie`, for every event of this object from now on.
    void addEventSink(std::shared_ptr<EventSink> sink, std::int64_t cookie);
    // Detaches every attachment of `sink`; returns whether there was one.
    bool removeEventSink(const EventSink* sink);

    // The fan-out through which a producer feeds its consumers; nullptr for objects that produce no
    // media. Engine-internal: consumers use it when started on this object.
    virtual std::shared_ptr<ProducerHub> producerHub() const;

protected:
    // Calls every attached sink; callable from any thread.
    void raiseEvent(const QString& event, const QString& detail = {}) const;

    // Lets a subclass act on a property just set (the value is already stored). Returning false
    // refuses the value: the previous value is restored and setProperty() returns false.
    virtual bool propertyChanged(const QString& name, const QString& value);
    // Lets a subclass answer a property from its live state (counters, readings); nothing means the
    // stored value is returned.
    virtual std::optional<QString> computedProperty(const QString& name) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
