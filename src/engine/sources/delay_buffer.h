#pragma once
// The live source's time-delay buffer. Every picture is compressed on its own (JPEG at the chosen
// quality, so any moment can be the delay point) and kept with the sound in a ring file with an index
// of its records; the newest part is also held in memory. The memory size bounds the buffer as a
// whole: the raw pictures waiting for the compressor count against it, the memory copies get the rest.
// In front of the consumers it picks, for every picture and sound of the present moment, the one from
// the delay ago and delivers it with the present moment's timestamp: moving the delay point needs no
// pipeline rebuild and leaves no gap in what the consumers receive.
//
// A full disk or a failing write never stops the live source or a recording: the ring stops growing
// (or falls back to memory) and reports a shorter length.
//
// Owned by the live source. apply() and the readings run on the user-interface thread; deliver() and
// restart() on the live source's streaming threads (restart() also on the user-interface thread).
// Engine-internal.

#include <gst/gst.h>

#include <QString>
#include <memory>
#include <optional>

#include "engine/core/producer_hub.h"
#include "engine/sources/live_source.h"

namespace engine {

class DelayBuffer {
public:
    explicit DelayBuffer(std::shared_ptr<ProducerHub> hub);
    ~DelayBuffer();
    DelayBuffer(const DelayBuffer&) = delete;
    DelayBuffer& operator=(const DelayBuffer&) = delete;

    // Acts on an "object::mdelay." property just set. Returns false for a value it refuses.
    bool apply(const QString& name, const QString& value);
    // The answer to a reading ("available", the pictures kept and let go, and "time" while on);
    // nothing for the stored value.
    std::optional<QString> reading(const QString& name) const;

    // Seconds of the past held; the delay in effect (the one asked for, within what is held).
    double available() const;
    double delay() const;

    // The live source (re)started: its times begin again, so what is held no longer lines up.
    void restart();
    // One sample of the live source on its way to the consumers; streaming thread.
    void deliver(MediaKind kind, GstSample* sample);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// "100M", "512K", "2G" or a plain number of bytes; nothing when not a size.
std::optional<qint64> parseByteSize(const QString& text);

}  // namespace engine
