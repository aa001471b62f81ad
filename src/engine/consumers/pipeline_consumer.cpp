/*
 * Runs a consumer whose video and audio tails are gst-launch descriptions. The descriptions are
 * parsed once at construction so errors surface early. They are parsed again inside ConsumerCore's
 * build callback, which links each tail to its source in the core's bin. Start, close, state and
 * statistics all go to the shared ConsumerCore, which reports events back through raiseEvent.
 */
#include "engine/consumers/pipeline_consumer.h"

#include "engine/core/consumer_core.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/gst_handles.h"

namespace engine {

namespace {

// A description with an unknown element can give back a bin together with an error, so either a
// null bin or any error throws. Unlinked pads become ghost pads, which lets the bin be linked as a
// single element.
ElementPtr parseChain(const QString& description) {
    GError* raw = nullptr;
    ElementPtr bin = adopt(gst_parse_bin_from_description(description.toUtf8().constData(), TRUE, &raw));
    GErrorPtr error(raw);
    if (!bin || error)
        throw Error(QStringLiteral("The output description \"%1\" is not valid: %2")
                        .arg(description, errorText(error.get(), QStringLiteral("unknown element."))));
    return bin;
}

// Does nothing when the source is absent or the description empty, so a consumer can carry only
// one of the two media.
void attachChain(GstBin* pipeline, GstElement* source, const QString& description) {
    if (source == nullptr || description.isEmpty()) return;
    ElementPtr chain = parseChain(description);
    gst_bin_add(pipeline, chain.get());
    if (!gst_element_link(source, chain.get()))
        throw Error(QStringLiteral("The output \"%1\" cannot take this source.").arg(description));
}

}  // namespace

struct PipelineConsumer::Impl {
    QString videoChain;
    QString audioChain;
    std::shared_ptr<ConsumerCore> core;
};

PipelineConsumer::PipelineConsumer(const QString& videoChain, const QString& audioChain)
    : d_(std::make_unique<Impl>()) {
    initialize();
    // Parsed once here so that a bad description fails when the output is made, not at its start.
    for (const QString& chain : {videoChain, audioChain})
        if (!chain.isEmpty()) parseChain(chain);
    d_->videoChain = videoChain;
    d_->audioChain = audioChain;
    // The build callback reads the descriptions through the Impl pointer, which lives as long as
    // this consumer.
    d_->core = std::make_shared<ConsumerCore>(
        QStringLiteral("output"),
        [impl = d_.get()](GstBin* bin, const ConsumerCore::Sources& sources, const StreamLayout&) {
            attachChain(bin, sources.video, impl->videoChain);
            attachChain(bin, sources.audio, impl->audioChain);
        },
        [this](const QString& event, const QString& detail) { raiseEvent(event, detail); },
        ConsumerCore::Queues{});
    // Media left out of the descriptions are switched off in the core, so no source is requested
    // for them.
    d_->core->setMedia(!videoChain.isEmpty(), !audioChain.isEmpty());
}

PipelineConsumer::~PipelineConsumer() {
    // The core is shared and its event callback captures this, so it is told to forget its owner
    // before it is closed.
    d_->core->forgetOwner();
    d_->core->close();
}

void PipelineConsumer::start(Object* source) {
    if (source == nullptr) throw Error("The output needs a source.");
    std::shared_ptr<ProducerHub> hub = source->producerHub();
    if (!hub)
        throw Error(QStringLiteral("\"%1\" delivers no picture or sound to send out.").arg(source->name()));
    d_->core->start(hub);
}

void PipelineConsumer::close() {
    // "closed" is raised only when the consumer was running, so closing an idle one stays silent.
    const bool wasRunning = d_->core->state() == kStateRunning;
    d_->core->close();
    if (wasRunning) raiseEvent(QString::fromLatin1(kEventClosed));
}

int PipelineConsumer::state() const { return d_->core->state(); }

// Statistics come live from the core's counters; other names return nullopt.
std::optional<QString> PipelineConsumer::computedProperty(const QString& name) const {
    if (name == kPropStatVideoFrames) return QString::number(d_->core->videoFrames());
    if (name == kPropStatAudioBuffers) return QString::number(d_->core->audioBuffers());
    return std::nullopt;
}

}  // namespace engine
