#pragma once
// The main window: the whole working surface of the desk on one 1594 x 871 design surface (live
// and player pictures with their level bars, the recording and player groups, the page control
// with the catalogue, the storage browser and the monitor settings, and a status bar), plus the
// main menu, the four timers and the arrow-key actions. This file builds the widgets; start-up
// and the handlers of each area are wired to them by their owners through the accessors below.

#include <QMainWindow>
#include <QSize>
#include <functional>
#include <memory>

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
class LivePreviewController;
class RecordingController;
}  // namespace capture
namespace playback {
class PlayerController;
}
namespace catalogue {
class CatalogueBrowser;
class CatalogueTab;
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
namespace setup {
class TFrmSetup;
}
namespace playback {
class TEvents;
}
namespace exporting {
class StorageTab;
}

namespace shell {
class LevelBar;
}

namespace app {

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
    // command and creates every engine object, then starts the previews and sets the caption.
    // False when the engine objects could not be made: the operator has been told and the
    // program must end. `dm` is the data module (not owned).
    bool FormCreate(catalogue::TDM* dm);
    // First show: settings, device configuration, catalogue, grid fit, menu, splash.
    void FormShow();
    // Reloads the settings into the window; a flag that is not a boolean text raises.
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
    void formata_video();
    void formata_audio();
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

    // Shared working state.
    QString pastaPrograma;
    QString pastaStorage;
    QString parametrosCodec;
    QString mapaAudio;
    QString modoRemapAudio;
    int indiceFormatoVideo = 0;
    int indiceFormatoAudio = 0;

    // Engine objects, owned for the whole run (null until FormCreate).
    engine::LiveSource* m_objIngest() const { return m_objIngest_.get(); }
    engine::Preview* m_pPreviewRec() const { return m_pPreviewRec_.get(); }
    engine::Preview* m_pPreviewPlay() const { return m_pPreviewPlay_.get(); }
    engine::Player* m_objPlaylist() const { return m_objPlaylist_.get(); }
    engine::Renderer* m_objRenderer() const { return m_objRenderer_.get(); }
    engine::Writer* myWriter() const { return myWriter_.get(); }
    capture::RecordingController* recording() const { return recording_; }
    playback::PlayerController* player() const { return player_; }
    catalogue::MediaInspector* inspector() const { return inspector_.get(); }
    catalogue::CatalogueBrowser* browser() const { return browser_; }
    setup::TFrmSetup* setupDialog() const { return setup_; }
    // Fills the output device list from the renderer, leaving out "WebRTC"; with no device the
    // output switch and the list are disabled.
    void fillRendererList();
    capture::LivePreviewController* livePreview() const { return livePreview_; }
    catalogue::TDM* dataModule() const { return dm_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createEngineObjects();
    void showSetupDialog();
    void runModal(QDialog* dialog);
    QSize screenClientSize() const;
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

    catalogue::TDM* dm_ = nullptr;
    std::unique_ptr<engine::LiveSource> m_objIngest_;
    std::unique_ptr<engine::Preview> m_pPreviewRec_;
    std::unique_ptr<engine::Preview> m_pPreviewPlay_;
    std::unique_ptr<engine::Player> m_objPlaylist_;
    std::unique_ptr<engine::Renderer> m_objRenderer_;
    std::unique_ptr<engine::Writer> myWriter_;
    capture::RecordingController* recording_ = nullptr;  // child QObject
    playback::PlayerController* player_ = nullptr;       // child QObject
    std::unique_ptr<catalogue::MediaInspector> inspector_;
    catalogue::CatalogueBrowser* browser_ = nullptr;  // child QObject
    setup::TFrmSetup* setup_ = nullptr;               // child window, made on first use and kept
    std::shared_ptr<playback::TEvents> m_objEvents;
    std::shared_ptr<playback::TEvents> m_objEvents_Player;
    std::shared_ptr<playback::TEvents> m_objEvents_Export;
    capture::LivePreviewController* livePreview_ = nullptr;  // child QObject
    QWidget* splash_ = nullptr;
    std::function<void(QDialog*)> modalRunner_;
    bool created_ = false;
    bool shown_ = false;
    bool closingFromOutside_ = false;
    int screenWidthForTest_ = 0;
};

}  // namespace app
