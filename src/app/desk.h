#pragma once
// The desk: the working context every panel of the main window shares. It owns the engine
// objects (live source, recording and export writers, player, renderer, the two previews and
// the event sinks on them), the catalogue's data module and the media inspector, holds the
// desk's working state, and carries the actions one panel asks of another as signals, so that
// features never call each other. Owned by the main window for the whole run; lives on the
// user-interface thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>

class QWidget;

namespace catalogue {
class MediaInspector;
class TDM;
}  // namespace catalogue
namespace engine {
class LiveSource;
class Player;
class Preview;
class Renderer;
class Writer;
}  // namespace engine

namespace app {

class LiveDeviceEvents;
class RecordingEvents;
class TEvents;

class Desk : public QObject {
    Q_OBJECT
public:
    // Makes the data module (not yet connected) and the inspector; the engine objects come with
    // createEngineObjects().
    explicit Desk(QObject* parent = nullptr);
    // Releases the engine objects, consumers before the producers they are started on.
    ~Desk() override;

    // Creates the engine objects in start-up order, sets their formats at the stored positions,
    // then starts the live source and the player (on its colour bars) with their previews drawn
    // in `livePicture` and `playerPicture` (not owned; they must outlive the desk). Throws
    // engine::Error, with the reason, when an object cannot be made or started.
    // A stored format position the device's list does not have is a damaged setting, not a reason
    // to stop: the first entry (the engine's default) is used and the problem is noted (settingNotes).
    void createEngineObjects(QWidget* livePicture, QWidget* playerPicture);
    bool hasEngineObjects() const { return m_objIngest_ != nullptr; }

    // Problems found in the stored settings and files while starting, one sentence each naming the
    // setting or file, for the one message the main window shows; taking them empties the list.
    void noteSettingProblem(const QString& text) { settingNotes_ << text; }
    QStringList takeSettingNotes() { return std::exchange(settingNotes_, {}); }

    // Engine objects, owned by the desk; valid once createEngineObjects() has succeeded.
    engine::LiveSource& liveSource() const;   // m_objIngest, "Ingest Live"
    engine::Writer& recordingWriter() const;  // myWriter
    engine::Writer& exportWriter() const;     // myWriter_Export
    engine::Player& player() const;           // m_objPlaylist, "Video Player"
    engine::Renderer& renderer() const;       // m_objRenderer
    engine::Preview& previewRec() const;      // m_pPreviewRec, the live picture
    engine::Preview& previewPlay() const;     // m_pPreviewPlay, the player's picture

    // The catalogue's data module and the media inspector, owned by the desk for the whole run.
    catalogue::TDM& dataModule() const { return *dataModule_; }
    catalogue::MediaInspector& inspector() const { return *inspector_; }

    // Sets the live source's input video (audio) format at indiceFormatoVideo (indiceFormatoAudio).
    void formata_video();
    void formata_audio();

    // Folder of the executable, with a trailing '/'; once installed, $XDG_DATA_HOME/Varnel/ instead
    // (app/data_folder.h). The data module keeps there the clips waiting for a server.
    const QString& pastaPrograma() const { return pastaPrograma_; }
    void setPastaPrograma(const QString& folder);

    // Folder recordings are written to; a change announces storageFolderChanged.
    const QString& pastaStorage() const { return pastaStorage_; }
    void setPastaStorage(const QString& folder);

    // Recording writer's configuration text, as the setup dialog last stored it.
    const QString& parametrosCodec() const { return parametrosCodec_; }
    void setParametrosCodec(const QString& text) { parametrosCodec_ = text; }

    // Audio remap text and mode, as read from the settings.
    const QString& mapaAudio() const { return mapaAudio_; }
    void setMapaAudio(const QString& text) { mapaAudio_ = text; }
    const QString& modoRemapAudio() const { return modoRemapAudio_; }
    void setModoRemapAudio(const QString& mode) { modoRemapAudio_ = mode; }

    // Stored positions of the live source's video and audio formats.
    int indiceFormatoVideo() const { return indiceFormatoVideo_; }
    void setIndiceFormatoVideo(int index) { indiceFormatoVideo_ = index; }
    int indiceFormatoAudio() const { return indiceFormatoAudio_; }
    void setIndiceFormatoAudio(int index) { indiceFormatoAudio_ = index; }

    // The storage list's flags: the operator picked a file there (selecaoIngest), and the file
    // chosen is the one a later action works on (arquivoEscolhido).
    bool selecaoIngest() const { return selecaoIngest_; }
    void setSelecaoIngest(bool on) { selecaoIngest_ = on; }
    bool arquivoEscolhido() const { return arquivoEscolhido_; }
    void setArquivoEscolhido(bool on) { arquivoEscolhido_ = on; }

    // Full path of the latest recording's file (empty before the first REC), and whether the
    // recording writer has it open now.
    const QString& arquivoGravacao() const { return arquivoGravacao_; }
    void setArquivoGravacao(const QString& path) { arquivoGravacao_ = path; }
    bool isRecording() const { return recording_; }
    void setRecording(bool on) { recording_ = on; }

    // Cross-panel actions: each announces the matching signal.
    void requestStorageListRefresh();
    // The desk itself answers this one: a running export writer is closed.
    void requestExportClose();
    void requestRecordingCodeClear();
    void showStatus(const QString& text);

signals:
    // Each with who asks, then who answers. setPastaStorage() with a new folder.
    void storageFolderChanged(const QString& folder);
    // REC and STOP of the recording, and the player's STOP unless arquivoEscolhido is set; the
    // storage list reads its folder again.
    void storageListRefreshRequested();
    // PLAY and STOP of the player; the desk closes its export writer.
    void exportCloseRequested();
    // The player's STOP; the recording group empties its code box.
    void recordingCodeClearRequested();
    // The player and the catalogue browser; the main window's status bar shows the text.
    void statusTextRequested(const QString& text);
    // The player reached the end of what it plays (its "EOF", handed over from an engine thread);
    // the player group runs STOP.
    void playerEndOfFile();
    // The recording writer stopped on its own (a full disk, a write error), with the engine's reason;
    // the recording group ends the recording and tells the operator.
    void recordingFailed(const QString& reason);
    // The live source's device stopped delivering while in use and the built-in source took its
    // place; the main window tells the operator with the engine's sentence.
    void liveDeviceLost(const QString& message);

private:
    void closeExportWriter();
    // The stored position `setting` when the list of `count` entries has it, else 0 with a note.
    int storedFormatPosition(const char* setting, int count);

    std::unique_ptr<catalogue::TDM> dataModule_;
    std::unique_ptr<catalogue::MediaInspector> inspector_;
    std::unique_ptr<engine::LiveSource> m_objIngest_;
    std::unique_ptr<engine::Writer> myWriter_;
    std::unique_ptr<engine::Preview> m_pPreviewRec_;
    std::unique_ptr<engine::Player> m_objPlaylist_;
    std::unique_ptr<engine::Preview> m_pPreviewPlay_;
    std::unique_ptr<engine::Writer> myWriter_Export_;
    std::unique_ptr<engine::Renderer> m_objRenderer_;
    std::shared_ptr<TEvents> m_objEvents_;
    std::shared_ptr<TEvents> m_objEvents_Player_;
    std::shared_ptr<TEvents> m_objEvents_Export_;
    std::shared_ptr<RecordingEvents> recordingEvents_;
    std::shared_ptr<LiveDeviceEvents> liveDeviceEvents_;

    QString pastaPrograma_;
    QString pastaStorage_;
    QString parametrosCodec_;
    QString mapaAudio_;
    QString modoRemapAudio_;
    QString arquivoGravacao_;
    QStringList settingNotes_;
    int indiceFormatoVideo_ = 0;
    int indiceFormatoAudio_ = 0;
    bool selecaoIngest_ = false;
    bool arquivoEscolhido_ = false;
    bool recording_ = false;
};

}  // namespace app
