#pragma once
// The recording group under the live level bar: clip code, REC and STOP, recording status and
// duration, the clock, and the live picture's "CC", "VU" and "Audio Remap" switches. Built by the
// main window; the recording control and the live source act on its controls. The controls and
// their design state are in recording_panel.ui.

#include <QGroupBox>
#include <memory>

class QCheckBox;
class QLabel;
class QLCDNumber;
class QLineEdit;
class QPushButton;

namespace capture {

namespace Ui {
class RecordingPanel;
}

class RecordingPanel : public QGroupBox {
    Q_OBJECT

public:
    static constexpr QSize kDesignSize{611, 142};

    explicit RecordingPanel(QWidget* parent = nullptr);
    ~RecordingPanel() override;

    QLabel* Label1() const;
    QLineEdit* EdCodigo() const;
    QPushButton* BtRec() const;
    QPushButton* BtStopRec() const;
    QLabel* LblStatusRec() const;
    QLCDNumber* horatual() const;
    QLabel* Label9() const;
    QLabel* LabelTempoIngest() const;
    QCheckBox* CheckBoxCC() const;
    QCheckBox* ChkVUREC() const;
    QCheckBox* CHKAudioRemap() const;

private:
    std::unique_ptr<Ui::RecordingPanel> ui_;
};

}  // namespace capture
