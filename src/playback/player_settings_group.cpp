#include "playback/player_settings_group.h"

#include <QCheckBox>
#include <QComboBox>

#include "shell/accessibility.h"
#include "shell/radio_group.h"

namespace playback {

namespace {

constexpr char kTitle[] = "Player Settings";
constexpr char kOutputCaption[] = "Output to device:";

QCheckBox* checkBox(const QString& name, const QString& caption, bool ticked, int y, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(ticked);
    box->setGeometry(14, y, 150, 22);
    return box;
}

}  // namespace

PlayerSettingsGroup::PlayerSettingsGroup(QWidget* parent) : QGroupBox(QString::fromLatin1(kTitle), parent) {
    setObjectName(QStringLiteral("GBPlayer"));
    resize(kDesignSize);

    checkBoxVideoPlay_ =
        checkBox(QStringLiteral("checkBoxVideoPlay"), QStringLiteral("Video Preview"), true, 28, this);
    checkBoxAudioPlay_ =
        checkBox(QStringLiteral("checkBoxAudioPlay"), QStringLiteral("Audio Preview"), false, 56, this);
    CheckBoxARPlay_ = checkBox(QStringLiteral("CheckBoxARPlay"), QStringLiteral("AR"), true, 84, this);
    CheckBoxDeinterlacePlay_ =
        checkBox(QStringLiteral("CheckBoxDeinterlacePlay"), QStringLiteral("Deinterlace"), false, 112, this);
    ChKWavePlay_ =
        checkBox(QStringLiteral("ChKWavePlay"), QStringLiteral("Audio WaveForm"), false, 140, this);

    auto* divider = new QFrame(this);
    divider->setStyleSheet(QStringLiteral("background-color: #4a525e;"));
    divider->setGeometry(178, 24, 1, 190);

    // The output device.
    checkBoxOutput_ = new QCheckBox(QString::fromLatin1(kOutputCaption), this);
    checkBoxOutput_->setObjectName(QStringLiteral("checkBoxOutput"));
    checkBoxOutput_->setGeometry(196, 30, 150, 24);

    ComboBoxRenderer_ = new QComboBox(this);
    ComboBoxRenderer_->setObjectName(QStringLiteral("ComboBoxRenderer"));
    ComboBoxRenderer_->setEditable(false);  // a choice among the engine's devices, never typed
    ComboBoxRenderer_->setAccessibleName(QStringLiteral("Output device"));
    ComboBoxRenderer_->setGeometry(350, 29, 300, 26);

    RGDeviceInput_ = new shell::RadioGroup(QStringLiteral("Device Output"),
                                         {QStringLiteral("Input"), QStringLiteral("PlayOut")}, 2, this);
    RGDeviceInput_->setObjectName(QStringLiteral("RGDeviceInput"));
    RGDeviceInput_->setItemIndex(0);
    RGDeviceInput_->setGeometry(196, 70, 300, 52);

    shell::applyAccessibleNames(this);
}

}  // namespace playback
