#pragma once
// TFrmSetup, the setup dialog: the catalogue file and storage folder ("Dados"), devices,
// codecs and audio remapping, one tab each. Made once by the main window and kept for the
// whole run; closing only hides it. The main window reloads its settings after it closes. The
// controls are in setup_dialog.ui.

#include <QDialog>
#include <QString>
#include <memory>

#include "setup/devices_page.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace app {
class Desk;
}
namespace catalogue {
class TDM;
}
namespace engine {
class WriterConfig;
}

namespace setup {

class AudioRemapPage;
class CatalogueImportJob;
class CodecsPage;

namespace Ui {
class TFrmSetup;
}

class TFrmSetup : public QDialog {
    Q_OBJECT
public:
    // `dm` must outlive the dialog; `programFolder` is the executable's folder with its
    // trailing slash.
    // `writerConfig`, when given, is the recording writer's configuration, which the "Codecs" tab
    // changes; it must outlive the dialog. Without it the tab stays empty.
    // `devices`, when given, are the engine objects the "Devices" tab works on; without them its lists
    // stay empty.
    TFrmSetup(catalogue::TDM* dm, const QString& programFolder, QWidget* parent = nullptr,
              engine::WriterConfig* writerConfig = nullptr,
              const DevicesPage::EngineObjects* devices = nullptr);
    // The main window's dialog: the desk's catalogue, program folder and recording writer; the
    // codec parameter text the tab reads or saves becomes the desk's parametrosCodec at once.
    TFrmSetup(app::Desk& desk, QWidget* parent = nullptr);
    ~TFrmSetup() override;

    // The storage folder the main window uses (pastaStorage), where "Storage" starts. Until
    // the main window tells it, the stored "storage" value stands for it.
    void setStorageFolder(const QString& folder);
    QString storageFolder() const;

    // The warning box of the setup tabs: "VARNEL-2020", exclamation icon, OK.
    void mostraAviso(const QString& texto);

    QTabWidget* PageControl1() const;
    QWidget* TsDados() const;
    QWidget* TbDevices() const;
    QWidget* TsCodecs() const;
    QWidget* AudioRemapping() const;
    QGroupBox* GroupBox1() const;
    QLineEdit* EdBanco() const;
    QPushButton* btdados() const;
    QLineEdit* EdStorage() const;
    QPushButton* BtStorage() const;
    QPushButton* BtSalvar() const;
    QPushButton* BtImportMdb() const;
    QLabel* ImportResult() const;
    // The "Codecs" tab's page (nullptr without a writer configuration) and the "Audio Remapping" one.
    CodecsPage* codecsPage() const { return codecsPage_; }
    DevicesPage* devicesPage() const { return devicesPage_; }
    AudioRemapPage* audioRemapPage() const { return audioRemapPage_; }

    // --- Handlers of "Dados" (each runs as the operator's action does) ------------------------
    // At every showing: both edits show exactly what is stored, then the audio map fields.
    void FormShow();
    // "Dados": choose the catalogue file and connect to it at once.
    void btdadosClick();
    // "Storage": choose the storage folder and re-create the default media types there.
    void BtStorageClick();
    // "Salvar": store both locations.
    void BtSalvarClick();
    // "Importar .mdb": choose an old Access catalogue and copy its tables into the connected
    // catalogue, off this thread; the outcome is shown beside the button and in a message.
    void BtImportMdbClick();
    // Whether an import started by "Importar .mdb" is still running.
    bool isImporting() const;

signals:
    // The catalogue is now (being) connected to `path`: the main window's database in use.
    void databasePathChanged(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void recreateDefaultTypes(const QString& folder);
    void importFinished(bool ok, const QString& text);

    catalogue::TDM* dm_;
    QString programFolder_;
    QString storageFolder_;
    bool storageFolderKnown_ = false;
    CodecsPage* codecsPage_ = nullptr;
    DevicesPage* devicesPage_ = nullptr;
    AudioRemapPage* audioRemapPage_ = nullptr;
    CatalogueImportJob* importJob_ = nullptr;
    QString importTarget_;

    std::unique_ptr<Ui::TFrmSetup> ui_;
};

}  // namespace setup
