#pragma once
// The player group under the player's level bar: position, total and partial times, player
// status, the transport and cue buttons, EXPORT, the position bar and the player picture's "CC"
// and "VU" switches. Built by the main window; the player, cue marking and export act on it.
// The controls and their design state are in player_panel.ui.

#include <QGroupBox>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace playback {

namespace Ui {
class PlayerPanel;
}

class PlayerPanel : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{611, 142};

    explicit PlayerPanel(QWidget* parent = nullptr);
    ~PlayerPanel() override;

    QLabel* TempoAtual() const;
    QLabel* LblDuracao() const;
    QLabel* LblParcial() const;
    QLabel* LblStatusPlay() const;
    QPushButton* BtCueIn() const;
    QPushButton* BtPlay() const;
    QPushButton* BtPausa() const;
    QPushButton* BtStop() const;
    QPushButton* btCueOut() const;
    QPushButton* BtExportar() const;
    QSlider* TBPlay() const;
    QCheckBox* CheckBoxCCPLAY() const;
    QCheckBox* ChkVUPLAY() const;

private:
    std::unique_ptr<Ui::PlayerPanel> ui_;
};

}  // namespace playback
