/*
 * Edits the settings of one network output. The constructor fills the controls from a
 * NetworkOutputSettings and hides the SRT-only rows when the output is UDP. values() reads the
 * controls back into a fresh NetworkOutputSettings. accept() checks that result, then the
 * passphrase confirmation, then asks before saving an open listener, saves, and only then closes.
 * protocol_ is fixed at construction, so one dialog never switches between UDP and SRT. showMode
 * keeps the address hint in step with the mode list.
 */
#include "playback/network_output_dialog.h"

#include <QPushButton>
#include <exception>
#include <iterator>

#include "shell/accessibility.h"
#include "shell/dialogs.h"
#include "ui_network_output_dialog.h"

namespace playback {

namespace {

// These indexes turn the mode strings into list positions in the constructor and back in values(),
// so they must match the order of the form's items.
constexpr int kModeListener = 0;  // list positions of modeCombo
constexpr int kModeCaller = 1;
// Its order must match keyLengthCombo's items, because a list position indexes this array both
// when filling the list and when reading it back.
const char* const kKeyLengths[] = {"16", "24", "32"};  // of keyLengthCombo: AES-128, -192, -256

}  // namespace

NetworkOutputDialog::NetworkOutputDialog(const NetworkOutputSettings& values, const QString& deviceName,
                                         QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::NetworkOutputDialog>()), protocol_(values.protocol) {
    ui_->setupUi(this);
    setWindowTitle(QStringLiteral("Saída de rede: %1").arg(deviceName));
    const bool srt = protocol_ == NetworkOutputSettings::Protocol::Srt;
    for (QWidget* field :
         {static_cast<QWidget*>(ui_->modeCombo), static_cast<QWidget*>(ui_->latencyEdit),
          static_cast<QWidget*>(ui_->keyLengthCombo), static_cast<QWidget*>(ui_->passphraseEdit),
          static_cast<QWidget*>(ui_->confirmationEdit)})
        ui_->formLayout->setRowVisible(field, srt);
    ui_->noteLabel->setVisible(srt);

    ui_->addressEdit->setText(values.address);
    ui_->portEdit->setText(values.port);
    // A stored value the lists do not hold leaves them without a choice, which OK then reports.
    ui_->modeCombo->setCurrentIndex(values.mode == QLatin1String(kSrtModeListener) ? kModeListener
                                    : values.mode == QLatin1String(kSrtModeCaller) ? kModeCaller
                                                                                   : -1);
    ui_->latencyEdit->setText(values.latency);
    // The stored value is compared trimmed. If nothing matches, the index stays -1, which values()
    // turns into an empty keyLength for problem() to report.
    int keyIndex = -1;
    for (int i = 0; i < static_cast<int>(std::size(kKeyLengths)); ++i)
        if (values.keyLength.trimmed() == QLatin1String(kKeyLengths[i])) keyIndex = i;
    // For UDP the hidden list gets position 0; values() reads it only for SRT.
    ui_->keyLengthCombo->setCurrentIndex(srt ? keyIndex : 0);
    ui_->passphraseEdit->setText(values.passphrase);
    // The confirmation starts equal to the stored passphrase, so OK succeeds without retyping as
    // long as the passphrase is not edited.
    ui_->confirmationEdit->setText(values.passphrase);

    // This is connected after the index was set above, so the direct showMode() call below
    // supplies the first hint.
    connect(ui_->modeCombo, &QComboBox::currentIndexChanged, this, &NetworkOutputDialog::showMode);
    connect(ui_->buttonBox, &QDialogButtonBox::accepted, this, &NetworkOutputDialog::accept);
    connect(ui_->buttonBox, &QDialogButtonBox::rejected, this, &NetworkOutputDialog::reject);
    showMode();
    shell::applyAccessibleNames(this);
}

NetworkOutputDialog::~NetworkOutputDialog() = default;

void NetworkOutputDialog::showMode() {
    const bool listener =
        protocol_ == NetworkOutputSettings::Protocol::Srt && ui_->modeCombo->currentIndex() == kModeListener;
    ui_->addressEdit->setPlaceholderText(listener ? QStringLiteral("127.0.0.1: só esta máquina")
                                                  : QStringLiteral("endereço do receptor"));
}

NetworkOutputSettings NetworkOutputDialog::values() const {
    NetworkOutputSettings values;
    values.protocol = protocol_;
    // Address and port are trimmed; the passphrase is taken exactly as typed.
    values.address = ui_->addressEdit->text().trimmed();
    values.port = ui_->portEdit->text().trimmed();
    if (protocol_ == NetworkOutputSettings::Protocol::Srt) {
        const int mode = ui_->modeCombo->currentIndex();
        values.mode = mode == kModeListener ? QString::fromLatin1(kSrtModeListener)
                      : mode == kModeCaller ? QString::fromLatin1(kSrtModeCaller)
                                            : QString();
        values.latency = ui_->latencyEdit->text().trimmed();
        const int key = ui_->keyLengthCombo->currentIndex();
        // The key >= 0 guard keeps -1 (no choice) from indexing the array; it becomes an empty
        // string, which problem() rejects.
        values.keyLength = key >= 0 ? QString::fromLatin1(kKeyLengths[key]) : QString();
        values.passphrase = ui_->passphraseEdit->text();
    }
    return values;
}

void NetworkOutputDialog::accept() {
    const NetworkOutputSettings chosen = values();
    // The checks run in a fixed order, and each one returns with the dialog still open, so nothing
    // is stored until every check has passed.
    if (QString problem = chosen.problem(); !problem.isEmpty()) {
        shell::mostraAviso(this, problem);
        return;
    }
    if (chosen.protocol == NetworkOutputSettings::Protocol::Srt &&
        ui_->confirmationEdit->text() != chosen.passphrase) {
        shell::mostraAviso(this, QString::fromUtf8(kMsgConfirmationDiffers));
        // Only the confirmation is cleared, and the focus moves to it so the operator retypes just
        // that field.
        ui_->confirmationEdit->clear();
        ui_->confirmationEdit->setFocus();
        return;
    }
    // If the operator declines, nothing is saved and the dialog stays open with the values as
    // typed.
    if (chosen.openToTheNetwork() &&
        !shell::confirm(this, QString::fromUtf8(kMsgOpenToTheNetwork).arg(chosen.address)))
        return;
    // A failed save shows the exception's text and keeps the dialog open.
    try {
        chosen.save();
    } catch (const std::exception& error) {
        shell::mostraAviso(this, QString::fromUtf8(error.what()));
        return;
    }
    QDialog::accept();
}

QComboBox* NetworkOutputDialog::modeCombo() const { return ui_->modeCombo; }
QLineEdit* NetworkOutputDialog::addressEdit() const { return ui_->addressEdit; }
QLineEdit* NetworkOutputDialog::portEdit() const { return ui_->portEdit; }
QLineEdit* NetworkOutputDialog::latencyEdit() const { return ui_->latencyEdit; }
QComboBox* NetworkOutputDialog::keyLengthCombo() const { return ui_->keyLengthCombo; }
QLineEdit* NetworkOutputDialog::passphraseEdit() const { return ui_->passphraseEdit; }
QLineEdit* NetworkOutputDialog::confirmationEdit() const { return ui_->confirmationEdit; }
QDialogButtonBox* NetworkOutputDialog::buttonBox() const { return ui_->buttonBox; }

}  // namespace playback
