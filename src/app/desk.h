#pragma once
// The desk: the working context every panel of the main window shares. It holds the desk's
// working state (program and storage folders, codec parameter text, format positions, the
// storage list's flags) and carries the actions one panel asks of another as signals, so that
// features never call each other. Owned by the main window for the whole run; lives on the
// user-interface thread.

#include <QObject>
#include <QString>

namespace app {

class Desk : public QObject {
    Q_OBJECT
public:
    explicit Desk(QObject* parent = nullptr);
    ~Desk() override;

    // Folder of the executable, with a trailing '/'.
    const QString& pastaPrograma() const { return pastaPrograma_; }
    void setPastaPrograma(const QString& folder) { pastaPrograma_ = folder; }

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
    void requestExportClose();
    void requestRecordingCodeClear();
    void showStatus(const QString& text);

signals:
    void storageFolderChanged(const QString& folder);
    void storageListRefreshRequested();
    void exportCloseRequested();
    void recordingCodeClearRequested();
    void statusTextRequested(const QString& text);

private:
    QString pastaPrograma_;
    QString pastaStorage_;
    QString parametrosCodec_;
    QString mapaAudio_;
    QString modoRemapAudio_;
    QString arquivoGravacao_;
    int indiceFormatoVideo_ = 0;
    int indiceFormatoAudio_ = 0;
    bool selecaoIngest_ = false;
    bool arquivoEscolhido_ = false;
    bool recording_ = false;
};

}  // namespace app
