#pragma once
// The main window: the whole working surface of the desk on one 1594 x 871 design surface (live
// and player pictures with their level bars, the recording and player groups, the page control
// with the catalogue, the storage browser and the monitor settings, and a status bar), plus the
// main menu, the four timers and the arrow-key actions. This file builds the widgets; start-up
// and the handlers of each area are wired to them by their owners through the accessors below.

#include <QMainWindow>
#include <QMargins>
#include <QSize>
#include <functional>
#include <memory>

#include "app/desk.h"

class QAction;
class QDialog;
class QFrame;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QTimer;

namespace capture {
class RecSettingsGroup;
class RecordingPanel;
}  // namespace capture
namespace playback {
class PlayerPanel;
class PlayerSettingsGroup;
}  // namespace playback
namespace capture {
class DelayController;
class LivePreviewController;
class RecordingController;
}  // namespace capture
namespace playback {
class PlayerController;
class PlayerOutputController;
}
namespace catalogue {
class CatalogueBrowser;
class CatalogueTab;
}  // namespace catalogue
namespace setup {
class TFrmSetup;
}
namespace exporting {
class ClipExport;
class StorageBrowser;
class StorageTab;
}

namespace shell {
class LevelBar;
}

namespace app {

class RecordingRepair;
class TitleStrip;

class TFrmPrincipal : public QMainWindow {
    Q_OBJECT

public:
    // Client size the controls are placed for; the window is stretched from it to the screen.
    static constexpr QSize kDesignClientSize{1594, 871};

    explicit TFrmPrincipal(QWidget* parent = nullptr);
    ~TFrmPrincipal() override;

    // Rescales every control from the surface's current client size to `newClientSize` (edges by
    // MulDiv of the size ratios, fonts unchanged) and fixes the surface at the new size.
    void stretchToScreen(QSize newClientSize);

    // The menu bar stays off the window until its first show; this puts it on (once).
    void attachMainMenu();
    bool isMainMenuAttached() const { return pendingMenu_ == nullptr; }

    QWidget* designSurface() const { return surface_; }
    TitleStrip* titleStrip() const { return titleStrip_; }
    QFrame* panelPreviewRec() const { return panelPreviewRec_; }
    QFrame* panelPreviewPlay() const { return panelPreviewPlay_; }
    shell::LevelBar* VUIngest() const { return VUIngest_; }
    shell::LevelBar* VUPlay() const { return VUPlay_; }
    capture::RecordingPanel* recordingPanel() const { return recordingPanel_; }
    playback::PlayerPanel* playerPanel() const { return playerPanel_; }
    QTabWidget* PageControlSetup() const { return PageControlSetup_; }
    catalogue::CatalogueTab* catalogueTab() const { return catalogueTab_; }
    exporting::StorageTab* storageTab() const { return storageTab_; }
    QWidget* TbMonitor() const { return TbMonitor_; }
    capture::RecSettingsGroup* recSettingsGroup() const { return recSettingsGroup_; }
    playback::PlayerSettingsGroup* playerSettingsGroup() const { return playerSettingsGroup_; }

    // The status bar's one text area.
    QStatusBar* statusLine() const { return statusLine_; }
    QString statusText() const;
    void setStatusText(const QString& text);

    QMenuBar* MenuPrincipal() const { return menu_; }
    QAction* Clientes1() const { return Clientes1_; }
    QAction* TipoMidia() const { return TipoMidia_; }
    QAction* Setup1() const { return Setup1_; }
    QAction* Sair1() const { return Sair1_; }
    QAction* Forward() const { return Forward_; }
    QAction* Rewind() const { return Rewind_; }

    QTimer* TimerAgenda() const { return TimerAgenda_; }
    QTimer* TimerPlay() const { return TimerPlay_; }
    QTimer* TimerRec() const { return TimerRec_; }
    QTimer* TimerDelay() const { return TimerDelay_; }

    // ---- Lifecycle (main_window_lifecycle.cpp) ----

    // Stretches the window to the screen, applies the floating-point mode, disables the close
    // command, has the desk create every engine object and start the previews, makes the
    // controllers and sets the caption. False when the engine objects could not be made: the
    // operator has been told and the program must end.
    bool FormCreate();
    // First show: settings, device configuration, catalogue, grid fit, menu, splash.
    void FormShow();
    // Reloads the settings into the window. A flag that is not a boolean text takes its default and
    // is noted for the one message that follows (the first show's, or the setup dialog's).
    void leconfig();
    void TimerAgendaTimer();
    // Esc ends full screen on both previews; other keys pass on.
    void FormKeyDown(int key);
    // A close request from outside (session end, SIGTERM): closes the live source and output.
    void FormClose();
    void Sair1Click();
    void Setup1Click();
    void Clientes1Click();
    void TipoMidiaClick();
    void mostraAviso(const QString& texto);

    // Asks the window to close as a request from outside would (the close button does nothing).
    void requestExternalClose();
    // How the window's modal windows (registers, setup) are run: exec() unless a test, which
    // cannot wait for an operator, gives another way.
    void setModalRunner(std::function<void(QDialog*)> runner) { modalRunner_ = std::move(runner); }
    // The splash window FormShow hides at its end (not owned; may be null).
    void setSplash(QWidget* splash) { splash_ = splash; }
    // The screen width used by the first-show grid rule (the real screen unless a test sets it).
    void setScreenWidthForTest(int width) { screenWidthForTest_ = width; }

    // The desk's working state, engine objects and cross-panel actions.
    Desk& desk() { return desk_; }
    const Desk& desk() const { return desk_; }

    // The controllers of each area, made by FormCreate (null before).
    capture::RecordingController* recording() const { return recording_; }
    playback::PlayerController* player() const { return player_; }
    playback::PlayerOutputController* playerOutput() const { return playerOutput_; }
    catalogue::CatalogueBrowser* browser() const { return browser_; }
    exporting::ClipExport* clipExport() const { return clipExport_; }
    setup::TFrmSetup* setupDialog() const { return setup_; }
    // Fills the output device list from the renderer, leaving out "WebRTC"; with no device the
    // output switch and the list are disabled.
    void fillRendererList();
    capture::LivePreviewController* livePreview() const { return livePreview_; }
    capture::DelayController* delayBuffer() const { return delay_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControllers();
    void showSetupDialog();
    // Starts the repair of the clips' recordings a killed program left without index or length.
    void repairCutRecordings();
    // A stored flag, or `fallback` with a note when the stored text is not a boolean.
    bool readFlag(const char* name, const char* fallback);
    // Shows the desk's noted setting problems in one message, if any.
    void showSettingNotes();
    void runModal(QDialog* dialog);
    // The client size that makes the window, with `frame` around it, fill its screen.
    QSize screenClientSize(QMargins frame) const;
    // Stretches the controls so that the window with `frame` around it fills its screen, the
    // frame's corner at the screen's, and keeps it from growing past that.
    void fitToScreen(QMargins frame);
    // Height of the main menu once attached to a window `width` wide.
    int menuBarHeight(int width) const;
    void buildPictures();
    void buildPageControl();
    void buildStatusBar();
    void buildMenu();
    void buildActionsAndTimers();

    QWidget* surface_ = nullptr;
    TitleStrip* titleStrip_ = nullptr;
    QFrame* panelPreviewRec_ = nullptr;
    QFrame* panelPreviewPlay_ = nullptr;
    shell::LevelBar* VUIngest_ = nullptr;
    shell::LevelBar* VUPlay_ = nullptr;
    capture::RecordingPanel* recordingPanel_ = nullptr;
    playback::PlayerPanel* playerPanel_ = nullptr;
    QTabWidget* PageControlSetup_ = nullptr;
    catalogue::CatalogueTab* catalogueTab_ = nullptr;
    exporting::StorageTab* storageTab_ = nullptr;
    exporting::StorageBrowser* storageBrowser_ = nullptr;  // child QObject
    QWidget* TbMonitor_ = nullptr;
    capture::RecSettingsGroup* recSettingsGroup_ = nullptr;
    playback::PlayerSettingsGroup* playerSettingsGroup_ = nullptr;
    QStatusBar* statusLine_ = nullptr;
    QLabel* statusLabel_ = nullptr;

    // Owned here until attached; the window owns it afterwards.
    std::unique_ptr<QMenuBar> pendingMenu_;
    QMenuBar* menu_ = nullptr;
    QAction* Clientes1_ = nullptr;
    QAction* TipoMidia_ = nullptr;
    QAction* Setup1_ = nullptr;
    QAction* Sair1_ = nullptr;
    QAction* Forward_ = nullptr;
    QAction* Rewind_ = nullptr;

    QTimer* TimerAgenda_ = nullptr;
    QTimer* TimerPlay_ = nullptr;
    QTimer* TimerRec_ = nullptr;
    QTimer* TimerDelay_ = nullptr;

    capture::RecordingController* recording_ = nullptr;      // child QObject
    playback::PlayerController* player_ = nullptr;           // child QObject
    playback::PlayerOutputController* playerOutput_ = nullptr;  // child QObject
    catalogue::CatalogueBrowser* browser_ = nullptr;         // child QObject
    setup::TFrmSetup* setup_ = nullptr;                      // child window, made on first use and kept
    capture::LivePreviewController* livePreview_ = nullptr;  // child QObject
    exporting::ClipExport* clipExport_ = nullptr;            // child QObject
    RecordingRepair* repair_ = nullptr;                      // child QObject, made at the first show
    capture::DelayController* delay_ = nullptr;              // child QObject
    QWidget* splash_ = nullptr;
    std::function<void(QDialog*)> modalRunner_;
    bool created_ = false;
    bool shown_ = false;
    bool closingFromOutside_ = false;
    int screenWidthForTest_ = 0;
    // The controllers work on the desk's objects: the destructor deletes them before the desk
    // goes; the pictures the previews draw in are widgets of the window and outlive it.
    Desk desk_;
};

}  // namespace app
