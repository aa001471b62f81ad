#pragma once
// TFrmSetup, the setup dialog: the catalogue file and storage folder ("Dados"), devices,
// codecs and audio remapping, one tab each. Made once by the main window and kept for the
// whole run; closing only hides it. The main window reloads its settings after it closes.

#include <QDialog>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace catalogue {
class TDM;
}

namespace setup {

class TFrmSetup : public QDialog {
    Q_OBJECT
public:
    // `dm` must outlive the dialog; `programFolder` is the executable's folder with its
    // trailing slash.
    TFrmSetup(catalogue::TDM* dm, const QString& programFolder, QWidget* parent = nullptr);

    // The storage folder the main window uses (pastaStorage), where "Storage" starts. Until
    // the main window tells it, the stored "storage" value stands for it.
    void setStorageFolder(const QString& folder);
    QString storageFolder() const;

    // The warning box of the setup tabs: "VARNEL-2020", exclamation icon, OK.
    void mostraAviso(const QString& texto);

    QTabWidget* PageControl1() const { return PageControl1_; }
    QWidget* TsDados() const { return TsDados_; }
    QWidget* TbDevices() const { return TbDevices_; }
    QWidget* TsCodecs() const { return TsCodecs_; }
    QWidget* AudioRemapping() const { return AudioRemapping_; }
    QGroupBox* GroupBox1() const { return GroupBox1_; }
    QLineEdit* EdBanco() const { return EdBanco_; }
    QPushButton* btdados() const { return btdados_; }
    QLineEdit* EdStorage() const { return EdStorage_; }
    QPushButton* BtStorage() const { return BtStorage_; }
    QPushButton* BtSalvar() const { return BtSalvar_; }

    // --- Handlers of "Dados" (each runs as the operator's action does) ------------------------
    // At every showing: both edits show exactly what is stored.
    void FormShow();
    // "Dados": choose the catalogue file and connect to it at once.
    void btdadosClick();
    // "Storage": choose the storage folder and re-create the default media types there.
    void BtStorageClick();
    // "Salvar": store both locations.
    void BtSalvarClick();

signals:
    // The catalogue is now (being) connected to `path`: the main window's database in use.
    void databasePathChanged(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildDadosTab();
    void recreateDefaultTypes(const QString& folder);

    catalogue::TDM* dm_;
    QString programFolder_;
    QString storageFolder_;
    bool storageFolderKnown_ = false;

    QTabWidget* PageControl1_ = nullptr;
    QWidget* TsDados_ = nullptr;
    QWidget* TbDevices_ = nullptr;
    QWidget* TsCodecs_ = nullptr;
    QWidget* AudioRemapping_ = nullptr;
    QGroupBox* GroupBox1_ = nullptr;
    QLineEdit* EdBanco_ = nullptr;
    QPushButton* btdados_ = nullptr;
    QLineEdit* EdStorage_ = nullptr;
    QPushButton* BtStorage_ = nullptr;
    QPushButton* BtSalvar_ = nullptr;
};

}  // namespace setup
