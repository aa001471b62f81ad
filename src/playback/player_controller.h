#pragma once
// The clip player's handlers and cue marking: PLAY, PAUSE, STOP, the 33 ms tick that shows
// position, total and level, the position bar with its arrow keys, the clear-cues click on the
// time texts, and "iN"/"OUT" storing the position as the clip's cue points. Works on the player
// group's widgets, the player and the catalogue's data module; everything runs on the
// user-interface thread. The engine's end of file reaches stop() through TEvents.

#include <QObject>
#include <QString>
#include <functional>

#include "engine/player/playlist_item.h"

class QAction;
class QTimer;

namespace shell {
class LevelBar;
}
namespace catalogue {
class CatalogueBrowser;
class MediaInspector;
class TDM;
}  // namespace catalogue
namespace engine {
class Player;
class Preview;
}  // namespace engine

namespace playback {

class PlayerPanel;

// Length the player plays of an item: up to the out point when it lies after the in point,
// else the whole file.
double playedTotal(const engine::ItemTimes& times);
// Bar position for `position` seconds of `total`: the bar runs from 0 to `total` whatever the
// in point, halves to the even neighbour, kept within the bar; 0 when the total is unknown.
int barPosition(double position, double total, int minimum, int maximum);
// Seconds to seek to for bar position `bar` of `maximum`: the bar spans from the in point to
// the out point (or to the end when there is no out point).
double seekTarget(const engine::ItemTimes& times, int bar, int maximum);

class PlayerController : public QObject {
    Q_OBJECT
public:
    // The window's pieces; all must outlive the controller except `browser`, which may be null.
    // `statusText` sets the status bar's text; `arquivoGravacao` gives the latest recording's
    // file (empty when none).
    PlayerController(PlayerPanel* panel, shell::LevelBar* VUPlay, QTimer* TimerPlay, QAction* Forward,
                     QAction* Rewind, engine::Player* player, engine::Preview* preview, catalogue::TDM* dm,
                     catalogue::CatalogueBrowser* browser, catalogue::MediaInspector* inspector,
                     std::function<void(const QString&)> statusText, std::function<QString()> arquivoGravacao,
                     QObject* parent = nullptr);
    ~PlayerController() override;

    // What STOP and PLAY do beyond the player, owned by other parts of the window: closing a
    // running export writer (PLAY and STOP), re-reading the storage list unless the operator
    // picked a file there, and clearing the recording code box (STOP). Any may be empty.
    void setExportCloser(std::function<void()> closeExport) { closeExport_ = std::move(closeExport); }
    void setStopExtras(std::function<void()> refreshStorageList, std::function<void()> clearRecordingCode) {
        refreshStorageList_ = std::move(refreshStorageList);
        clearRecordingCode_ = std::move(clearRecordingCode);
    }

    // --- Handlers (each runs as the operator's action does) -------------------------------
    void BtPlayClick();
    void BtPausaClick();
    // STOP; also what the player's end of file runs.
    void BtStopClick();
    void stop() { BtStopClick(); }
    void TimerPlayTimer();
    void ForwardExecute();
    void RewindExecute();
    // Click on "Total" or "Parcial": forgets the working cue points.
    void LblDuracaoClick();
    // "iN" (kind 0) or "OUT" (any other kind): stores the last position read as the clip's cue.
    // Errors of the catalogue are not caught here; they reach the application's error box.
    void MarcaCue(int kind);
    // The browser's double click: the clip's stored cues become the working ones, then PLAY.
    void openClip(const QString& arquivo, double cueIn, double cueOut);

    // --- Working state ------------------------------------------------------------------------
    const QString& arquivoAtual() const { return arquivoAtual_; }
    double cueIn() const { return cueIn_; }
    double cueOut() const { return cueOut_; }
    double posicaoAtual() const { return posicaoAtual_; }
    // True while the operator positions the bar (or since an arrow key): the tick leaves the bar
    // alone and every bar change seeks.
    bool posicionando() const { return posicionando_; }

    engine::Preview* preview() const { return preview_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TBPlayChange(int position);
    void setWorkingClip(const QString& arquivo, double cueIn, double cueOut);
    // Moves the edit dataset to the browser list's current clip.
    void followListRow();
    QString listText(const char* field);
    void updateExportForListType();

    PlayerPanel* panel_;
    shell::LevelBar* VUPlay_;
    QTimer* TimerPlay_;
    engine::Player* player_;
    engine::Preview* preview_;
    catalogue::TDM* dm_;
    catalogue::MediaInspector* inspector_;
    std::function<void(const QString&)> statusText_;
    std::function<QString()> arquivoGravacao_;
    std::function<void()> closeExport_;
    std::function<void()> refreshStorageList_;
    std::function<void()> clearRecordingCode_;

    QString arquivoAtual_;
    double cueIn_ = 0.0;
    double cueOut_ = 0.0;
    double posicaoAtual_ = 0.0;
    bool posicionando_ = false;
    bool mouseOnBar_ = false;  // a mouse button is held on the bar: its changes scrub
    bool tickErrorShown_ = false;
};

}  // namespace playback
