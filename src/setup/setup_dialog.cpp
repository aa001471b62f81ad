#include "setup/setup_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "shell/accessibility.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"
#include "catalogue/data_module.h"
#include "catalogue/media_types_register.h"

namespace setup {

namespace {

constexpr char kCaption[] = "Setup do sistema VARNEL";
constexpr int kClientWidth = 668;
constexpr int kClientHeight = 467;
constexpr char kDatabaseFilter[] = "Base de dados (*.mdb)";
constexpr char kDatabaseSuffix[] = "mdb";
constexpr char kConnectFailed[] = " Não foi possível conectar com o banco ";
constexpr char kTypesFailed[] = "Não foi possível acessar a base de dados";
// Where "Storage" starts when the storage folder in use is missing.
constexpr char kFallbackStorage[] = "Storage";

QString utf8(const char* text) { return QString::fromUtf8(text); }
QString latin1(const char* text) { return QString::fromLatin1(text); }

QString readSetting(const char* name) {
    return shell::acessaRegistro(latin1(shell::settings::kRead), latin1(name), QString());
}

bool folderExists(const QString& folder) { return !folder.isEmpty() && QFileInfo(folder).isDir(); }

QWidget* page(const char* name, QWidget* parent) {
    auto* widget = new QWidget(parent);
    widget->setObjectName(latin1(name));
    return widget;
}

}  // namespace

TFrmSetup::TFrmSetup(catalogue::TDM* dm, const QString& programFolder, QWidget* parent)
    : QDialog(parent), dm_(dm), programFolder_(programFolder) {
    setObjectName(QStringLiteral("FrmSetup"));
    setWindowTitle(latin1(kCaption));
    resize(kClientWidth, kClientHeight);

    PageControl1_ = new QTabWidget(this);
    PageControl1_->setObjectName(QStringLiteral("PageControl1"));
    PageControl1_->setAccessibleName(utf8("Páginas do setup"));
    TsDados_ = page("TsDados", PageControl1_);
    TbDevices_ = page("TbDevices", PageControl1_);
    TsCodecs_ = page("TsCodecs", PageControl1_);
    AudioRemapping_ = page("AudioRemapping", PageControl1_);
    PageControl1_->addTab(TsDados_, QStringLiteral("Dados"));
    PageControl1_->addTab(TbDevices_, QStringLiteral("Devices"));
    PageControl1_->addTab(TsCodecs_, QStringLiteral("Codecs"));
    PageControl1_->addTab(AudioRemapping_, QStringLiteral("Audio Remapping"));
    for (int i = 0; i < PageControl1_->count(); ++i)
        PageControl1_->widget(i)->setAccessibleName(PageControl1_->tabText(i));
    PageControl1_->setCurrentWidget(TsDados_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl1_);

    buildDadosTab();
    shell::applyAccessibleNames(this);
}

void TFrmSetup::buildDadosTab() {
    GroupBox1_ = new QGroupBox(utf8("Localização de arquivos"), TsDados_);
    GroupBox1_->setObjectName(QStringLiteral("GroupBox1"));

    auto* bancoLabel = new QLabel(QStringLiteral("Banco de dados"), GroupBox1_);
    bancoLabel->setObjectName(QStringLiteral("Label1"));
    EdBanco_ = new QLineEdit(GroupBox1_);
    EdBanco_->setObjectName(QStringLiteral("EdBanco"));
    bancoLabel->setBuddy(EdBanco_);
    btdados_ = new QPushButton(QStringLiteral("Dados"), GroupBox1_);
    btdados_->setObjectName(QStringLiteral("btdados"));

    auto* storageLabel = new QLabel(QStringLiteral("Armazenamento de clipes:"), GroupBox1_);
    storageLabel->setObjectName(QStringLiteral("Label2"));
    EdStorage_ = new QLineEdit(GroupBox1_);
    EdStorage_->setObjectName(QStringLiteral("EdStorage"));
    EdStorage_->setReadOnly(true);
    storageLabel->setBuddy(EdStorage_);
    BtStorage_ = new QPushButton(QStringLiteral("Storage"), GroupBox1_);
    BtStorage_->setObjectName(QStringLiteral("BtStorage"));

    auto* grid = new QGridLayout(GroupBox1_);
    grid->addWidget(bancoLabel, 0, 0, 1, 2);
    grid->addWidget(EdBanco_, 1, 0);
    grid->addWidget(btdados_, 1, 1);
    grid->addWidget(storageLabel, 2, 0, 1, 2);
    grid->addWidget(EdStorage_, 3, 0);
    grid->addWidget(BtStorage_, 3, 1);

    BtSalvar_ = new QPushButton(QStringLiteral("Salvar"), TsDados_);
    BtSalvar_->setObjectName(QStringLiteral("BtSalvar"));
    BtSalvar_->setAutoDefault(false);
    btdados_->setAutoDefault(false);
    BtStorage_->setAutoDefault(false);

    auto* layout = new QVBoxLayout(TsDados_);
    layout->addWidget(GroupBox1_);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(BtSalvar_);
    saveRow->addStretch(1);
    layout->addLayout(saveRow);
    layout->addStretch(1);

    connect(btdados_, &QPushButton::clicked, this, &TFrmSetup::btdadosClick);
    connect(BtStorage_, &QPushButton::clicked, this, &TFrmSetup::BtStorageClick);
    connect(BtSalvar_, &QPushButton::clicked, this, &TFrmSetup::BtSalvarClick);
}

void TFrmSetup::setStorageFolder(const QString& folder) {
    storageFolder_ = folder;
    storageFolderKnown_ = true;
}

QString TFrmSetup::storageFolder() const {
    return storageFolderKnown_ ? storageFolder_ : readSetting(shell::settings::kStorage);
}

void TFrmSetup::mostraAviso(const QString& texto) { shell::mostraAviso(this, texto); }

void TFrmSetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TFrmSetup::FormShow() {
    EdBanco_->setText(readSetting(shell::settings::kDatabase));
    EdStorage_->setText(readSetting(shell::settings::kStorage));
}

void TFrmSetup::btdadosClick() {
    const QString preset = programFolder_ + QLatin1String(catalogue::kDefaultDatabaseFile);
    QString chosen = shell::Dialogs::instance().openFileName(this, QStringLiteral("Banco de dados"), preset,
                                                           latin1(kDatabaseFilter));
    if (!chosen.isEmpty()) {
        // The default extension, for a name typed without one.
        if (QFileInfo(chosen).suffix().isEmpty() && !QFileInfo::exists(chosen))
            chosen += QLatin1Char('.') + latin1(kDatabaseSuffix);
        EdBanco_->setText(QFileInfo(chosen).absoluteFilePath());
    } else {
        EdBanco_->setText(preset);
    }

    const QString path = EdBanco_->text();
    try {
        dm_->conexao().disconnect();
        emit databasePathChanged(path);
        dm_->conecta(path, catalogue::TDM::OpenOrder::SetupDialog);
        EdBanco_->setText(path);
    } catch (const std::exception&) {
        shell::showMessage(this, utf8(kConnectFailed) + path);
        EdBanco_->clear();
    }
}

void TFrmSetup::BtStorageClick() {
    QString folder = storageFolder();
    if (!folderExists(folder)) folder = QDir::homePath() + QLatin1Char('/') + latin1(kFallbackStorage);
    if (!folderExists(folder)) QDir().mkpath(folder);

    const QString chosen =
        shell::Dialogs::instance().existingDirectory(this, QStringLiteral("Storage"), folder);
    // A cancelled choice changes nothing: the operator's media types are not thrown away for a
    // folder that was never chosen.
    if (chosen.isEmpty()) return;
    folder = chosen;
    EdStorage_->setText(folder);
    recreateDefaultTypes(folder);
}

void TFrmSetup::recreateDefaultTypes(const QString& folder) {
    try {
        data::Dataset& tipos = dm_->sql_tipos();
        tipos.first();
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
        shell::showMessage(this, utf8(kTypesFailed));
    }
}

void TFrmSetup::BtSalvarClick() {
    shell::acessaRegistro(latin1(shell::settings::kWrite), latin1(shell::settings::kDatabase), EdBanco_->text());
    shell::acessaRegistro(latin1(shell::settings::kWrite), latin1(shell::settings::kStorage), EdStorage_->text());
}

}  // namespace setup
