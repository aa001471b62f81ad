#pragma once
// The parameters of a network output ("UDP MPEG-TS" or "SRT"), opened from "Player Settings" beside
// the output device list: address and port, and for SRT the mode, latency, encryption and passphrase.
// OK checks every value, says in the warning box what is wrong and stays open until all are good,
// then stores them (the passphrase in its own file, never in the settings). The controls are in
// network_output_dialog.ui. Made by the output controller, which shows it window-modal.

#include <QDialog>
#include <memory>

#include "playback/network_output_settings.h"

class QComboBox;
class QDialogButtonBox;
class QLineEdit;

namespace playback {

namespace Ui {
class NetworkOutputDialog;
}

// Asked before storing an SRT listener on an address other machines reach with no passphrase.
inline constexpr char kMsgOpenToTheNetwork[] =
    "Sem senha, qualquer pessoa que alcance o endereço %1 pode receber a imagem. Guardar assim mesmo?";
inline constexpr char kMsgConfirmationDiffers[] = "A senha e a confirmação não são iguais.";

class NetworkOutputDialog : public QDialog {
    Q_OBJECT
public:
    // Shows `values`; the title names `deviceName`.
    NetworkOutputDialog(const NetworkOutputSettings& values, const QString& deviceName,
                        QWidget* parent = nullptr);
    ~NetworkOutputDialog() override;

    // The values as the controls hold them.
    NetworkOutputSettings values() const;

    // Checks, asks when the output would be open to the network, stores and closes; stays open on a
    // value it cannot take or a store that fails.
    void accept() override;

    QComboBox* modeCombo() const;
    QLineEdit* addressEdit() const;
    QLineEdit* portEdit() const;
    QLineEdit* latencyEdit() const;
    QComboBox* keyLengthCombo() const;
    QLineEdit* passphraseEdit() const;
    QLineEdit* confirmationEdit() const;
    QDialogButtonBox* buttonBox() const;

private:
    void showMode();

    std::unique_ptr<Ui::NetworkOutputDialog> ui_;
    const NetworkOutputSettings::Protocol protocol_;
};

}  // namespace playback
