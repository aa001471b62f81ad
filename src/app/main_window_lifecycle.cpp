// The main window's life: creation (stretch, floating-point mode, engine objects, previews),
// first show (settings, catalogue, menu, splash), the clock, keys, and closing.

#include <QAbstractSpinBox>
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
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>

#include "app/data_folder.h"
#include "app/floating_point.h"
#include "app/main_window.h"
#include "app/recording_repair.h"
#include "app/release.h"
#include "app/title_strip.h"
#include "app/varnel_application.h"
#include "app/window_frame.h"
#include "capture/audio_remap_switch.h"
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
#include "catalogue/schema.h"
#include "data/database_error.h"
#include "data/dataset_table_model.h"
#include "data/server_address.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/renderer.h"
#include "engine/consumers/writer.h"
#include "engine/core/error.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "export/clip_export.h"
#include "export/storage_browser.h"
#include "export/storage_tab.h"
#include "playback/player_controller.h"
#include "playback/player_output_controller.h"
#include "playback/player_panel.h"
#include "playback/player_settings_group.h"
#include "setup/setup_dialog.h"
#include "shell/accessibility.h"
#include "shell/dialogs.h"
#include "shell/led.h"
#include "shell/settings_store.h"

namespace app {

namespace {

constexpr char kCreateFailed[] = "Não foi possível criar os objetos do sistema: \r\n";
constexpr char kConnectFailed1[] = " Não foi possível conectar com o banco \r\n";
constexpr char kConnectFailed2[] = " configure o caminho do banco de dados ";
constexpr char kRendererType[] = "renderer";
constexpr char kDeviceConfigProblem[] =
    "O arquivo %1 não pôde ser carregado (%2); a entrada usa os dispositivos padrão até que o Setup o grave "
    "de novo.";
constexpr char kFlagProblem[] =
    "A configuração \"%1\" tem o valor \"%2\", que não é verdadeiro nem falso; "
    "foi usado o valor padrão \"%3\".";
constexpr char kDefaultStorageProblem[] =
    "A pasta de gravação padrão %1 não existe e não pôde ser criada; escolha a pasta \"Storage\" no "
    "Setup antes de gravar.";
constexpr char kSettingProblemsTitle[] =
    "Problemas na configuração, o Varnel continua com os valores padrão:";

}  // namespace

QSize TFrmPrincipal::screenClientSize(QMargins frame) const {
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    QSize size = screen != nullptr ? screen->geometry().size() : kDesignClientSize;
    // The window's outer size is the screen; its frame and the menu bar attached at first show
    // come off the client area.
    size -= QSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    size.rheight() -= menuBarHeight(size.width());
    return size;
}

int TFrmPrincipal::menuBarHeight(int width) const {
    if (menu_ == nullptr) return 0;
    // The window's layout gives the bar the height it needs at the window's width.
    menu_->resize(width, menu_->sizeHint().height());
    return menu_->hasHeightForWidth() ? menu_->heightForWidth(width) : menu_->sizeHint().height();
}

void TFrmPrincipal::fitToScreen(QMargins frame) {
    const QSize client = screenClientSize(frame);
    stretchToScreen(client);
    // Nobody enlarges the window past the screen, the window manager included.
    setMaximumSize(client.width(), client.height() + menuBarHeight(client.width()));
}

bool TFrmPrincipal::FormCreate() {
    // Before the first show only the window manager knows the frame it will give the window.
    const std::optional<QMargins> answer = windowManagerFrame(this);
    const QMargins frame = answer.value_or(QMargins());
    // The frame's corner at the screen's: the client area sits inside it, where the window
    // manager (which keeps a client where it is asked to be) then draws the title bar on the screen.
    move(frame.left(), frame.top());
    fitToScreen(frame);
    if (!answer) {
        // A window manager that did not answer in time (stopped, or starved on a loaded desk) frames
        // the window when it runs again, with its title bar above the screen's top: the window is
        // fitted again to the frame it then gives.
        auto* watch = new LateFrameWatch(this);
        connect(watch, &LateFrameWatch::frameKnown, this, [this, watch](QMargins late) {
            fitToScreen(late);
            // The client area's place, which means the same with the frame known or not.
            setGeometry(QRect(QPoint(late.left(), late.top()), maximumSize()));
            watch->deleteLater();
        });
    }
    applyFloatingPointMode();
    // The close command is off: the title bar has no close button and closeEvent() refuses
    // every close that is not a request from outside.
    try {
        desk_.createEngineObjects(panelPreviewRec(), panelPreviewPlay());
    } catch (const std::exception& error) {
        mostraAviso(QString::fromUtf8(kCreateFailed) + QString::fromUtf8(error.what()));
        return false;
    }
    fillRendererList();
    createControllers();
    setWindowTitle(QString::fromUtf8(kMainWindowCaption));
    desk_.setPastaPrograma(dataFolder());
    created_ = true;
    connect(TimerAgenda(), &QTimer::timeout, this, &TFrmPrincipal::TimerAgendaTimer);
    connect(Sair1(), &QAction::triggered, this, &TFrmPrincipal::Sair1Click);
    connect(Setup1(), &QAction::triggered, this, &TFrmPrincipal::Setup1Click);
    connect(Clientes1(), &QAction::triggered, this, &TFrmPrincipal::Clientes1Click);
    connect(TipoMidia(), &QAction::triggered, this, &TFrmPrincipal::TipoMidiaClick);
    return true;
}

void TFrmPrincipal::createControllers() {
    connect(&desk_, &Desk::statusTextRequested, this, &TFrmPrincipal::setStatusText);
    connect(&desk_, &Desk::liveDeviceLost, this, &TFrmPrincipal::mostraAviso);

    browser_ = new catalogue::CatalogueBrowser(catalogueTab(), &desk_.dataModule(), &desk_.inspector(), this);
    connect(browser_, &catalogue::CatalogueBrowser::statusTextRequested, &desk_, &Desk::showStatus);
    // The file chooser of "arquivo" starts in the storage folder in use, also after the setup
    // dialog changed it.
    connect(&desk_, &Desk::storageFolderChanged, browser_, &catalogue::CatalogueBrowser::setStorageFolder);
    connect(browser_, &catalogue::CatalogueBrowser::clientRegisterRequested, this, [this] {
        auto* clientes = new catalogue::TFrmClientes(&desk_.dataModule(), this);
        clientes->setSelectionMode(1);
        runModal(clientes);
    });

    storageBrowser_ = new exporting::StorageBrowser(desk_, storageTab(), &desk_.inspector(), this);
    // A clip's file deleted with its record changes the storage folder's list.
    connect(&desk_.dataModule(), &catalogue::TDM::storageChanged, &desk_, &Desk::requestStorageListRefresh);
    // Why a deleted clip's file was kept.
    connect(&desk_.dataModule(), &catalogue::TDM::statusTextRequested, &desk_, &Desk::showStatus);
    connect(&desk_.dataModule(), &catalogue::TDM::catalogueLost, &desk_, &Desk::showStatus);
    connect(&desk_.dataModule(), &catalogue::TDM::catalogueBack, &desk_, &Desk::showStatus);
    // A server catalogue that was not there at the first show opens once its server answers: what the
    // first show does with an open catalogue is done then, once (later catalogues keep the first's tabs).
    connect(&desk_.dataModule(), &catalogue::TDM::catalogueOpened, this, [this] {
        if (repair_ != nullptr) return;
        if (browser_ != nullptr) browser_->montaFiltro();
        repairCutRecordings();
    });

    recording_ = new capture::RecordingController(desk_, recordingPanel(),
                                                  {recSettingsGroup(), VUIngest(), TimerRec()}, this);
    player_ = new playback::PlayerController(desk_, playerPanel(),
                                             {VUPlay(), TimerPlay(), Forward(), Rewind()}, browser_, this);
    clipExport_ = new exporting::ClipExport(
        desk_, playerPanel()->BtExportar(),
        [this] { return exporting::WorkingCues{player_->cueIn(), player_->cueOut()}; }, this, this);
    playerOutput_ =
        new playback::PlayerOutputController(desk_, playerPanel(), playerSettingsGroup(), panelPreviewPlay(), this);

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
    // A child of the window, which keeps it for the whole run.
    new capture::AudioRemapSwitch(desk_, recordingPanel()->CHKAudioRemap(), this);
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
    const QString deviceConfig = desk_.pastaPrograma() + QString::fromLatin1(setup::kCaptureCardFile);
    if (QFileInfo::exists(deviceConfig)) {
        // A damaged file leaves the live source as it was (the loader checks it whole first).
        try {
            for (const QString& skipped : desk_.liveSource().load(deviceConfig)) {
                std::fprintf(stderr, "%s\n", qPrintable(skipped));  // a device no longer fitted
            }
        } catch (const std::exception& error) {
            desk_.noteSettingProblem(
                QString::fromUtf8(kDeviceConfigProblem).arg(deviceConfig, QString::fromUtf8(error.what())));
        }
    }
    const QString path = catalogue::configuredDatabasePath(desk_.pastaPrograma());
    // An installed program makes its own default catalogue, as the run script does beside a build.
    if (isInstalledProgramFolder(QCoreApplication::applicationDirPath()) &&
        path == desk_.pastaPrograma() + QLatin1String(catalogue::kDefaultDatabaseFile) &&
        !QFileInfo::exists(path)) {
        try {
            catalogue::createEmptyCatalogue(path);
        } catch (const std::exception&) {
            // Not made (a full disk, say): the connection below fails and names the path.
        }
    }
    try {
        desk_.dataModule().conecta(path, catalogue::TDM::OpenOrder::MainWindow);
        if (browser_ != nullptr) browser_->montaFiltro();
        repairCutRecordings();
    } catch (const std::exception&) {
        shell::showMessage(this, QString::fromUtf8(kConnectFailed1) + data::shownDatabase(path) +
                                     QStringLiteral("\r\n") + QString::fromUtf8(kConnectFailed2));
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
    showSettingNotes();
    // Start-up timing (bench/startup.sh): end as soon as the first show is complete.
    if (qEnvironmentVariableIsSet("VARNEL_QUIT_AFTER_SHOW"))
        QTimer::singleShot(0, this, &TFrmPrincipal::Sair1Click);
}

void TFrmPrincipal::repairCutRecordings() {
    data::Dataset& clips = desk_.dataModule().Sql_Clips();
    const int arquivo = clips.fieldIndex(QStringLiteral("ARQUIVO"));
    if (arquivo < 0 || repair_ != nullptr) return;
    QStringList files;
    for (int row = 0; row < clips.recordCount(); ++row) files << clips.valueAt(row, arquivo).toString();
    repair_ = new RecordingRepair(this);
    connect(repair_, &RecordingRepair::finished, &desk_, [this](const QString& text) {
        if (!text.isEmpty()) desk_.showStatus(text);
    });
    repair_->start(files);
}

bool TFrmPrincipal::readFlag(const char* name, const char* fallback) {
    const QString stored = shell::acessaRegistro(shell::settings::kRead, name, fallback);
    try {
        return shell::settingFlag(stored);
    } catch (const shell::ConversionError&) {
        desk_.noteSettingProblem(QString::fromUtf8(kFlagProblem)
                                     .arg(QString::fromLatin1(name), stored, QString::fromLatin1(fallback)));
        return shell::settingFlag(QString::fromLatin1(fallback));
    }
}

void TFrmPrincipal::showSettingNotes() {
    const QStringList notes = desk_.takeSettingNotes();
    if (notes.isEmpty()) return;
    mostraAviso(QString::fromUtf8(kSettingProblemsTitle) + QStringLiteral("\n") +
                notes.join(QStringLiteral("\n")));
}

void TFrmPrincipal::leconfig() {
    using namespace shell::settings;
    desk_.setParametrosCodec(shell::acessaRegistro(kRead, kParametrosCodec, ""));
    QString storage = shell::acessaRegistro(kRead, kStorage, "");
    if (storage.isEmpty() || !QFileInfo(storage).isDir()) {
        // The default folder is the program's own: on a new machine it is made, so the first REC has
        // somewhere to write. A folder the operator typed is never made.
        storage = QDir::homePath() + QStringLiteral("/Storage");
        if (!QDir().mkpath(storage))
            desk_.noteSettingProblem(QString::fromUtf8(kDefaultStorageProblem).arg(storage));
    }
    while (storage.size() > 1 && storage.endsWith(u'/')) storage.chop(1);
    desk_.setPastaStorage(storage);
    storageTab()->LabelStorage()->setText(storage);
    catalogueTab()->ChKInterrogar()->setChecked(readFlag(kInterrogar, "0"));
    recordingPanel()->EdCodigo()->setFocus();
    // Both audio states are read before either box is set: the live side's handler stores the
    // player's state too, and must not overwrite it before it is read back.
    const bool audioIngest = readFlag(kPreviewAudioIngest, "0");
    const bool audioPlayer = readFlag(kPreviewAudioPlayer, "0");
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
    shell::showReading(recordingPanel()->horatual(),
                       QTime::currentTime().toString(QStringLiteral("HH:mm:ss")));
    titleStrip()->LedPlay()->toggle();
}

void TFrmPrincipal::FormKeyDown(int key) {
    if (key != Qt::Key_Escape) return;
    if (!desk_.hasEngineObjects()) return;
    desk_.previewRec().setFullScreen(QString(), false, 0);
    desk_.previewPlay().setFullScreen(QString(), false, 0);
}

namespace {

// Controls where the operator types: there the arrow keys move the caret.
bool isTextField(const QObject* object) {
    if (qobject_cast<const QLineEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object)) return true;
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(object)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(object)) return !edit->isReadOnly();
    return false;
}

}  // namespace

bool TFrmPrincipal::eventFilter(QObject* watched, QEvent* event) {
    // Left and Right step the player wherever the focus is, except in a text field: an operator
    // typing a title must not move the player. Taking the key as the field's own keeps the
    // window's shortcut from firing there.
    if (event->type() == QEvent::ShortcutOverride && isTextField(watched)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) &&
            static_cast<QWidget*>(watched)->window() == this) {
            key->accept();
            return true;
        }
    }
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
    if (setup_ == nullptr) setup_ = new setup::TFrmSetup(desk_, this);
    setup_->setStorageFolder(desk_.pastaStorage());
    runModal(setup_);
}

void TFrmPrincipal::Setup1Click() {
    showSetupDialog();
    leconfig();
    showSettingNotes();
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
