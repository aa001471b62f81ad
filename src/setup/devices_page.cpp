/*
 * Lets the operator pick the live source's capture device, input line and input format for video
 * and audio, and the player's output formats, and applies each pick to the engine at once. Filling
 * runs as a chain: a video device pick refills its lines and formats and then the audio device
 * list, and an audio device pick refills its lines and formats. The constructor starts that chain
 * and fills both output lists. A showing of the tab only restores stored list positions. The save
 * button stores those positions while the tab shows, then has the live source write its
 * configuration. Handlers that need a missing engine object return early.
 */
#include "setup/devices_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <exception>
#include <utility>

#include "engine/consumers/preview.h"
#include "engine/consumers/writer_attributes.h"
#include "engine/core/configuration_file.h"
#include "engine/core/device_control.h"
#include "engine/core/format_control.h"
#include "engine/sources/live_source.h"
#include "setup/attribute_editor.h"
#include "shell/accessibility.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"
#include "ui_devices_page.h"

namespace setup {

namespace {

// These are the prefixes of the warnings shown when the engine refuses a pick; the engine's
// message follows on the next line.
constexpr char kCantSetDevice[] = "Can't set this device: ";
constexpr char kCantSetLine[] = "Can't set this line: ";
constexpr char kCantSetFormat[] = "Can't set this format: ";
// A device the video list never offers (a browser's virtual camera on the capture machine).
constexpr char kHiddenVideoDevice[] = "WebRTC";
// The player's output video format chosen whenever the dialog is made: 1080i at 29.97.
constexpr int kPreferredOutputCode = 15;
constexpr char kPageCaption[] = "%1 - %2";

QString latin1(const char* text) { return QString::fromLatin1(text); }

// The first entry of `list` whose text is exactly `name`; nothing changes when there is none.
void chooseByName(QComboBox* list, const QString& name) {
    // An empty name could match an empty entry, so it is skipped. Without a match, the entry the
    // callers chose beforehand with chooseFirst stays chosen.
    if (name.isEmpty()) return;
    const int index = list->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0) list->setCurrentIndex(index);
}

void chooseFirst(QComboBox* list) {
    if (list->count() > 0) list->setCurrentIndex(0);
}

}  // namespace

DevicesPage::DevicesPage(EngineObjects objects, QWidget* parent)
    : QWidget(parent), engine_(std::move(objects)), ui_(std::make_unique<Ui::DevicesPage>()) {
    ui_->setupUi(this);
    modalRunner_ = [](QDialog* dialog) { dialog->exec(); };

    // Only the operator's pick runs a change handler; the program's choices do not.
    connect(ui_->comboBoxVideo, &QComboBox::activated, this, [this] { comboBoxVideoChange(); });
    connect(ui_->comboBoxAudio, &QComboBox::activated, this, [this] { comboBoxAudioChange(); });
    connect(ui_->comboBoxVL, &QComboBox::activated, this, [this] { comboBoxVLChange(); });
    connect(ui_->comboBoxAL, &QComboBox::activated, this, [this] { comboBoxALChange(); });
    connect(ui_->comboBoxVF, &QComboBox::activated, this, [this] { comboBoxVFChange(); });
    connect(ui_->comboBoxAF, &QComboBox::activated, this, [this] { comboBoxAFChange(); });
    connect(ui_->comboBoxVFOUT, &QComboBox::activated, this, [this] { comboBoxVFOUTChange(); });
    connect(ui_->comboBoxAFOUT, &QComboBox::activated, this, [this] { comboBoxAFOUTChange(); });
    connect(ui_->buttonVPr, &QPushButton::clicked, this, &DevicesPage::buttonVPrClick);
    connect(ui_->buttonVFPr, &QPushButton::clicked, this, &DevicesPage::buttonVFPrClick);
    connect(ui_->buttonAPr, &QPushButton::clicked, this, &DevicesPage::buttonAPrClick);
    connect(ui_->buttonAFPr, &QPushButton::clicked, this, &DevicesPage::buttonAFPrClick);
    connect(ui_->buttonInit, &QPushButton::clicked, this, &DevicesPage::buttonInitClick);
    connect(ui_->buttonClose, &QPushButton::clicked, this, &DevicesPage::buttonCloseClick);
    connect(ui_->BtRefresh, &QPushButton::clicked, this, &DevicesPage::BtRefreshClick);
    connect(ui_->BtSaveConfig, &QPushButton::clicked, this, &DevicesPage::BtSaveConfigClick);
    // Set from the program or clicked, a box drives the preview alike.
    connect(ui_->checkBoxVideo, &QCheckBox::toggled, this, &DevicesPage::checkBoxVideoClick);
    connect(ui_->checkBoxAudio, &QCheckBox::toggled, this, &DevicesPage::checkBoxAudioClick);
    shell::applyAccessibleNames(this);

    // The order matters. comboBoxVideoChange selects the shown video device on the live source and
    // fills its lines, its formats and the audio list, and only then does comboBoxAudioChange
    // select the shown audio device. Both run without any pick, so a refusal shows a warning while
    // the page is being built.
    FillVideoDeviceList();
    comboBoxVideoChange();
    FillAudioDeviceList();
    comboBoxAudioChange();
    FillVideoFormatsOUT();
    FillAudioFormatsOUT();
}

DevicesPage::~DevicesPage() = default;

QComboBox* DevicesPage::comboBoxVideo() const { return ui_->comboBoxVideo; }
QComboBox* DevicesPage::comboBoxVL() const { return ui_->comboBoxVL; }
QComboBox* DevicesPage::comboBoxVF() const { return ui_->comboBoxVF; }
QComboBox* DevicesPage::comboBoxAudio() const { return ui_->comboBoxAudio; }
QComboBox* DevicesPage::comboBoxAL() const { return ui_->comboBoxAL; }
QComboBox* DevicesPage::comboBoxAF() const { return ui_->comboBoxAF; }
QComboBox* DevicesPage::comboBoxVFOUT() const { return ui_->comboBoxVFOUT; }
QComboBox* DevicesPage::comboBoxAFOUT() const { return ui_->comboBoxAFOUT; }
QPushButton* DevicesPage::buttonVPr() const { return ui_->buttonVPr; }
QPushButton* DevicesPage::buttonVFPr() const { return ui_->buttonVFPr; }
QPushButton* DevicesPage::buttonAPr() const { return ui_->buttonAPr; }
QPushButton* DevicesPage::buttonAFPr() const { return ui_->buttonAFPr; }
QPushButton* DevicesPage::BtRefresh() const { return ui_->BtRefresh; }
QPushButton* DevicesPage::buttonInit() const { return ui_->buttonInit; }
QPushButton* DevicesPage::buttonClose() const { return ui_->buttonClose; }
QPushButton* DevicesPage::BtSaveConfig() const { return ui_->BtSaveConfig; }
QCheckBox* DevicesPage::checkBoxVideo() const { return ui_->checkBoxVideo; }
QCheckBox* DevicesPage::checkBoxAudio() const { return ui_->checkBoxAudio; }

// Every showing restores the stored positions.
void DevicesPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    TbDevicesShow();
}

void DevicesPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    TbDevicesHide();
}

// --- Fill routines -------------------------------------------------------------------------------

void DevicesPage::fillDeviceList(QComboBox* list, const char* type, bool skipWebRtc, bool lineRule) {
    // Device lists and line lists share this body; lineRule keeps an empty line list going, and
    // skipWebRtc hides one video device by name.
    engine::LiveSource* ingest = engine_.ingest;
    if (ingest == nullptr) return;
    list->clear();
    const QString kind = latin1(type);
    const int count = ingest->deviceCount(kind);
    // A device list without entries stops here; a line list goes on and stays empty.
    if (count == 0 && !lineRule) {
        list->setEnabled(false);
        return;
    }
    list->setEnabled(count > 0);
    for (int i = 0; i < count; ++i) {
        const engine::DeviceEntry entry = ingest->deviceAt(kind, i);
        // The hidden device is dropped only from the list; the source still counts it, so list
        // positions after it no longer match the source's own indexes.
        if (skipWebRtc && entry.name == latin1(kHiddenVideoDevice)) continue;
        list->addItem(entry.name);
    }
    // The first entry is chosen before the source is asked. A current device not in the list, or a
    // throw, still leaves an entry chosen.
    chooseFirst(list);
    try {
        chooseByName(list, ingest->currentDevice(kind).name);
    } catch (const std::exception&) {
        chooseFirst(list);
    }
}

void DevicesPage::FillVideoDeviceList() { fillDeviceList(ui_->comboBoxVideo, engine::kDeviceVideo, true, false); }
void DevicesPage::FillAudioDeviceList() { fillDeviceList(ui_->comboBoxAudio, engine::kDeviceAudio, false, false); }
void DevicesPage::FillVideoInputLines() { fillDeviceList(ui_->comboBoxVL, engine::kDeviceVideoLine, false, true); }
void DevicesPage::FillAudioInputLines() { fillDeviceList(ui_->comboBoxAL, engine::kDeviceAudioLine, false, true); }

// Format must have a name member. count, at and current are callables, so the video and audio
// fills share one body.
template <class Format, class Count, class At, class Current>
void DevicesPage::fillInputFormats(QComboBox* list, Count count, At at, Current current) {
    if (engine_.ingest == nullptr) return;
    list->clear();
    const int n = count();
    if (n == 0) {
        list->setEnabled(false);
        return;
    }
    list->setEnabled(true);
    for (int i = 0; i < n; ++i) {
        const Format format = at(i);
        // Every format is added in the source's order. comboBoxVFChange and comboBoxAFChange rely
        // on this when they turn a list position back into a format.
        list->addItem(format.name);
    }
    chooseFirst(list);
    try {
        int index = -1;
        // current also reports the format's position through index, but only the returned name is
        // used to choose.
        const Format chosen = current(&index);
        chooseByName(list, chosen.name);
    } catch (const std::exception&) {
        chooseFirst(list);
    }
}

void DevicesPage::FillVideoFormats() {
    engine::LiveSource* ingest = engine_.ingest;
    // The lambdas capture ingest by reference and run only inside fillInputFormats, after its null
    // check.
    fillInputFormats<engine::VideoFormat>(
        ui_->comboBoxVF, [&] { return ingest->videoFormatCount(engine::kSideInput); },
        [&](int i) { return ingest->videoFormatAt(engine::kSideInput, i); },
        [&](int* index) { return ingest->currentVideoFormat(engine::kSideInput, index); });
}

void DevicesPage::FillAudioFormats() {
    engine::LiveSource* ingest = engine_.ingest;
    fillInputFormats<engine::AudioFormat>(
        ui_->comboBoxAF, [&] { return ingest->audioFormatCount(engine::kSideInput); },
        [&](int i) { return ingest->audioFormatAt(engine::kSideInput, i); },
        [&](int* index) { return ingest->currentAudioFormat(engine::kSideInput, index); });
}

// Unlike the input fills, this list is chosen by format code rather than by the player's current
// format, and each matching entry is also applied to the player.
void DevicesPage::FillVideoFormatsOUT() {
    QComboBox* list = ui_->comboBoxVFOUT;
    list->clear();
    engine::FormatControl* player = engine_.playerFormats;
    const int count = player != nullptr ? player->videoFormatCount(engine::kSideOutput) : 0;
    if (count <= 0) {
        list->setEnabled(false);
        return;
    }
    list->setEnabled(true);
    int chosen = -1;  // a list without such an entry has none chosen
    for (int i = 0; i < count; ++i) {
        const engine::VideoFormat format = player->videoFormatAt(engine::kSideOutput, i);
        list->addItem(format.name);
        // Every 1080i 29.97 entry is set as it is met, so the last one stays.
        if (format.code == kPreferredOutputCode) {
            player->setVideoFormat(engine::kSideOutput, format);
            chosen = i;
        }
    }
    // Example: codes 7, 15, 3, 15 at positions 0 to 3 set the player twice and leave position 3
    // chosen. With no 15, the list shows no choice and the player keeps its format.
    list->setCurrentIndex(chosen);
}

void DevicesPage::FillAudioFormatsOUT() {
    QComboBox* list = ui_->comboBoxAFOUT;
    list->clear();
    engine::FormatControl* player = engine_.playerFormats;
    const int count = player != nullptr ? player->audioFormatCount(engine::kSideOutput) : 0;
    // A null player counts as zero formats, so the list is cleared and disabled.
    if (count < 1) {
        list->setEnabled(false);
        return;
    }
    list->setEnabled(true);
    for (int i = 0; i < count; ++i) list->addItem(player->audioFormatAt(engine::kSideOutput, i).name);
    list->setCurrentIndex(-1);  // chosen only by the current format's name
    try {
        // With no entry of that name the list stays without a choice; only a throw from the player
        // chooses the first entry.
        chooseByName(list, player->currentAudioFormat(engine::kSideOutput).name);
    } catch (const std::exception&) {
        chooseFirst(list);
    }
}

// --- Choices ---------------------------------------------------------------------------------------

void DevicesPage::comboBoxVideoChange() {
    engine::LiveSource* ingest = engine_.ingest;
    if (ingest == nullptr) return;
    try {
        // The device is selected by its shown text, so the hidden device is never selected here.
        // If selectDevice refuses, the refills are skipped, and lines, formats and the audio list
        // stay as they were.
        ingest->selectDevice(latin1(engine::kDeviceVideo), ui_->comboBoxVideo->currentText());
        FillVideoInputLines();
        FillVideoFormats();
        // The audio list is refilled, but no audio device is selected here; that happens only on a
        // pick or in the constructor.
        FillAudioDeviceList();
    } catch (const std::exception& error) {
        shell::mostraAviso(this, latin1(kCantSetDevice) + QLatin1Char('\n') + QString::fromUtf8(error.what()));
    }
}

void DevicesPage::comboBoxAudioChange() {
    engine::LiveSource* ingest = engine_.ingest;
    if (ingest == nullptr) return;
    try {
        ingest->selectDevice(latin1(engine::kDeviceAudio), ui_->comboBoxAudio->currentText());
        FillAudioInputLines();
        FillAudioFormats();
    } catch (const std::exception& error) {
        shell::mostraAviso(this, latin1(kCantSetDevice) + QLatin1Char('\n') + QString::fromUtf8(error.what()));
    }
}

void DevicesPage::comboBoxVLChange() {
    engine::LiveSource* ingest = engine_.ingest;
    if (ingest == nullptr) return;
    try {
        ingest->selectDevice(latin1(engine::kDeviceVideoLine), ui_->comboBoxVL->currentText());
    } catch (const std::exception& error) {
        shell::mostraAviso(this, latin1(kCantSetLine) + QLatin1Char('\n') + QString::fromUtf8(error.what()));
    }
}

void DevicesPage::comboBoxALChange() {
    engine::LiveSource* ingest = engine_.ingest;
    if (ingest == nullptr) return;
    try {
        ingest->selectDevice(latin1(engine::kDeviceAudioLine), ui_->comboBoxAL->currentText());
    } catch (const std::exception& error) {
        shell::mostraAviso(this, latin1(kCantSetLine) + QLatin1Char('\n') + QString::fromUtf8(error.what()));
    }
}

void DevicesPage::comboBoxVFChange() {
    engine::LiveSource* ingest = engine_.ingest;
    if (ingest == nullptr) return;
    try {
        const engine::VideoFormat format =
            ingest->videoFormatAt(engine::kSideInput, ui_->comboBoxVF->currentIndex());
        ingest->setVideoFormat(engine::kSideInput, format);
    } catch (const std::exception& error) {
        shell::mostraAviso(this, latin1(kCantSetFormat) + QLatin1Char('\n') + QString::fromUtf8(error.what()));
    }
}

void DevicesPage::comboBoxAFChange() {
    engine::LiveSource* ingest = engine_.ingest;
    if (ingest == nullptr) return;
    try {
        const engine::AudioFormat format =
            ingest->audioFormatAt(engine::kSideInput, ui_->comboBoxAF->currentIndex());
        ingest->setAudioFormat(engine::kSideInput, format);
    } catch (const std::exception& error) {
        shell::mostraAviso(this, latin1(kCantSetFormat) + QLatin1Char('\n') + QString::fromUtf8(error.what()));
    }
}

void DevicesPage::comboBoxVFOUTChange() {
    engine::FormatControl* player = engine_.playerFormats;
    if (player == nullptr) return;
    // Position i of the output list is format i of the player, because both output fills add every
    // format in order.
    player->setVideoFormat(engine::kSideOutput,
                           player->videoFormatAt(engine::kSideOutput, ui_->comboBoxVFOUT->currentIndex()));
}

void DevicesPage::comboBoxAFOUTChange() {
    engine::FormatControl* player = engine_.playerFormats;
    if (player == nullptr) return;
    player->setAudioFormat(engine::kSideOutput,
                           player->audioFormatAt(engine::kSideOutput, ui_->comboBoxAFOUT->currentIndex()));
}

// --- Property pages ----------------------------------------------------------------------------------

void DevicesPage::showPropertyPage(const char* type, const char* page) {
    if (engine_.ingest == nullptr) return;
    try {
        const QString kind = latin1(type);
        TFRmAttributes dialog(this);
        // The caption joins the current device's name and the page name, so device X and page P
        // give "X - P".
        dialog.setWindowTitle(
            latin1(kPageCaption).arg(engine_.ingest->currentDevice(kind).name, latin1(page)));
        // Any throw, whether in naming the device, reading the page or running the editor, ends
        // the whole call without a message.
        dialog.WriterProps = engine_.ingest->propertyPage(kind, latin1(page));
        dialog.UpdateList();
        modalRunner_(&dialog);
    } catch (const std::exception&) {
        // A device without pages, or a page that cannot be read: nothing to show.
    }
}

void DevicesPage::buttonVPrClick() { showPropertyPage(engine::kDeviceVideo, engine::kPageDevice); }
void DevicesPage::buttonVFPrClick() { showPropertyPage(engine::kDeviceVideo, engine::kPageStream); }
void DevicesPage::buttonAPrClick() { showPropertyPage(engine::kDeviceAudio, engine::kPageDevice); }
void DevicesPage::buttonAFPrClick() { showPropertyPage(engine::kDeviceAudio, engine::kPageStream); }

// --- Buttons and switches ------------------------------------------------------------------------------

void DevicesPage::buttonInitClick() {
    engine::LiveSource* ingest = engine_.ingest;
    if (ingest == nullptr) return;
    // Each Init click starts the source and then sets each of the four listed properties to
    // "true".
    ingest->start();
    for (const char* name : {engine::kPropVancCapture, engine::kPropVancCaptureCc, engine::kPropVancCaptureAnc,
                             engine::kPropOutput10Bit})
        ingest->setProperty(latin1(name), QStringLiteral("true"));
}

void DevicesPage::buttonCloseClick() {
    if (engine_.ingest != nullptr) engine_.ingest->close();
}

// Refresh re-runs the video device pick with the shown entry, which refills lines, formats and the
// audio device list. The device lists themselves are not refilled.
void DevicesPage::BtRefreshClick() { comboBoxVideoChange(); }

void DevicesPage::enablePreview() {
    if (engine_.previewRec == nullptr) return;
    // Both boxes are read each time, audio first and then video, so either toggle sends the full
    // state. The first argument goes as an empty text.
    engine_.previewRec->enable(QString(), ui_->checkBoxAudio->isChecked(), ui_->checkBoxVideo->isChecked());
}

void DevicesPage::checkBoxVideoClick() { enablePreview(); }
void DevicesPage::checkBoxAudioClick() { enablePreview(); }

void DevicesPage::TbDevicesShow() {
    tag_ = 1;
    using namespace shell::settings;
    const std::pair<const char*, QComboBox*> positions[] = {
        {kVideoDevice, ui_->comboBoxVideo}, {kVideoLine, ui_->comboBoxVL},
        {kVideoFormat, ui_->comboBoxVF},    {kAudioDevice, ui_->comboBoxAudio},
        {kAudioLine, ui_->comboBoxAL},      {kAudioFormat, ui_->comboBoxAF},
        {kVideoFormatOut, ui_->comboBoxVFOUT}, {kAudioFormatOut, ui_->comboBoxAFOUT}};
    for (const auto& [name, list] : positions) {
        // Positions come from the store as text. Applying them reaches no engine object, because
        // setCurrentIndex does not emit activated.
        const int position = shell::settingIndex(shell::acessaRegistro(latin1(kRead), latin1(name), QString()));
        // A position the list does not have leaves it without a chosen entry.
        list->setCurrentIndex(position >= 0 && position < list->count() ? position : -1);
    }
}

void DevicesPage::TbDevicesHide() { tag_ = 0; }

// Positions are stored only while the tab shows, but the live source writes its configuration on
// every click.
void DevicesPage::BtSaveConfigClick() {
    using namespace shell::settings;
    if (tag_ == 1) {
        const auto store = [](const char* name, const QString& value) {
            shell::acessaRegistro(latin1(kWrite), latin1(name), value);
        };
        const auto position = [](const QComboBox* list) { return QString::number(list->currentIndex()); };
        store(kVideoDevice, position(ui_->comboBoxVideo));
        // The video device's name is stored besides its position, and is empty when the list has
        // no choice.
        store(kDispositivo, ui_->comboBoxVideo->currentIndex() >= 0 ? ui_->comboBoxVideo->currentText() : QString());
        store(kVideoLine, position(ui_->comboBoxVL));
        store(kVideoFormat, position(ui_->comboBoxVF));
        store(kAudioDevice, position(ui_->comboBoxAudio));
        store(kAudioLine, position(ui_->comboBoxAL));
        store(kAudioFormat, position(ui_->comboBoxAF));
        store(kVideoFormatOut, position(ui_->comboBoxVFOUT));
        store(kAudioFormatOut, position(ui_->comboBoxAFOUT));
    }
    if (engine_.ingest != nullptr)
        engine_.ingest->save(engine_.configPath, latin1(engine::kConfigSeparateFiles));
}

}  // namespace setup
