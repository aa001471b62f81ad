#pragma once
// The clip player's handlers and cue marking: PLAY, PAUSE, STOP, the 33 ms tick that shows
// position, total and level, the position bar with its arrow keys, the clear-cues click on the
// time texts, and "iN"/"OUT" storing the position as the clip's cue points. Works on the player
// group's widgets and the desk's player, data module and inspector; what PLAY and STOP ask of
// other panels (close the export, read the storage list again, clear the recording code, the
// status text) goes through the desk. Everything runs on the user-interface thread. The engine's
// end of file reaches STOP through the desk's playerEndOfFile.

#include <QObject>
#include <QString>

#include "engine/player/playlist_item.h"

class QAction;
class QTimer;

namespace app {
class Desk;
}
namespace shell {
class LevelBar;
}
namespace catalogue {
class CatalogueBrowser;
}
namespace engine {
class Player;
}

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
    // The main window's pieces the handlers work on beside the player group; the arrow actions
    // may be null.
    struct WindowParts {
        shell::LevelBar* VUPlay = nullptr;
        QTimer* TimerPlay = nullptr;
        QAction* Forward = nullptr;
        QAction* Rewind = nullptr;
    };

    // Nothing is owned; all must outlive the controller. `browser` (may be null) gives the
    // working clip and the double click's PLAY.
    PlayerController(app::Desk& desk, PlayerPanel* panel, const WindowParts& parts,
                     catalogue::CatalogueBrowser* browser, QObject* parent = nullptr);
    ~PlayerController() override;

    // --- Handlers (each runs as the operator's action does) -------------------------------
    void BtPlayClick();
    void BtPausaClick();
    // STOP; also what the player's end of file runs.
    void BtStopClick();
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TBPlayChange(int position);
    void setWorkingClip(const QString& arquivo, double cueIn, double cueOut);
    // Moves the edit dataset to the browser list's current clip.
    void followListRow();
    QString listText(const char* field);
    void updateExportForListType();

    app::Desk& desk_;
    PlayerPanel* panel_;
    WindowParts parts_;
    engine::Player* player_;

    QString arquivoAtual_;
    double cueIn_ = 0.0;
    double cueOut_ = 0.0;
    double posicaoAtual_ = 0.0;
    bool posicionando_ = false;
    bool mouseOnBar_ = false;  // a mouse button is held on the bar: its changes scrub
    bool tickErrorShown_ = false;
};

}  // namespace playback
