/*
 * Builds the setup dialog's tabs and runs the "Dados" tab. The constructor places the devices,
 * codecs and audio-remapping pages into their tabs and wires the buttons and the background
 * catalogue import. Each showing reloads the stored catalogue and storage locations into the
 * edits. "Dados" reconnects the catalogue module at once, and "Storage" rewrites the media-type
 * rows. "Salvar" only stores the two edits. An import runs on a job whose progress and finish
 * signals update the label, and a successful import reconnects the same catalogue.
 */
#include "setup/setup_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QVBoxLayout>
#include <exception>

#include "app/desk.h"
#include "catalogue/data_module.h"
#include "catalogue/media_types_register.h"
#include "data/server_address.h"
#include "engine/consumers/preview.h"
#include "engine/consumers/writer.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "setup/audio_remap_page.h"
#include "setup/catalogue_import_job.h"
#include "setup/codecs_page.h"
#include "shell/accessibility.h"
#include "shell/dialogs.h"
#include "shell/funcoes.h"
#include "shell/settings_store.h"
#include "ui_setup_dialog.h"

namespace setup {

namespace {

constexpr char kDatabaseFilter[] = "Base de dados (*.mdb)";
constexpr char kDatabaseSuffix[] = "mdb";
constexpr char kConnectFailed[] = " Não foi possível conectar com o banco ";
constexpr char kTypesFailed[] = "Não foi possível acessar a base de dados";
constexpr char kImportCaption[] = "Importar catálogo Access";
constexpr char kImportFilter[] = "Catálogo Access (*.mdb *.accdb)";
constexpr char kImportNeedsCatalogue[] = "Conecte um banco de dados antes de importar.";
constexpr char kImporting[] = "Importando %1: %2 linhas";
constexpr char kImportDone[] = "Importação concluída.";
constexpr char kImportFailed[] = "Nada foi importado.";
// Where "Storage" starts when the storage folder in use is missing.
constexpr char kFallbackStorage[] = "Storage";

using shell::utf8;
QString latin1(const char* text) { return QString::fromLatin1(text); }

// Reads a stored setting through the read mode of acessaRegistro, with an empty third argument.
QString readSetting(const char* name) {
    return shell::acessaRegistro(latin1(shell::settings::kRead), latin1(name), QString());
}

// An empty path counts as missing without asking the file system.
bool folderExists(const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

// Zero margins let the page fill the whole tab; the layout is parented to the tab, so the tab owns
// it and the page.
void placeInTab(QWidget* tab, QWidget* page) {
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page);
}

}  // namespace

// Without `devices`, an empty EngineObjects is passed, so every pointer is null. The devices page
// copies the struct, so the caller's object need not outlive this call.
TFrmSetup::TFrmSetup(catalogue::TDM* dm, const QString& programFolder, QWidget* parent,
                     engine::WriterConfig* writerConfig, const DevicesPage::EngineObjects* devices)
    : QDialog(parent), dm_(dm), programFolder_(programFolder), ui_(std::make_unique<Ui::TFrmSetup>()) {
    ui_->setupUi(this);
    // The devices come before the codec lists: choosing them may restart the live source.
    devicesPage_ = new DevicesPage(devices != nullptr ? *devices : DevicesPage::EngineObjects{}, ui_->TbDevices);
    placeInTab(ui_->TbDevices, devicesPage_);
    if (writerConfig != nullptr) {
        codecsPage_ = new CodecsPage(*writerConfig, ui_->TsCodecs);
        placeInTab(ui_->TsCodecs, codecsPage_);
    }
    // Always created, unlike the codecs page; FormShow calls it unchecked.
    audioRemapPage_ = new AudioRemapPage(ui_->AudioRemapping);
    placeInTab(ui_->AudioRemapping, audioRemapPage_);
    connect(ui_->btdados, &QPushButton::clicked, this, &TFrmSetup::btdadosClick);
    connect(ui_->BtStorage, &QPushButton::clicked, this, &TFrmSetup::BtStorageClick);
    connect(ui_->BtSalvar, &QPushButton::clicked, this, &TFrmSetup::BtSalvarClick);
    importJob_ = new CatalogueImportJob(this);
    connect(ui_->BtImportMdb, &QPushButton::clicked, this, &TFrmSetup::BtImportMdbClick);
    // %1 of kImporting gets the table name and %2 its row count.
    connect(importJob_, &CatalogueImportJob::progress, this, [this](const QString& table, int rows) {
        ui_->ImportResult->setText(utf8(kImporting).arg(table).arg(rows));
    });
    connect(importJob_, &CatalogueImportJob::finished, this, &TFrmSetup::importFinished);
    shell::applyAccessibleNames(this);
}

namespace {

// With no engine objects every pointer stays null and configPath empty. The program folder ends in
// a slash, so the file name is appended directly.
DevicesPage::EngineObjects devicesOf(const app::Desk& desk) {
    DevicesPage::EngineObjects objects;
    if (!desk.hasEngineObjects()) return objects;
    objects.ingest = &desk.liveSource();
    objects.playerFormats = &desk.player();
    objects.previewRec = &desk.previewRec();
    objects.configPath = desk.pastaPrograma() + QLatin1String(kCaptureCardFile);
    return objects;
}

}  // namespace

// The temporary EngineObjects lives until the delegated constructor returns, which copies it. The
// writer configuration is passed only when the desk has engine objects.
TFrmSetup::TFrmSetup(app::Desk& desk, QWidget* parent)
    : TFrmSetup(&desk.dataModule(), desk.pastaPrograma(), parent,
                desk.hasEngineObjects() ? &desk.recordingWriter().configuration() : nullptr,
                std::make_unique<DevicesPage::EngineObjects>(devicesOf(desk)).get()) {
    // codecsPage_ is null when no writer configuration was given, so there is nothing to connect.
    if (codecsPage_ != nullptr)
        connect(codecsPage_, &CodecsPage::parametrosCodecChanged, &desk, &app::Desk::setParametrosCodec);
}

TFrmSetup::~TFrmSetup() = default;

QTabWidget* TFrmSetup::PageControl1() const { return ui_->PageControl1; }
QWidget* TFrmSetup::TsDados() const { return ui_->TsDados; }
QWidget* TFrmSetup::TbDevices() const { return ui_->TbDevices; }
QWidget* TFrmSetup::TsCodecs() const { return ui_->TsCodecs; }
QWidget* TFrmSetup::AudioRemapping() const { return ui_->AudioRemapping; }
QGroupBox* TFrmSetup::GroupBox1() const { return ui_->GroupBox1; }
QLineEdit* TFrmSetup::EdBanco() const { return ui_->EdBanco; }
QPushButton* TFrmSetup::btdados() const { return ui_->btdados; }
QLineEdit* TFrmSetup::EdStorage() const { return ui_->EdStorage; }
QPushButton* TFrmSetup::BtStorage() const { return ui_->BtStorage; }
QPushButton* TFrmSetup::BtSalvar() const { return ui_->BtSalvar; }
QPushButton* TFrmSetup::BtImportMdb() const { return ui_->BtImportMdb; }
QLabel* TFrmSetup::ImportResult() const { return ui_->ImportResult; }

void TFrmSetup::setStorageFolder(const QString& folder) {
    storageFolder_ = folder;
    storageFolderKnown_ = true;
}

// Once setStorageFolder has run, its value wins even if empty. Before that, the stored setting is
// re-read on every call.
QString TFrmSetup::storageFolder() const {
    return storageFolderKnown_ ? storageFolder_ : readSetting(shell::settings::kStorage);
}

void TFrmSetup::mostraAviso(const QString& texto) { shell::mostraAviso(this, texto); }

// Runs on every showing, so unsaved edits from a previous showing are replaced by the stored
// values.
void TFrmSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmSetup::FormShow() {
    ui_->EdBanco->setText(readSetting(shell::settings::kDatabase));
    ui_->EdStorage->setText(readSetting(shell::settings::kStorage));
    audioRemapPage_->loadAudioMap();
}

void TFrmSetup::btdadosClick() {
    // The dialog's starting file, and also what is connected when the choice is cancelled.
    const QString preset = programFolder_ + QLatin1String(catalogue::kDefaultDatabaseFile);
    // A shared catalogue on a server is typed as its address: there is no file to choose.
    const QString typed = ui_->EdBanco->text().trimmed();
    QString chosen = data::isServerAddress(typed)
                         ? QString()
                         : shell::Dialogs::instance().openFileName(this, QStringLiteral("Banco de dados"),
                                                                   preset, latin1(kDatabaseFilter));
    // For a server address no dialog was shown, so chosen is empty and the typed address is kept.
    if (data::isServerAddress(typed)) {
        ui_->EdBanco->setText(typed);
    } else if (!chosen.isEmpty()) {
        // The default extension, for a name typed without one.
        if (QFileInfo(chosen).suffix().isEmpty() && !QFileInfo::exists(chosen))
            chosen += QLatin1Char('.') + latin1(kDatabaseSuffix);
        ui_->EdBanco->setText(QFileInfo(chosen).absoluteFilePath());
    } else {
        // A cancelled dialog still reconnects, to the program folder's default catalogue.
        ui_->EdBanco->setText(preset);
    }

    const QString path = ui_->EdBanco->text();
    // The old connection is closed and databasePathChanged is emitted before connecting. If
    // conecta then throws, the signal has already gone out and the edit is cleared.
    try {
        dm_->conexao().disconnect();
        emit databasePathChanged(path);
        dm_->conecta(path, catalogue::TDM::OpenOrder::SetupDialog);
        ui_->EdBanco->setText(path);
    } catch (const std::exception&) {
        shell::showMessage(this, utf8(kConnectFailed) + data::shownDatabase(path));
        ui_->EdBanco->clear();
    }
}

void TFrmSetup::BtStorageClick() {
    // Start in the folder in use; if it is missing, use Storage under the home folder, creating it
    // when absent.
    QString folder = storageFolder();
    if (!folderExists(folder)) folder = QDir::homePath() + QLatin1Char('/') + latin1(kFallbackStorage);
    if (!folderExists(folder)) QDir().mkpath(folder);

    const QString chosen =
        shell::Dialogs::instance().existingDirectory(this, QStringLiteral("Storage"), folder);
    // A cancelled choice changes nothing: the operator's media types are not thrown away for a
    // folder that was never chosen.
    if (chosen.isEmpty()) return;
    folder = chosen;
    ui_->EdStorage->setText(folder);
    recreateDefaultTypes(folder);
}

// Replaces every row of the types dataset with one row per entry of kDefaultTypes, each pointing
// at `folder`.
void TFrmSetup::recreateDefaultTypes(const QString& folder) {
    try {
        data::Dataset& tipos = dm_->sql_tipos();
        tipos.first();
        // Stops when the dataset is empty or a delete is refused; the second test keeps a refused
        // delete from looping forever.
        while (!tipos.isEmpty()) {
            if (!tipos.deleteRecord()) break;
        }
        for (const catalogue::DefaultType& type : catalogue::kDefaultTypes) {
            tipos.append();
            tipos.field(QStringLiteral("TIPO")).setAsString(latin1(type.tipo));
            tipos.field(QStringLiteral("DIRETORIO")).setAsString(folder);
            tipos.field(QStringLiteral("FONT_COLOR")).setAsString(latin1(type.fontColor));
            tipos.field(QStringLiteral("FONT_BACK_COLOR")).setAsString(latin1(type.backColor));
            tipos.post();
        }
    } catch (const std::exception&) {
        // Any exception from the dataset, during deletion or appending, ends up here with a single
        // message.
        shell::showMessage(this, utf8(kTypesFailed));
    }
}

// Both edits are stored as they stand, with no check on the text.
void TFrmSetup::BtSalvarClick() {
    shell::acessaRegistro(latin1(shell::settings::kWrite), latin1(shell::settings::kDatabase),
                          ui_->EdBanco->text());
    shell::acessaRegistro(latin1(shell::settings::kWrite), latin1(shell::settings::kStorage),
                          ui_->EdStorage->text());
}

void TFrmSetup::BtImportMdbClick() {
    // A second click while a job runs is ignored; the button is also disabled until
    // importFinished.
    if (importJob_->isRunning()) return;
    // Into the catalogue in use: the desk then shows the imported clips at once.
    const data::Connection& connection = dm_->conexao();
    if (!connection.isConnected()) {
        shell::showMessage(this, utf8(kImportNeedsCatalogue));
        return;
    }
    const QString accessFile = shell::Dialogs::instance().openFileName(this, utf8(kImportCaption), programFolder_,
                                                                       utf8(kImportFilter));
    if (accessFile.isEmpty()) return;
    // The target is kept so that importFinished reconnects to this same database.
    importTarget_ = connection.param(QStringLiteral("Database"));
    ui_->BtImportMdb->setEnabled(false);
    // The label starts with the Access file's name and a row count of 0 until the first progress
    // signal.
    ui_->ImportResult->setText(utf8(kImporting).arg(QFileInfo(accessFile).fileName()).arg(0));
    importJob_->start(accessFile, importTarget_);
}

bool TFrmSetup::isImporting() const { return importJob_->isRunning(); }

// Re-enables the button and shows the outcome both in the label and, last, in a message box. That
// box appears even after a failed reconnect has shown its own message.
void TFrmSetup::importFinished(bool ok, const QString& text) {
    ui_->BtImportMdb->setEnabled(true);
    const QString shown = utf8(ok ? kImportDone : kImportFailed) + QLatin1Char('\n') + text;
    ui_->ImportResult->setText(shown);
    if (ok) {
        // The datasets re-read the catalogue so the imported clips, types and clients appear.
        try {
            // Reconnecting makes the datasets re-read the catalogue; only a successful import does
            // this.
            dm_->conecta(importTarget_, catalogue::TDM::OpenOrder::SetupDialog);
        } catch (const std::exception&) {
            shell::showMessage(this, utf8(kConnectFailed) + importTarget_);
        }
    }
    shell::showMessage(this, shown);
}

}  // namespace setup
