#pragma once
// REC, STOP, the recording tick and the code edit of the recording group: REC names the file after
// the clip code, starts the desk's recording writer on its live source and appends the clip to the
// catalogue; STOP closes the writer. Both keep the desk's latest recording and recording flag, and
// ask for the storage list to be read again. Owned by the main window, which keeps every part it is
// given alive for the whole run; everything runs on the user-interface thread.
//
// The constructor wires BtRec, BtStopRec, TimerRec and clicks in EdCodigo to the handlers below,
// and the desk's request to clear the code box to EdCodigo. Handlers let engine::Error reach the
// application's default error handler. REC checks everything that could keep the clip's row from
// being written before the writer starts; a row that fails all the same ends the recording with its
// file kept, and a writer that fails on its own (a full disk) ends it too, each with a message.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QTimer;

namespace app {
class Desk;
}
namespace catalogue {
class CodeClaim;
}
namespace engine {
class Writer;
}
namespace shell {
class LevelBar;
}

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
    // The main window's pieces REC, STOP and the tick work on beside the recording group.
    struct WindowParts {
        RecSettingsGroup* recSettings = nullptr;  // its delay switch is off while recording
        shell::LevelBar* VUIngest = nullptr;
        QTimer* TimerRec = nullptr;
    };

    // Nothing is owned. The desk's storage folder and codec text are read at every REC, since the
    // setup dialog may change them.
    RecordingController(app::Desk& desk, RecordingPanel* panel, const WindowParts& parts,
                        QObject* parent = nullptr);
    ~RecordingController() override;

    void BtRecClick();
    void BtStopRecClick();
    void TimerRecTimer();
    void EdCodigoClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The code of a REC with an empty code box: the next number after the list's last ID that no
    // listed clip uses, moved on past every code a clip of the catalogue holds and every file the
    // storage folder holds, chosen under the catalogue's code claim (kept in claim_ until the row is
    // written). None when REC must stop (the operator was told why).
    std::optional<qint64> newCode(const QString& ext);
    // Shows a warning, letting the code claim go first so other desks do not wait on the operator.
    void warn(const QString& text);
    // Steps of REC that write the clip record.
    void appendClip(const QString& arquivo, const QString& codigo, const QString& titulo);
    // Whether the catalogue can take the clip's row: the clip dataset open and browsing, the values
    // within their fields, the file writable. Tells the operator why not.
    bool catalogueTakes(const QString& arquivo, const QString& codigo, const QString& titulo);
    // Whether the process can still open what a recording needs; tells the operator why not.
    bool descriptorsForARecording();
    // Whether the storage folder's disk holds a minute of recording in `writer`'s configuration;
    // tells the operator why not.
    bool roomForAMinute(const engine::Writer& writer);
    // The writer stopped on its own: the recording ends as by STOP and the operator hears where and
    // why. A file that holds data is kept with its row; an empty one (an encoder that refused its
    // settings once fed) goes, with its row, and the codec setting is named as the likely cause.
    void recordingFailed(const QString& reason);
    // Removes the empty file of the recording that just ended and its clip row.
    void forgetEmptyRecording(const QString& arquivo);

    app::Desk& desk_;
    RecordingPanel* panel_;
    WindowParts parts_;
    // Held by REC from the choice of a new code until the clip's row is written.
    std::unique_ptr<catalogue::CodeClaim> claim_;
    // The ID of the row REC wrote for the recording in progress; -1 when none.
    qint64 clipId_ = -1;
    // REC is running its steps: a writer failure heard meanwhile waits until they are done.
    bool inRec_ = false;
};

}  // namespace capture
