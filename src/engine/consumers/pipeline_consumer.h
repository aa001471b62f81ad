#pragma once
// A consumer whose pipeline is described as text: what follows the video source and what follows the
// audio source, in gst-launch syntax ("videoconvert ! decklinkvideosink", "audioconvert ! fakesink").
// For outputs the program sends a producer to (a card, a network stream) and the basis the renderer
// builds on. Like every consumer it starts, stops and fails on its own: an error in its pipeline closes
// it and is raised as an "error" event, and the producer and the other consumers go on.
//
// Owned by the program; members are called on the user-interface thread, state() from any.

#include <QString>
#include <memory>

#include "engine/core/object.h"

namespace engine {

class PipelineConsumer : public Object {
public:
    // An empty description leaves that media out. Throws Error when a description does not parse.
    PipelineConsumer(const QString& videoChain, const QString& audioChain);
    ~PipelineConsumer() override;

    // Throws Error when `source` is not a producer or the pipeline cannot start.
    void start(Object* source) override;
    void close() override;
    int state() const override;

protected:
    std::optional<QString> computedProperty(const QString& name) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace engine
