#pragma once
// REC, STOP, the recording tick and the code edit of the recording group: REC names the file after
// the clip code, starts the recording writer on the live source and appends the clip to the
// catalogue; STOP closes the writer. Owned by the main window, which keeps every part it is given
// alive for the whole run; everything runs on the user-interface thread.
//
// The constructor wires BtRec, BtStopRec, TimerRec and clicks in EdCodigo to the handlers below.
// Handlers let engine::Error and catalogue errors reach the application's default error handler.

#include <QObject>
#include <QString>
#include <functional>

class QTimer;

namespace shell {
class LevelBar;
}
namespace catalogue {
class MediaInspector;
class TDM;
}  // namespace catalogue
namespace engine {
class LiveSource;
class Writer;
}  // namespace engine

namespace capture {

class RecordingPanel;
class RecSettingsGroup;

// Warning shown by REC while a clip is being edited.
inline constexpr const char* kClipInEditWarning = "Primeiramente Salve ou cancele o clipe em edição!";
// Start of the title of every recorded clip; the code follows.
inline constexpr const char* kRecordedTitlePrefix = "video capturado código ";

// The clip code text of `n`: at least eight digits, zero-filled on the left, a minus sign before
// the digits of a negative number ("00000001", "123456789", "-00000005").
QString clipCodeText(qint64 n);

// Whether `name` can be a file name inside the storage folder: not empty, not "." or "..", and
// without path separators or control characters, so the recording cannot land outside the folder.
bool isSafeFileName(const QString& name);

class RecordingController : public QObject {
    Q_OBJECT
public:
    // Nothing is owned. `pastaStorage` and `parametrosCodec` are read at every REC, since the setup
    // dialog may change them; `refreshStorageList` re-reads the storage browser's folder (may be empty).
    RecordingController(RecordingPanel* panel, RecSettingsGroup* recSettings, shell::LevelBar* VUIngest,
                        QTimer* TimerRec, engine::Writer* myWriter, engine::LiveSource* m_objIngest,
                        catalogue::TDM* dm, catalogue::MediaInspector* inspector,
                        std::function<QString()> pastaStorage, std::function<QString()> parametrosCodec,
                        std::function<void()> refreshStorageList, QObject* parent = nullptr);
    ~RecordingController() override;

    void BtRecClick();
    void BtStopRecClick();
    void TimerRecTimer();
    void EdCodigoClick();

    // Full path of the latest recording's file, set by every REC that gets past its checks; read by
    // the player.
    const QString& arquivoGravacao() const { return arquivoGravacao_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Steps of REC that write the clip record.
    void appendClip(const QString& arquivo, const QString& codigo, const QString& titulo);
    void refreshStorage();

    RecordingPanel* panel_;
    RecSettingsGroup* recSettings_;
    shell::LevelBar* VUIngest_;
    QTimer* TimerRec_;
    engine::Writer* myWriter_;
    engine::LiveSource* m_objIngest_;
    catalogue::TDM* dm_;
    catalogue::MediaInspector* inspector_;
    std::function<QString()> pastaStorage_;
    std::function<QString()> parametrosCodec_;
    std::function<void()> refreshStorageList_;
    QString arquivoGravacao_;
};

}  // namespace capture
