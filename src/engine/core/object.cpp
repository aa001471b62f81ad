/*
 * Holds an object's text properties, its name and its event sinks behind one mutex in a private
 * Impl. Subclasses add behaviour only through the propertyChanged and computedProperty hooks.
 * setProperty stores the value first and then lets the hook refuse it, which restores the earlier
 * state. raiseEvent copies the sinks and the name under the lock and calls the sinks after
 * releasing it.
 */
#include "engine/core/object.h"

#include <QHash>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/event_sink.h"

namespace engine {

struct Object::Impl {
    struct Attachment {
        std::shared_ptr<EventSink> sink;
        // Passed back with each event, so one sink can tell its attachments apart.
        std::int64_t cookie;
    };
    // Properties and the name are read from engine threads too (event texts, stat readings).
    mutable std::mutex mutex;
    QHash<QString, QString> properties;
    QString name;
    std::vector<Attachment> sinks;
};

Object::Object() : d_(std::make_unique<Impl>()) {}

Object::~Object() = default;

bool Object::setProperty(const QString& name, const QString& value) {
    // Remembered so that a refusal restores exactly: a name that was never set is removed again
    // rather than left empty.
    std::optional<QString> previous;
    {
        std::lock_guard lock(d_->mutex);
        auto it = d_->properties.find(name);
        if (it != d_->properties.end()) previous = it.value();
        d_->properties.insert(name, value);
    }
    // The hook runs outside the lock, so a subclass may read properties from it without
    // deadlocking on the non-recursive mutex; if it throws, the new value stays stored.
    if (propertyChanged(name, value)) return true;
    std::lock_guard lock(d_->mutex);
    if (previous)
        d_->properties.insert(name, *previous);
    else
        d_->properties.remove(name);
    return false;
}

QString Object::property(const QString& name) const {
    // A computed reading wins over any stored value of the same name.
    if (std::optional<QString> computed = computedProperty(name)) return *computed;
    std::lock_guard lock(d_->mutex);
    return d_->properties.value(name);
}

QStringList Object::propertyNames() const {
    std::lock_guard lock(d_->mutex);
    QStringList names = d_->properties.keys();
    names.sort();
    return names;
}

void Object::setName(const QString& name) {
    std::lock_guard lock(d_->mutex);
    d_->name = name;
}

QString Object::name() const {
    std::lock_guard lock(d_->mutex);
    return d_->name;
}

// The same sink may be attached twice with different cookies; each attachment then gets its own
// call per event.
void Object::addEventSink(std::shared_ptr<EventSink> sink, std::int64_t cookie) {
    if (!sink) return;
    std::lock_guard lock(d_->mutex);
    d_->sinks.push_back({std::move(sink), cookie});
}

bool Object::removeEventSink(const EventSink* sink) {
    std::lock_guard lock(d_->mutex);
    const auto before = d_->sinks.size();
    std::erase_if(d_->sinks, [sink](const Impl::Attachment& a) { return a.sink.get() == sink; });
    return d_->sinks.size() != before;
}

std::shared_ptr<ProducerHub> Object::producerHub() const { return nullptr; }

void Object::raiseEvent(const QString& event, const QString& detail) const {
    // Sinks are called outside the lock so that one may attach or detach sinks, or read properties.
    std::vector<Impl::Attachment> sinks;
    QString name;
    {
        std::lock_guard lock(d_->mutex);
        sinks = d_->sinks;
        name = d_->name;
    }
    // The copied shared pointers keep every sink alive until its call returns, even if it is
    // detached meanwhile.
    for (const Impl::Attachment& a : sinks) a.sink->onEvent(a.cookie, name, event, detail);
}

bool Object::propertyChanged(const QString&, const QString&) { return true; }

std::optional<QString> Object::computedProperty(const QString&) const { return std::nullopt; }

}  // namespace engine
