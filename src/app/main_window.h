#pragma once
// The main window: the whole working surface of the desk on one 1594 x 871 design surface (live
// and player pictures with their level bars, the recording and player groups, the page control
// with the catalogue, the storage browser and the monitor settings, and a status bar), plus the
// main menu, the four timers and the arrow-key actions. This file builds the widgets; start-up
// and the handlers of each area are wired to them by their owners through the accessors below.

#include <QMainWindow>
#include <QSize>
#include <memory>

class QAction;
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
namespace catalogue {
class CatalogueTab;
}
namespace exporting {
class StorageTab;
}

namespace app {

class LevelBar;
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
    LevelBar* VUIngest() const { return VUIngest_; }
    LevelBar* VUPlay() const { return VUPlay_; }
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

private:
    void buildPictures();
    void buildPageControl();
    void buildStatusBar();
    void buildMenu();
    void buildActionsAndTimers();

    QWidget* surface_ = nullptr;
    TitleStrip* titleStrip_ = nullptr;
    QFrame* panelPreviewRec_ = nullptr;
    QFrame* panelPreviewPlay_ = nullptr;
    LevelBar* VUIngest_ = nullptr;
    LevelBar* VUPlay_ = nullptr;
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
};

}  // namespace app
