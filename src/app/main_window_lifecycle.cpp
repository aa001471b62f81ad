// The main window's life: creation (stretch, floating-point mode, engine objects, previews),
// first show (settings, catalogue, menu, splash), the clock, keys, and closing.

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QSpinBox>
#include <QTimer>
#include <cstdio>

#include "app/floating_point.h"
#include "app/main_window.h"
#include "app/release.h"
#include "app/title_strip.h"
#include "app/varnel_application.h"
#include "capture/delay_controller.h"
#include "capture/live_preview_controller.h"
#include "capture/rec_settings_group.h"
#include "capture/recording_controller.h"
#include "capture/recording_panel.h"
#include "catalogue/catalogue_browser.h"
#include "catalogue/catalogue_tab.h"
#include "catalogue/clients_register.h"
#include "catalogue/clip_row_delegate.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "catalogue/media_types_register.h"
#include "data/database_error.h"
#include "data/dataset_table_model.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/renderer.h"
#include "engine/consumers/writer.h"
#include "engine/core/error.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "export/storage_browser.h"
#include "export/storage_tab.h"
#include "playback/player_controller.h"
#include "playback/player_settings_group.h"
#include "setup/setup_dialog.h"
#include "shell/dialogs.h"
#include "shell/led.h"
#include "shell/settings_store.h"

namespace app {

namespace {

constexpr char kCreateFailed[] = "Não foi possível criar os objetos do sistema: \r\n";
constexpr char kConnectFailed1[] = " Não foi possível conectar com o banco \r\n";
constexpr char kConnectFailed2[] = " configure o caminho do banco de dados ";
constexpr char kRendererType[] = "renderer";
constexpr char kDeviceConfigFile[] = "capture_card.xml";

QString programFolder() {
    QString folder = QCoreApplication::applicationDirPath();
    if (!folder.endsWith(u'/')) folder += u'/';
    return folder;
}

}  // namespace

QSize TFrmPrincipal::screenClientSize() const {
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    QSize size = screen != nullptr ? screen->geometry().size() : kDesignClientSize;
    // The window's outer size is the screen; its frame and the menu bar attached at first show
    // come off the client area.
    const QSize frame = frameGeometry().size() - geometry().size();
    size -= frame;
    if (menu_ != nullptr) size.rheight() -= menu_->sizeHint().height();
    return size;
}

bool TFrmPrincipal::FormCreate() {
    move(0, 0);
    stretchToScreen(screenClientSize());
    applyFloatingPointMode();
    // The close command is off: the title bar has no close button and closeEvent() refuses
    // every close that is not a request from outside.
    try {
        desk_.createEngineObjects(panelPreviewRec(), panelPreviewPlay());
    } catch (const std::exception& error) {
        mostraAviso(QString::fromLatin1(kCreateFailed) + QString::fromUtf8(error.what()));
        return false;
    }
    fillRendererList();
    createControllers();
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
    desk_.setPastaPrograma(programFolder());
    created_ = true;
    connect(TimerAgenda(), &QTimer::timeout, this, &TFrmPrincipal::TimerAgendaTimer);
    connect(Sair1(), &QAction::triggered, this, &TFrmPrincipal::Sair1Click);
    connect(Setup1(), &QAction::triggered, this, &TFrmPrincipal::Setup1Click);
    connect(Clientes1(), &QAction::triggered, this, &TFrmPrincipal::Clientes1Click);
    connect(TipoMidia(), &QAction::triggered, this, &TFrmPrincipal::TipoMidiaClick);
    qApp->installEventFilter(this);
    return true;
}

void TFrmPrincipal::createControllers() {
    connect(&desk_, &Desk::statusTextRequested, this, &TFrmPrincipal::setStatusText);

    browser_ = new catalogue::CatalogueBrowser(catalogueTab(), &desk_.dataModule(), &desk_.inspector(), this);
    connect(browser_, &catalogue::CatalogueBrowser::statusTextRequested, &desk_, &Desk::showStatus);
    connect(browser_, &catalogue::CatalogueBrowser::clientRegisterRequested, this, [this] {
        auto* clientes = new catalogue::TFrmClientes(&desk_.dataModule(), this);
        clientes->setSelectionMode(1);
        runModal(clientes);
    });

    storageBrowser_ = new exporting::StorageBrowser(desk_, storageTab(), &desk_.inspector(), this);
    // A clip's file deleted with its record changes the storage folder's list.
    connect(&desk_.dataModule(), &catalogue::TDM::storageChanged, &desk_, &Desk::requestStorageListRefresh);

    recording_ = new capture::RecordingController(desk_, recordingPanel(),
                                                  {recSettingsGroup(), VUIngest(), TimerRec()}, this);
    player_ = new playback::PlayerController(desk_, playerPanel(),
                                             {VUPlay(), TimerPlay(), Forward(), Rewind()}, browser_, this);

    capture::LivePreviewController::Controls controls;
    controls.ChkVUREC = recordingPanel()->ChkVUREC();
    controls.CheckBoxCC = recordingPanel()->CheckBoxCC();
    controls.CheckBoxAR = recSettingsGroup()->CheckBoxAR();
    controls.CheckBoxDeinterlace = recSettingsGroup()->CheckBoxDeinterlace();
    controls.checkBoxVideo = recSettingsGroup()->checkBoxVideo();
    controls.checkBoxAudio = recSettingsGroup()->checkBoxAudio();
    controls.panelPreviewRec = panelPreviewRec();
    controls.checkBoxAudioPlay = playerSettingsGroup()->checkBoxAudioPlay();
    livePreview_ = new capture::LivePreviewController(desk_, controls, this);
    delay_ = new capture::DelayController(desk_, desk_.liveSource(), recSettingsGroup(), TimerDelay(), this);
}

void TFrmPrincipal::fillRendererList() {
    QCheckBox* output = playerSettingsGroup()->checkBoxOutput();
    QComboBox* list = playerSettingsGroup()->ComboBoxRenderer();
    list->clear();
    const int count =
        desk_.hasEngineObjects() ? desk_.renderer().deviceCount(QString::fromLatin1(kRendererType)) : 0;
    output->setEnabled(count > 0);
    list->setEnabled(count > 0);
    for (int i = 0; i < count; ++i) {
        const QString name = desk_.renderer().deviceAt(QString::fromLatin1(kRendererType), i).name;
        if (name != QLatin1String("WebRTC")) list->addItem(name);
    }
    if (list->count() > 0) list->setCurrentIndex(0);
}

void TFrmPrincipal::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window that was never created as the program's (a layout under test) has no first show.
    if (shown_ || !created_) return;
    shown_ = true;
    // Run after the window is on screen, as the first-show handler of the toolkit does; an error
    // stops it and reaches the application's error box.
    QTimer::singleShot(0, this, [this] {
        VarnelApplication::runGuarded([this] {
            FormShow();
            return true;
        });
    });
}

void TFrmPrincipal::FormShow() {
    leconfig();
    const QString deviceConfig = desk_.pastaPrograma() + QString::fromLatin1(kDeviceConfigFile);
    if (QFileInfo::exists(deviceConfig)) {
        for (const QString& skipped : desk_.liveSource().load(deviceConfig)) {
            std::fprintf(stderr, "%s\n", qPrintable(skipped));  // a device no longer fitted
        }
    }
    const QString path = catalogue::configuredDatabasePath(desk_.pastaPrograma());
    try {
        desk_.dataModule().conecta(path, catalogue::TDM::OpenOrder::MainWindow);
        if (browser_ != nullptr) browser_->montaFiltro();
    } catch (const std::exception&) {
        shell::showMessage(this, QString::fromUtf8(kConnectFailed1) + path + QStringLiteral("\r\n") +
                                     QString::fromUtf8(kConnectFailed2));
        showSetupDialog();
    }
    const int screenWidth = screenWidthForTest_ > 0 ? screenWidthForTest_
                            : screen() != nullptr   ? screen()->geometry().width()
                                                    : 0;
    if (browser_ != nullptr) {
        browser_->fitColumnsToScreen(screenWidth);
        browser_->setStorageFolder(desk_.pastaStorage());
    }
    if (storageBrowser_ != nullptr) storageBrowser_->showStartState();
    attachMainMenu();
    if (splash_ != nullptr) splash_->hide();
    // Start-up timing (bench/startup.sh): end as soon as the first show is complete.
    if (qEnvironmentVariableIsSet("VARNEL_QUIT_AFTER_SHOW"))
        QTimer::singleShot(0, this, &TFrmPrincipal::Sair1Click);
}

void TFrmPrincipal::leconfig() {
    using namespace shell::settings;
    desk_.setParametrosCodec(shell::acessaRegistro(kRead, kParametrosCodec, ""));
    QString storage = shell::acessaRegistro(kRead, kStorage, "");
    if (storage.isEmpty() || !QFileInfo(storage).isDir())
        storage = QDir::homePath() + QStringLiteral("/Storage");
    while (storage.size() > 1 && storage.endsWith(u'/')) storage.chop(1);
    desk_.setPastaStorage(storage);
    storageTab()->LabelStorage()->setText(storage);
    catalogueTab()->ChKInterrogar()->setChecked(
        shell::settingFlag(shell::acessaRegistro(kRead, kInterrogar, "0")));
    recordingPanel()->EdCodigo()->setFocus();
    // Both audio states are read before either box is set: the live side's handler stores the
    // player's state too, and must not overwrite it before it is read back.
    const bool audioIngest = shell::settingFlag(shell::acessaRegistro(kRead, kPreviewAudioIngest, "0"));
    const bool audioPlayer = shell::settingFlag(shell::acessaRegistro(kRead, kPreviewAudioPlayer, "0"));
    if (livePreview_ != nullptr) livePreview_->setStoringPreviewStates(false);
    struct Restore {
        capture::LivePreviewController* c;
        ~Restore() {
            if (c != nullptr) c->setStoringPreviewStates(true);
        }
    } restore{livePreview_};
    recSettingsGroup()->checkBoxAudio()->setChecked(audioIngest);
    playerSettingsGroup()->checkBoxAudioPlay()->setChecked(audioPlayer);
    const QString quality = shell::acessaRegistro(kRead, kDelayQuality, "100");
    bool ok = false;
    const int value = quality.toInt(&ok);
    if (ok) recSettingsGroup()->numericDelayQuality()->setValue(value);
    desk_.setMapaAudio(shell::acessaRegistro(kRead, kAudioMap, ""));
    desk_.setModoRemapAudio(shell::acessaRegistro(kRead, kAudioRemapMode, "0"));
    recordingPanel()->CHKAudioRemap()->setChecked(desk_.modoRemapAudio() == QLatin1String("1"));
}

void TFrmPrincipal::TimerAgendaTimer() {
    recordingPanel()->horatual()->display(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    titleStrip()->LedPlay()->toggle();
}

void TFrmPrincipal::FormKeyDown(int key) {
    if (key != Qt::Key_Escape) return;
    if (!desk_.hasEngineObjects()) return;
    desk_.previewRec().setFullScreen(QString(), false, 0);
    desk_.previewPlay().setFullScreen(QString(), false, 0);
}

bool TFrmPrincipal::eventFilter(QObject* watched, QEvent* event) {
    // The window sees keys before its controls, also while a preview is full screen.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = static_cast<QWidget*>(watched);
        if (key->key() == Qt::Key_Escape && (widget->window() == this || widget->isFullScreen())) {
            FormKeyDown(key->key());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmPrincipal::closeEvent(QCloseEvent* event) {
    if (!closingFromOutside_) {
        event->ignore();  // the title bar's close and Alt+F4 do nothing
        return;
    }
    FormClose();
    event->accept();
}

void TFrmPrincipal::requestExternalClose() {
    closingFromOutside_ = true;
    close();
    QCoreApplication::quit();
}

void TFrmPrincipal::FormClose() {
    if (storageBrowser_ != nullptr) storageBrowser_->cancelCopy();
    if (!desk_.hasEngineObjects()) return;
    desk_.liveSource().close();
    desk_.renderer().close();
}

void TFrmPrincipal::Sair1Click() {
    // A copy in progress is the operator's to cancel: asked first, then cancelled cleanly.
    if (storageBrowser_ != nullptr && !storageBrowser_->confirmClose()) return;
    // exit(), not quit(): quit() first asks every window to close, and this window refuses
    // every close that does not come from outside.
    QCoreApplication::exit(0);
}

void TFrmPrincipal::runModal(QDialog* dialog) {
    if (modalRunner_) {
        modalRunner_(dialog);
    } else {
        dialog->exec();
    }
}

void TFrmPrincipal::showSetupDialog() {
    if (setup_ == nullptr) setup_ = new setup::TFrmSetup(&desk_.dataModule(), desk_.pastaPrograma(), this);
    setup_->setStorageFolder(desk_.pastaStorage());
    runModal(setup_);
}

void TFrmPrincipal::Setup1Click() {
    showSetupDialog();
    leconfig();
}

void TFrmPrincipal::Clientes1Click() {
    // Made at each opening; it deletes itself when closed.
    runModal(new catalogue::TFrmClientes(&desk_.dataModule(), this));
}

void TFrmPrincipal::TipoMidiaClick() {
    runModal(new catalogue::TFrmTipo(&desk_.dataModule(), desk_.pastaPrograma(), desk_.pastaStorage(), this));
}

void TFrmPrincipal::mostraAviso(const QString& texto) { shell::mostraAviso(this, texto); }

}  // namespace app
