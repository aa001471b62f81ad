#pragma once
// The recording group under the live level bar: clip code, REC and STOP, recording status and
// duration, the clock, and the live picture's "CC", "VU" and "Audio Remap" switches. Built by the
// main window; the recording control and the live source act on its controls.

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QPushButton;

namespace capture {

class RecordingPanel : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{611, 142};

    explicit RecordingPanel(QWidget* parent = nullptr);

    QLabel* Label1() const { return Label1_; }
    QLineEdit* EdCodigo() const { return EdCodigo_; }
    QPushButton* BtRec() const { return BtRec_; }
    QPushButton* BtStopRec() const { return BtStopRec_; }
    QLabel* LblStatusRec() const { return LblStatusRec_; }
    QLCDNumber* horatual() const { return horatual_; }
    QLabel* Label9() const { return Label9_; }
    QLabel* LabelTempoIngest() const { return LabelTempoIngest_; }
    QCheckBox* CheckBoxCC() const { return CheckBoxCC_; }
    QCheckBox* ChkVUREC() const { return ChkVUREC_; }
    QCheckBox* CHKAudioRemap() const { return CHKAudioRemap_; }

private:
    QLabel* Label1_ = nullptr;
    QLineEdit* EdCodigo_ = nullptr;
    QPushButton* BtRec_ = nullptr;
    QPushButton* BtStopRec_ = nullptr;
    QLabel* LblStatusRec_ = nullptr;
    QLCDNumber* horatual_ = nullptr;
    QLabel* Label9_ = nullptr;
    QLabel* LabelTempoIngest_ = nullptr;
    QCheckBox* CheckBoxCC_ = nullptr;
    QCheckBox* ChkVUREC_ = nullptr;
    QCheckBox* CHKAudioRemap_ = nullptr;
};

}  // namespace capture
