#include "app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include "app/title_strip.h"
#include "capture/delay_controller.h"
#include "capture/live_preview_controller.h"
#include "capture/rec_settings_group.h"
#include "capture/recording_controller.h"
#include "capture/recording_panel.h"
#include "catalogue/catalogue_browser.h"
#include "catalogue/catalogue_tab.h"
#include "catalogue/clip_row_delegate.h"
#include "data/dataset_table_model.h"
#include "export/clip_export.h"
#include "export/storage_browser.h"
#include "export/storage_tab.h"
#include "playback/player_controller.h"
#include "playback/player_output_controller.h"
#include "playback/player_panel.h"
#include "playback/player_settings_group.h"
#include "shell/accessibility.h"
#include "shell/funcoes.h"
#include "shell/level_bar.h"
#include "shell/stretch.h"

namespace app {

namespace {

// Design positions on the 1594 x 871 surface: two pictures side by side with equal margins, a
// level bar under each, the recording and player groups under the bars, the page control across
// the bottom and the status bar on the bottom edge.
constexpr int kPictureWidth = 611;
constexpr int kPictureHeight = 351;
constexpr int kPreviewRecLeft = 165;
constexpr int kPreviewPlayLeft = 818;
constexpr int kPictureTop = 44;
constexpr int kLevelBarTop = kPictureTop + kPictureHeight + 4;
constexpr int kLevelBarHeight = 14;
constexpr int kGroupsTop = kLevelBarTop + kLevelBarHeight + 5;
constexpr QRect kPageControl{4, 566, 1586, 278};
constexpr QRect kStatusBar{0, 848, 1594, 23};

const QColor kBackground(36, 41, 48);
constexpr int kFontPixels = 13;
constexpr double kLevelDecay = 0.2;

constexpr char kIngestTab[] = "Ingest";
constexpr char kExportTab[] = "Exportação";
constexpr char kMonitorTab[] = "Pré-Rec";

constexpr int kTimerAgendaMs = 800;
constexpr int kTimerPlayMs = 33;
constexpr int kTimerRecMs = 33;
constexpr int kTimerDelayMs = 500;

using shell::utf8;

QFrame* picturePanel(const QString& name, int left, QWidget* parent) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setLineWidth(2);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::black);
    panel->setPalette(palette);
    panel->setGeometry(left, kPictureTop, kPictureWidth, kPictureHeight);
    return panel;
}

shell::LevelBar* levelBar(const QString& name, int left, QWidget* parent) {
    auto* bar = new shell::LevelBar(parent);
    bar->setObjectName(name);
    bar->setMinimum(0);
    bar->setMaximum(255);
    bar->setDecayFactor(kLevelDecay);
    bar->setGeometry(left, kLevelBarTop, kPictureWidth, kLevelBarHeight);
    return bar;
}

QTimer* timer(const QString& name, int intervalMs, bool running, QObject* parent) {
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setInterval(intervalMs);
    // Ticks of 33 ms drive the time readings; coarse timers would let them drift by 5 %.
    if (intervalMs < 100) t->setTimerType(Qt::PreciseTimer);
    if (running) t->start();
    return t;
}

}  // namespace

TFrmPrincipal::TFrmPrincipal(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TFrmPrincipal"));
    // Fixed border with the system menu only: no minimise, maximise or close button ("Sair" is
    // the way out).
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    QFont windowFont(QStringLiteral("Verdana"));
    windowFont.setPixelSize(kFontPixels);
    setFont(windowFont);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kBackground);
    setPalette(palette);

    surface_ = new QWidget(this);
    surface_->setObjectName(QStringLiteral("DesignSurface"));
    surface_->setAutoFillBackground(true);
    surface_->setFixedSize(kDesignClientSize);
    setCentralWidget(surface_);

    titleStrip_ =
        new TitleStrip(kDesignClientSize.width(), kPreviewRecLeft, kPreviewPlayLeft, kPictureWidth, surface_);
    titleStrip_->move(0, 0);
    buildPictures();

    recordingPanel_ = new capture::RecordingPanel(surface_);
    recordingPanel_->move(kPreviewRecLeft, kGroupsTop);
    playerPanel_ = new playback::PlayerPanel(surface_);
    playerPanel_->move(kPreviewPlayLeft, kGroupsTop);

    buildPageControl();
    buildStatusBar();
    buildMenu();
    buildActionsAndTimers();

    shell::applyAccessibleNames(surface_);
    // The window sees keys before its controls (Esc, and the arrow keys in text fields).
    qApp->installEventFilter(this);
}

TFrmPrincipal::~TFrmPrincipal() {
    delete livePreview_;  // it holds a plug-in of the live preview
    livePreview_ = nullptr;
    delete clipExport_;  // it asks the player group for the working cues
    clipExport_ = nullptr;
    delete playerOutput_;  // it holds a plug-in of the player's preview
    playerOutput_ = nullptr;
    delete player_;
    player_ = nullptr;
    delete recording_;
    recording_ = nullptr;
    // Its handlers reach the live source, which goes with the desk.
    delete delay_;
    delay_ = nullptr;
    delete browser_;
    browser_ = nullptr;
    // Before the storage page: it watches the page's widgets, which would call it while they go.
    delete storageBrowser_;
    storageBrowser_ = nullptr;
    // The desk, a member, goes next with its engine objects.
}

void TFrmPrincipal::buildPictures() {
    panelPreviewRec_ = picturePanel(QStringLiteral("panelPreviewRec"), kPreviewRecLeft, surface_);
    VUIngest_ = levelBar(QStringLiteral("VUIngest"), kPreviewRecLeft, surface_);
    panelPreviewPlay_ = picturePanel(QStringLiteral("panelPreviewPlay"), kPreviewPlayLeft, surface_);
    VUPlay_ = levelBar(QStringLiteral("VUPlay"), kPreviewPlayLeft, surface_);
}

void TFrmPrincipal::buildPageControl() {
    PageControlSetup_ = new QTabWidget(surface_);
    PageControlSetup_->setObjectName(QStringLiteral("PageControlSetup"));
    PageControlSetup_->setAccessibleName(QString::fromUtf8("Páginas"));
    PageControlSetup_->setDocumentMode(true);
    // Tabs drawn as separate buttons rather than as file-card tabs.
    PageControlSetup_->setStyleSheet(
        QStringLiteral("QTabBar::tab { background: #3a414c; border: 1px solid #56606e; border-radius: 3px;"
                       " padding: 4px 22px; margin: 2px 4px 2px 0px; min-width: 80px; }"
                       " QTabBar::tab:selected { background: #5a6678; color: #ffffff; font-weight: bold; }"
                       " QTabBar::tab:hover { background: #465060; }"));
    PageControlSetup_->setGeometry(kPageControl);

    catalogueTab_ = new catalogue::CatalogueTab;
    PageControlSetup_->addTab(catalogueTab_, QString::fromLatin1(kIngestTab));

    storageTab_ = new exporting::StorageTab;
    PageControlSetup_->addTab(storageTab_, utf8(kExportTab));

    TbMonitor_ = new QWidget;
    TbMonitor_->setObjectName(QStringLiteral("TbMonitor"));
    recSettingsGroup_ = new capture::RecSettingsGroup(TbMonitor_);
    recSettingsGroup_->move(4, 4);
    playerSettingsGroup_ = new playback::PlayerSettingsGroup(TbMonitor_);
    playerSettingsGroup_->move(4 + capture::RecSettingsGroup::kDesignSize.width() + 10, 4);
    PageControlSetup_->addTab(TbMonitor_, utf8(kMonitorTab));

    PageControlSetup_->setCurrentIndex(0);
}

void TFrmPrincipal::buildStatusBar() {
    statusLine_ = new QStatusBar(surface_);
    statusLine_->setObjectName(QStringLiteral("StatusBar"));
    statusLine_->setSizeGripEnabled(false);
    statusLine_->setStyleSheet(QStringLiteral("QStatusBar { border-top: 1px solid #4a525e; }"));
    statusLabel_ = new QLabel(statusLine_);
    statusLabel_->setObjectName(QStringLiteral("StatusText"));
    statusLine_->addWidget(statusLabel_, 1);
    statusLine_->setGeometry(kStatusBar);
}

QString TFrmPrincipal::statusText() const { return statusLabel_->text(); }

void TFrmPrincipal::setStatusText(const QString& text) { statusLabel_->setText(text); }

void TFrmPrincipal::buildMenu() {
    pendingMenu_ = std::make_unique<QMenuBar>();
    menu_ = pendingMenu_.get();
    menu_->setObjectName(QStringLiteral("MenuPrincipal"));
    // Measured before it is attached (the client area leaves room for it): in the font it will
    // take from the window.
    menu_->setFont(font());

    // The actions belong to the window, so handlers find them whether or not the bar is on.
    auto action = [this](const char* name, const char* caption) {
        auto* a = new QAction(utf8(caption), this);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* cadastros = menu_->addMenu(QStringLiteral("Cadastros"));
    cadastros->setObjectName(QStringLiteral("Cadastros1"));
    Clientes1_ = action("Clientes1", "Clientes");
    TipoMidia_ = action("TipoMidia", "Tipos de mídia");
    cadastros->addAction(Clientes1_);
    cadastros->addAction(TipoMidia_);
    Setup1_ = action("Setup1", "Setup");
    Sair1_ = action("Sair1", "Sair");
    menu_->addAction(Setup1_);
    menu_->addAction(Sair1_);
}

void TFrmPrincipal::attachMainMenu() {
    if (!pendingMenu_) return;
    setMenuBar(pendingMenu_.release());
}

void TFrmPrincipal::buildActionsAndTimers() {
    Forward_ = new QAction(QStringLiteral("Forward"), this);
    Forward_->setObjectName(QStringLiteral("Forward"));
    Forward_->setShortcut(QKeySequence(Qt::Key_Right));
    Forward_->setShortcutContext(Qt::WindowShortcut);
    addAction(Forward_);
    Rewind_ = new QAction(QStringLiteral("Rewind"), this);
    Rewind_->setObjectName(QStringLiteral("Rewind"));
    Rewind_->setShortcut(QKeySequence(Qt::Key_Left));
    Rewind_->setShortcutContext(Qt::WindowShortcut);
    addAction(Rewind_);

    TimerAgenda_ = timer(QStringLiteral("TimerAgenda"), kTimerAgendaMs, true, this);
    TimerPlay_ = timer(QStringLiteral("TimerPlay"), kTimerPlayMs, true, this);
    TimerRec_ = timer(QStringLiteral("TimerRec"), kTimerRecMs, false, this);
    TimerDelay_ = timer(QStringLiteral("TimerDelay"), kTimerDelayMs, false, this);
}

void TFrmPrincipal::stretchToScreen(QSize newClientSize) {
    const QSize oldClientSize = surface_->size();
    if (newClientSize.isEmpty() || newClientSize == oldClientSize) return;
    shell::stretchChildren(surface_, oldClientSize, newClientSize);
    surface_->setFixedSize(newClientSize);
}

}  // namespace app
