#pragma once
// The "Audio Remapping" tab of the setup dialog: a channel number for each of sixteen channels (0
// silences it) and the mode, stored as the boxes' texts, the audio map text and the mode. The main
// window reads the map and the mode when the dialog closes; this page never tells the engine. Owned by
// the setup dialog (placed in its tab); user-interface thread.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;

namespace shell {
class RadioGroup;
}

namespace setup {

namespace Ui {
class AudioRemapPage;
}

inline constexpr int kAudioMapChannels = 16;

class AudioRemapPage : public QWidget {
    Q_OBJECT
public:
    explicit AudioRemapPage(QWidget* parent = nullptr);
    ~AudioRemapPage() override;

    // EdCH1 .. EdCH16 for k = 1 .. 16.
    QLineEdit* EdCH(int k) const;
    shell::RadioGroup* RGAudioRemap() const;
    QPushButton* BtMuteAll() const;
    QPushButton* BtAudioReset() const;
    QPushButton* BtSalvarAudioMap() const;

    // The audio map text of sixteen one-based channel numbers as typed: each minus one, joined by
    // commas. Throws shell::ConversionError naming a text that is not a 32-bit decimal integer.
    static QString audioMapText(const QStringList& boxes);

    // --- Handlers (each runs as the operator's action does) -----------------------------------
    // At every showing of the dialog: the boxes and the mode from the settings.
    void loadAudioMap();
    void BtSalvarAudioMapClick();
    void BtMuteAllClick();
    void BtAudioResetClick();

private:
    std::unique_ptr<Ui::AudioRemapPage> ui_;
    QLineEdit* boxes_[kAudioMapChannels] = {};
};

}  // namespace setup
