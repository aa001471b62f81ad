#include "engine/consumers/writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <utility>

#include "engine/consumers/writer_config.h"
#include "engine/consumers/writer_session.h"
#include "engine/core/consumer_core.h"
#include "engine/core/engine.h"
#include "engine/core/error.h"
#include "engine/core/format_side.h"
#include "engine/core/freed_memory.h"
#include "engine/core/gst_handles.h"
#include "engine/core/text.h"

namespace engine {

namespace {

using std::chrono::milliseconds;

// Seconds of recording the reserve holds at the estimated rate: what the queues, the encoder and the
// muxer still hold when the end is called, with room to spare.
constexpr qint64 kReserveSeconds = 4;
// Rates taken when the encoder names none: intra-frame video (JPEG, ProRes, FFV1) of an HD picture,
// stereo 16-bit PCM at 48 kHz, and a compressed sound track.
constexpr qint64 kIntraVideoBytesPerSecond = 150'000'000 / 8;
constexpr qint64 kPcmBytesPerSecond = 48'000 * 2 * 2;
constexpr qint64 kCompressedAudioBytesPerSecond = 320'000 / 8;
// How long after the start a close still waits for the source's first picture and sound, so that
// the file holds some of each: a source delivers them within a frame or two, even on a loaded
// machine. Later, what has not come by then is not coming, and the close does not wait for it.
constexpr milliseconds kFirstMediaWait{1000};
// How long the sound is waited for once the first picture is there.
constexpr milliseconds kFirstSoundWait{200};

std::optional<qint64> propertyNumber(const WriterElement& element, const char* name) {
    for (const auto& [key, value] : element.properties) {
        if (key != QLatin1String(name)) continue;
        bool ok = false;
        const qint64 number = value.trimmed().toLongLong(&ok);
        if (ok && number > 0) return number;
    }
    return std::nullopt;
}

qint64 videoBytesPerSecond(const WriterElement& video) {
    // x264enc and x265enc take kbit/s, the libav and VP9 encoders bit/s.
    const bool kilobits =
        video.factory == QLatin1String("x264enc") || video.factory == QLatin1String("x265enc");
    if (const auto rate = propertyNumber(video, "bitrate")) return *rate * (kilobits ? 1000 : 1) / 8;
    if (const auto rate = propertyNumber(video, "target-bitrate")) return *rate / 8;
    return kIntraVideoBytesPerSecond;
}

bool isFalse(const QString& value) {
    const QString v = value.trimmed().toLower();
    return v == "false" || v == "0";
}

// The hidden name a file is written under until it is whole, beside the file it becomes.
QString temporaryNameFor(const QString& fileName) {
    const QFileInfo file(fileName);
    return file.absoluteDir().filePath(QStringLiteral(".%1.part").arg(file.fileName()));
}

}  // namespace

struct Writer::Impl {
    explicit Impl(Writer* owner);

    void prepare(const StreamLayout& layout);
    void finish();
    // Gives a file written under a temporary name its own name when `whole`, else removes it.
    void takeFinalName(bool whole);
    void startOn(const std::shared_ptr<ProducerHub>& producer);
    std::shared_ptr<WriterSession> currentSession() const {
        std::lock_guard lock(mutex);
        return session;
    }
    void onReport(const QString& event, const QString& detail);

    Writer* const self;
    WriterConfig config;
    QString fileName;
    std::shared_ptr<ConsumerCore> core;

    // What the builder needs for the file of the current recording; user-interface thread.
    WriterPlan plan;
    QString sessionFile;
    bool keepCaptions = true;
    qint64 reserve = 0;

    mutable std::mutex mutex;  // what the streaming threads and state() read
    std::shared_ptr<WriterSession> session;
    std::weak_ptr<ProducerHub> hub;

    WriterReadings readings;
    std::atomic<bool> recording{false};
    std::chrono::steady_clock::time_point startedAt;  // of the current recording
    bool waitFirstMedia = true;                        // kPropWaitFirstMedia at the start
    // The recording's file once it is whole, when it is written under a temporary name (else empty);
    // and whether the recording reported a failure, which keeps it from taking that name.
    QString finalFile;
    std::atomic<bool> errorSeen{false};

    FormatSide formats{
        kSideOutput,
        {[] { return videoFormatTable(); }, [] { return audioFormatTable(); }},
        {QStringLiteral("The writer has no input formats."), [](const QString& kind, const QString& format) {
             return QStringLiteral("The writer cannot write the %1 format %2.").arg(kind, format);
         }}};
    bool videoFormatSet = false;
    bool audioFormatSet = false;
};

Writer::Impl::Impl(Writer* owner) : self(owner) {
    // The producer's buffers go straight into the file's pipeline, whose own bounded queue absorbs
    // bursts of encoder work: the producer is never held up by a slow disk or encoder, and no thread
    // of a pipeline in between has to hand each buffer on.
    ConsumerCore::Queues queues;
    queues.zeroAtFirstBuffer = true;
    queues.readsPictureLayout = true;  // converters and encoders only
    core = std::make_shared<ConsumerCore>(
        QStringLiteral("writer"), [this](const StreamLayout& layout) { prepare(layout); },
        [this](MediaKind kind, BufferPtr buffer, GstCaps* caps) {
            if (std::shared_ptr<WriterSession> s = currentSession()) s->push(kind, std::move(buffer), caps);
        },
        [this](const QString& event, const QString& detail) { onReport(event, detail); }, queues);
}

void Writer::Impl::onReport(const QString& event, const QString& detail) {
    if (event == kEventError) {
        // The feed broke or the file failed: end what was written so the file stays whole.
        errorSeen = true;
        recording = false;
        if (std::shared_ptr<WriterSession> s = currentSession()) {
            s->endOfStream(MediaKind::Video);
            s->endOfStream(MediaKind::Audio);
        }
    }
    self->raiseEvent(event, detail);
}

void Writer::Impl::prepare(const StreamLayout& layout) {
    if (std::shared_ptr<WriterSession> s = currentSession()) {
        s->rebase();  // the producer restarted: the same file goes on
        return;
    }
    auto s = std::make_shared<WriterSession>(
        plan, layout, sessionFile, keepCaptions, readings,
        [this](const QString& reason) { core->fail(reason); }, reserve);
    std::lock_guard lock(mutex);
    session = s;
}

void Writer::Impl::startOn(const std::shared_ptr<ProducerHub>& producer) {
    plan = config.plan();
    if (videoFormatSet) plan.videoFormat = formats.video();
    if (audioFormatSet) plan.audioFormat = formats.audio();
    reserve = self->reserveBytes();
    const bool replacing = isTrue(self->property(kPropReplaceWhenComplete));
    finalFile = replacing ? fileName : QString();
    sessionFile = replacing ? temporaryNameFor(fileName) : fileName;
    errorSeen = false;
    keepCaptions = !isFalse(self->property(kPropEmbedCc));
    readings.reset();
    startedAt = std::chrono::steady_clock::now();
    waitFirstMedia = !isFalse(self->property(kPropWaitFirstMedia));
    const bool existed = !replacing && QFileInfo::exists(fileName);
    {
        std::lock_guard lock(mutex);
        hub = producer;
    }
    try {
        core->start(producer);
    } catch (const Error&) {
        if (std::shared_ptr<WriterSession> s = currentSession()) s->stop();
        {
            std::lock_guard lock(mutex);
            session.reset();
            hub.reset();
        }
        if (!existed) QFile::remove(sessionFile);
        finalFile.clear();
        throw;
    }
    recording = true;
}

void Writer::Impl::finish() {
    recording = false;
    std::shared_ptr<WriterSession> s = currentSession();
    if (!s) {
        core->close();
        // Never armed (the producer did not run): nothing of the file was written.
        takeFinalName(false);
        return;
    }
    {
        // A stop right after the start: the encoders must get a picture and some sound before the
        // end of stream, or the file holds a header that no player reads (an AVI sound track that
        // never saw its format is one). Only a running source can deliver them.
        std::shared_ptr<ProducerHub> producer;
        {
            std::lock_guard lock(mutex);
            producer = hub.lock();
        }
        const auto left = kFirstMediaWait - std::chrono::duration_cast<milliseconds>(
                                                std::chrono::steady_clock::now() - startedAt);
        if (waitFirstMedia && producer && producer->running() && !s->failed() && left.count() > 0)
            s->waitFirstMedia(left, kFirstSoundWait);
    }
    core->disarm();  // no buffer is on its way in once this returns
    if (!s->failed()) {
        // The end of stream goes in behind what the file's queue still holds, so nothing already
        // received is lost.
        s->endOfStream(MediaKind::Video);
        s->endOfStream(MediaKind::Audio);
        s->waitFinished(milliseconds(kCloseWaitMs));
    }
    s->stop();
    core->close();
    {
        std::lock_guard lock(mutex);
        session.reset();
        hub.reset();
    }
    takeFinalName(!s->failed() && !errorSeen);
}

void Writer::Impl::takeFinalName(bool whole) {
    if (finalFile.isEmpty()) return;
    const QString target = std::exchange(finalFile, QString());
    if (!whole) {
        QFile::remove(sessionFile);
        return;
    }
    // rename() replaces the earlier file in one step: there is never a moment without either.
    if (std::rename(QFile::encodeName(sessionFile).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(sessionFile);
        self->raiseEvent(QString::fromLatin1(kEventError),
                         QStringLiteral("The recording could not be given the name \"%1\".").arg(target));
    }
}

Writer::Writer() : d_(std::make_unique<Impl>(this)) {
    initialize();
    setProperty(kPropEmbedCc, QStringLiteral("true"));
    setProperty(kPropPlayWhileRec, QStringLiteral("true"));
}

Writer::~Writer() {
    d_->finish();
    d_->core->forgetOwner();
    d_->core->close();
}

void Writer::setOutput(const QString& fileName, const QString& parameters) {
    WriterConfig next = d_->config;
    const bool namedFormat = next.applyText(parameters);
    if (!fileName.isEmpty() && !namedFormat) next.followExtension(QFileInfo(fileName).suffix());

    const bool active = d_->currentSession() != nullptr || d_->recording;
    if (fileName.isEmpty()) {
        d_->config = next;
        if (parameters.trimmed().isEmpty() && active) {
            d_->finish();
            raiseEvent(QString::fromLatin1(kEventClosed));
        }
        return;
    }
    d_->config = next;
    d_->fileName = fileName;
    if (!active) return;
    std::shared_ptr<ProducerHub> producer;
    {
        std::lock_guard lock(d_->mutex);
        producer = d_->hub.lock();
    }
    d_->finish();
    if (producer) d_->startOn(producer);
}

QString Writer::outputFile() const { return d_->fileName; }

qint64 Writer::estimatedBytesPerSecond() const {
    const WriterPlan plan = d_->config.plan();
    const qint64 audio = plan.audio.factory.isEmpty() ? kPcmBytesPerSecond : kCompressedAudioBytesPerSecond;
    // Container overhead: chunk headers and the index, a few per cent.
    return (videoBytesPerSecond(plan.video) + audio) * 103 / 100;
}

qint64 Writer::reserveBytes() const {
    return std::max(kMinimumReserveBytes, kReserveSeconds * estimatedBytesPerSecond());
}

WriterConfig& Writer::configuration() { return d_->config; }

const WriterConfig& Writer::configuration() const { return d_->config; }

void Writer::start(Object* source) {
    if (source == nullptr) throw Error("The writer needs a source to record.");
    std::shared_ptr<ProducerHub> producer = source->producerHub();
    if (!producer)
        throw Error(QStringLiteral("\"%1\" delivers no picture or sound to record.").arg(source->name()));
    if (state() != kStateClosed) {
        std::shared_ptr<ProducerHub> current;
        {
            std::lock_guard lock(d_->mutex);
            current = d_->hub.lock();
        }
        if (current == producer) return;
        throw Error(
            QStringLiteral("The writer is already recording \"%1\"; stop it before recording another source.")
                .arg(d_->sessionFile));
    }
    d_->finish();  // what a failure left behind
    if (d_->fileName.isEmpty()) throw Error("The writer has no file to record to: set its output first.");
    d_->startOn(producer);
}

void Writer::close() {
    const bool wasActive = d_->currentSession() != nullptr || d_->recording;
    d_->finish();
    if (wasActive) {
        returnFreedMemory();
        raiseEvent(QString::fromLatin1(kEventClosed));
    }
}

int Writer::state() const {
    if (!d_->recording || d_->core->state() != kStateRunning) return kStateClosed;
    std::lock_guard lock(d_->mutex);
    std::shared_ptr<ProducerHub> producer = d_->hub.lock();
    return producer && !producer->running() ? kStatePaused : kStateRunning;
}

int Writer::videoFormatCount(int side) const { return d_->formats.videoCount(side); }

VideoFormat Writer::videoFormatAt(int side, int index) const { return d_->formats.videoAt(side, index); }

VideoFormat Writer::currentVideoFormat(int side, int* index) const {
    return d_->formats.currentVideo(side, index);
}

void Writer::setVideoFormat(int side, const VideoFormat& format) {
    d_->formats.setVideo(side, format);
    d_->videoFormatSet = true;
}

int Writer::audioFormatCount(int side) const { return d_->formats.audioCount(side); }

AudioFormat Writer::audioFormatAt(int side, int index) const { return d_->formats.audioAt(side, index); }

AudioFormat Writer::currentAudioFormat(int side, int* index) const {
    return d_->formats.currentAudio(side, index);
}

void Writer::setAudioFormat(int side, const AudioFormat& format) {
    d_->formats.setAudio(side, format);
    d_->audioFormatSet = true;
}

std::optional<QString> Writer::computedProperty(const QString& name) const {
    if (name == kPropStatVideoTime)
        return QString::number(static_cast<double>(d_->readings.videoTime.load()) / GST_SECOND, 'f', 3);
    if (name == kPropStatVideoFrames) return QString::number(d_->core->videoFrames());
    if (name == kPropStatVideoFramesWritten) return QString::number(d_->readings.videoFramesEncoded.load());
    if (name == kPropStatVideoFramesRepeated || name == kPropStatVideoFramesSkipped) {
        if (std::shared_ptr<WriterSession> s = d_->currentSession()) s->readRateCounters();
        const auto& count = name == kPropStatVideoFramesRepeated ? d_->readings.videoFramesRepeated
                                                                 : d_->readings.videoFramesSkipped;
        return QString::number(count.load());
    }
    if (name == kPropStatAudioBuffers) return QString::number(d_->core->audioBuffers());
    return std::nullopt;
}

}  // namespace engine
