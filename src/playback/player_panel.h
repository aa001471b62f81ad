#pragma once
// The player group under the player's level bar: position, total and partial times, player
// status, the transport and cue buttons, EXPORT, the position bar and the player picture's "CC"
// and "VU" switches. Built by the main window; the player, cue marking and export act on it.

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace playback {

class PlayerPanel : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{611, 142};

    explicit PlayerPanel(QWidget* parent = nullptr);

    QLabel* TempoAtual() const { return TempoAtual_; }
    QLabel* LblDuracao() const { return LblDuracao_; }
    QLabel* LblParcial() const { return LblParcial_; }
    QLabel* LblStatusPlay() const { return LblStatusPlay_; }
    QPushButton* BtCueIn() const { return BtCueIn_; }
    QPushButton* BtPlay() const { return BtPlay_; }
    QPushButton* BtPausa() const { return BtPausa_; }
    QPushButton* BtStop() const { return BtStop_; }
    QPushButton* btCueOut() const { return btCueOut_; }
    QPushButton* BtExportar() const { return BtExportar_; }
    QSlider* TBPlay() const { return TBPlay_; }
    QCheckBox* CheckBoxCCPLAY() const { return CheckBoxCCPLAY_; }
    QCheckBox* ChkVUPLAY() const { return ChkVUPLAY_; }

private:
    QLabel* TempoAtual_ = nullptr;
    QLabel* LblDuracao_ = nullptr;
    QLabel* LblParcial_ = nullptr;
    QLabel* LblStatusPlay_ = nullptr;
    QPushButton* BtCueIn_ = nullptr;
    QPushButton* BtPlay_ = nullptr;
    QPushButton* BtPausa_ = nullptr;
    QPushButton* BtStop_ = nullptr;
    QPushButton* btCueOut_ = nullptr;
    QPushButton* BtExportar_ = nullptr;
    QSlider* TBPlay_ = nullptr;
    QCheckBox* CheckBoxCCPLAY_ = nullptr;
    QCheckBox* ChkVUPLAY_ = nullptr;
};

}  // namespace playback
