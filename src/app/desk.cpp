/*
 * Builds and owns the desk's engine objects and starts them. Events from engine threads reach this
 * thread through QPointer-guarded lambdas, so that a desk already gone is skipped. Stored format
 * positions are checked against each object's list, and a bad position becomes a note rather than
 * a failure. Every engine accessor goes through made(), so any call before createEngineObjects()
 * throws. The remaining members are working state and requests that come back out as signals.
 */
#include "app/desk.h"

#include <QPointer>
#include <stdexcept>

#include "app/desk_events.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/renderer.h"
#include "engine/consumers/writer.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "shell/settings_store.h"

namespace app {

namespace {

constexpr char kIngestName[] = "Ingest Live";
constexpr char kPlayerName[] = "Video Player";
// %1 is the setting's name, %2 the stored text and %3 the size of the device's list.
constexpr char kFormatPositionProblem[] =
    "A configuração \"%1\" indica o formato %2, mas o dispositivo só tem %3 formatos; o primeiro foi usado.";

// Sets the output (side 1) video and audio formats of `object` at list positions.
void setFormatsAt(engine::FormatControl& object, int video, int audio) {
    object.setVideoFormat(engine::kSideOutput, object.videoFormatAt(engine::kSideOutput, video));
    object.setAudioFormat(engine::kSideOutput, object.audioFormatAt(engine::kSideOutput, audio));
}

template <typename T>
T& made(const std::unique_ptr<T>& object) {
    if (!object) throw std::logic_error("the desk's engine objects are not made yet");
    return *object;
}

}  // namespace

Desk::Desk(QObject* parent)
    : QObject(parent),
      dataModule_(std::make_unique<catalogue::TDM>()),
      inspector_(std::make_unique<catalogue::MediaInspector>()) {
    // Lets requestExportClose() go through the signal, so the desk answers its own request like
    // any other listener.
    connect(this, &Desk::exportCloseRequested, this, &Desk::closeExportWriter);
}

Desk::~Desk() {
    // Consumers go before the producers they are started on.
    myWriter_Export_.reset();
    myWriter_.reset();
    m_objRenderer_.reset();
    m_pPreviewPlay_.reset();
    m_objPlaylist_.reset();
    m_pPreviewRec_.reset();
    m_objIngest_.reset();
}

void Desk::createEngineObjects(QWidget* livePicture, QWidget* playerPicture) {
    using namespace shell::settings;
    m_objIngest_ = std::make_unique<engine::LiveSource>();
    myWriter_ = std::make_unique<engine::Writer>();
    m_objIngest_->setProperty(engine::kPropVancCapture, "true");
    m_objIngest_->setProperty(engine::kPropVancCaptureCc, "true");
    m_objIngest_->setProperty(engine::kPropVancCaptureAnc, "true");
    myWriter_->setProperty(engine::kPropPlayWhileRec, "true");
    myWriter_->setProperty(engine::kPropEmbedCc, "true");
    recordingEvents_ =
        std::make_shared<RecordingEvents>([desk = QPointer<Desk>(this)](const QString& reason) {
            if (desk) emit desk->recordingFailed(reason);
        });
    myWriter_->addEventSink(recordingEvents_, kCookieRecording);

    m_pPreviewRec_ = std::make_unique<engine::Preview>();
    m_objIngest_->setName(QString::fromLatin1(kIngestName));
    // The sinks call on an engine thread and hand the player's end of file to this thread; one
    // that arrives after the desk is gone finds nobody to tell.
    const auto endOfFile = [desk = QPointer<Desk>(this)] {
        if (desk) emit desk->playerEndOfFile();
    };
    // All three TEvents get the same lambda, but TEvents acts only on kCookiePlayer, so only the
    // player's sink ever emits playerEndOfFile.
    m_objEvents_ = std::make_shared<TEvents>(endOfFile);
    m_objIngest_->addEventSink(m_objEvents_, kCookieLive);
    liveDeviceEvents_ = std::make_shared<LiveDeviceEvents>([desk = QPointer<Desk>(this)](const QString& message) {
        if (desk) emit desk->liveDeviceLost(message);
    });
    m_objIngest_->addEventSink(liveDeviceEvents_, kCookieLiveDevice);

    m_objPlaylist_ = std::make_unique<engine::Player>();
    m_objPlaylist_->setName(QString::fromLatin1(kPlayerName));
    m_pPreviewPlay_ = std::make_unique<engine::Preview>();
    m_objEvents_Player_ = std::make_shared<TEvents>(endOfFile);
    // With looping off, the player stops at the end of its material, and its end of file becomes
    // playerEndOfFile.
    m_objPlaylist_->setProperty(engine::kPropLoop, "false");
    m_objPlaylist_->addEventSink(m_objEvents_Player_, kCookiePlayer);

    // The inspector was made with the desk: it keeps no engine object between inspections.
    myWriter_Export_ = std::make_unique<engine::Writer>();
    m_objEvents_Export_ = std::make_shared<TEvents>(endOfFile);
    myWriter_Export_->addEventSink(m_objEvents_Export_, kCookieExport);

    // Player output formats (side 1) at the stored positions.
    setFormatsAt(
        *m_objPlaylist_,
        storedFormatPosition(kVideoFormatOut, m_objPlaylist_->videoFormatCount(engine::kSideOutput)),
        storedFormatPosition(kAudioFormatOut, m_objPlaylist_->audioFormatCount(engine::kSideOutput)));

    // The input positions are kept in the desk's fields, so formata_video(), formata_audio() and
    // the renderer below all use the same checked values.
    indiceFormatoVideo_ =
        storedFormatPosition(kVideoFormat, m_objIngest_->videoFormatCount(engine::kSideInput));
    indiceFormatoAudio_ =
        storedFormatPosition(kAudioFormat, m_objIngest_->audioFormatCount(engine::kSideInput));
    formata_video();
    formata_audio();

    m_objRenderer_ = std::make_unique<engine::Renderer>();
    // The live input's positions name entries of another list: a position the renderer's list
    // does not have leaves its format as it is instead of stopping the program.
    if (indiceFormatoVideo_ < m_objRenderer_->videoFormatCount(engine::kSideOutput) &&
        indiceFormatoAudio_ < m_objRenderer_->audioFormatCount(engine::kSideOutput)) {
        // For example, an input position of 5 against a renderer list of 4 video formats skips
        // both settings.
        setFormatsAt(*m_objRenderer_, indiceFormatoVideo_, indiceFormatoAudio_);
    }

    // Live preview: audio off, video on, started on the live source.
    m_pPreviewRec_->setWindow(livePicture);
    m_pPreviewRec_->enable(QString(), false, true);
    m_objIngest_->start();
    m_pPreviewRec_->start(m_objIngest_.get());
    // Player preview: audio off, video on; the empty player shows its background.
    m_pPreviewPlay_->setWindow(playerPicture);
    m_pPreviewPlay_->enable(QString(), false, true);
    m_objPlaylist_->setBackground(QString::fromLatin1(engine::kBackgroundColorBars));
    m_objPlaylist_->play();
    m_pPreviewPlay_->start(m_objPlaylist_.get());
}

// For example, a stored text whose index is 7, checked against a list of 4, notes the setting, the
// text and "4", then returns 0. With a count of 0, every position fails.
int Desk::storedFormatPosition(const char* setting, int count) {
    const QString stored = shell::acessaRegistro(shell::settings::kRead, setting, "");
    const int position = shell::settingIndex(stored);
    if (position >= 0 && position < count) return position;
    noteSettingProblem(QString::fromUtf8(kFormatPositionProblem)
                           .arg(QString::fromLatin1(setting), stored, QString::number(count)));
    return 0;
}

engine::LiveSource& Desk::liveSource() const { return made(m_objIngest_); }
engine::Writer& Desk::recordingWriter() const { return made(myWriter_); }
engine::Writer& Desk::exportWriter() const { return made(myWriter_Export_); }
engine::Player& Desk::player() const { return made(m_objPlaylist_); }
engine::Renderer& Desk::renderer() const { return made(m_objRenderer_); }
engine::Preview& Desk::previewRec() const { return made(m_pPreviewRec_); }
engine::Preview& Desk::previewPlay() const { return made(m_pPreviewPlay_); }

void Desk::formata_video() {
    engine::LiveSource& source = liveSource();
    // Uses indiceFormatoVideo_ as it stands; a caller of setIndiceFormatoVideo must keep the value
    // within the input list.
    source.setVideoFormat(engine::kSideInput, source.videoFormatAt(engine::kSideInput, indiceFormatoVideo_));
}

void Desk::formata_audio() {
    engine::LiveSource& source = liveSource();
    source.setAudioFormat(engine::kSideInput, source.audioFormatAt(engine::kSideInput, indiceFormatoAudio_));
}

void Desk::setPastaStorage(const QString& folder) {
    // Setting the same folder again neither reaches the data module nor announces
    // storageFolderChanged.
    if (folder == pastaStorage_) return;
    pastaStorage_ = folder;
    dataModule_->setStorageFolder(folder);
    emit storageFolderChanged(folder);
}

void Desk::requestStorageListRefresh() { emit storageListRefreshRequested(); }

void Desk::requestExportClose() { emit exportCloseRequested(); }

void Desk::closeExportWriter() {
    // The export writer may not exist yet, or may already be closed; only an open writer is
    // closed.
    if (myWriter_Export_ && myWriter_Export_->state() != engine::kStateClosed) myWriter_Export_->close();
}

void Desk::requestRecordingCodeClear() { emit recordingCodeClearRequested(); }

void Desk::setPastaPrograma(const QString& folder) {
    // Unlike setPastaStorage, this always passes the folder on and announces nothing.
    pastaPrograma_ = folder;
    dataModule_->setKeptClipsFolder(folder);
}

void Desk::showStatus(const QString& text) { emit statusTextRequested(text); }

}  // namespace app
