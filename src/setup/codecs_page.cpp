/*
 * Binds the three lists to the writer configuration. An operator's pick selects that option on the
 * writer at once, refills the lists that depend on it and refreshes the parameter text shown. A
 * showing of the tab only restores stored positions, the extension, the split box and the
 * parameter text; it reaches the writer only when the split box changes and so runs formatsChange.
 * tag_ records whether the tab shows, and "Salvar" writes only while it does. The attribute editor
 * for the selected option runs through modalRunner_, and the parameter text is read again
 * afterwards.
 */
#include "setup/codecs_page.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>

#include "engine/consumers/writer_attributes.h"
#include "engine/consumers/writer_config.h"
#include "setup/attribute_editor.h"
#include "shell/accessibility.h"
#include "shell/settings_store.h"
#include "ui_codecs_page.h"

namespace setup {

namespace {

constexpr int kDropDownWidth = 200;
constexpr char kDefaultExtension[] = "avi";
constexpr char kDefaultSplitChannels[] = "true";
// The split choice is stored as "-1" or "0", while formatsChange gives the writer "1" or "0".
constexpr char kSplitTicked[] = "-1";
constexpr char kSplitUnticked[] = "0";

QString latin1(const char* text) { return QString::fromLatin1(text); }

QString readSetting(const char* name, const QString& fallback) {
    return shell::acessaRegistro(latin1(shell::settings::kRead), latin1(name), fallback);
}

void writeSetting(const char* name, const QString& value) {
    shell::acessaRegistro(latin1(shell::settings::kWrite), latin1(name), value);
}

// Fills a list from the options of a writer item without choosing, and so without applying, any.
void fillFromItem(QComboBox* list, const engine::WriterConfig& config, const char* item) {
    // Signals of the list stay blocked until the function returns. The first entry is shown, or
    // none when the item has no options.
    const QSignalBlocker quiet(list);
    list->clear();
    const int count = config.optionCount(latin1(item));
    for (int i = 0; i < count; ++i) list->addItem(config.optionName(latin1(item), i));
    list->setCurrentIndex(list->count() > 0 ? 0 : -1);
}

}  // namespace

CodecsPage::CodecsPage(engine::WriterConfig& config, QWidget* parent)
    : QWidget(parent), config_(config), ui_(std::make_unique<Ui::CodecsPage>()) {
    ui_->setupUi(this);
    modalRunner_ = [](QDialog* dialog) { dialog->exec(); };

    // Formats offered: every format of the writer that is not a network stream. Asking an option's
    // attributes means selecting it, so the writer passes through each format in turn.
    ui_->formats->clear();
    const QString formatItem = latin1(engine::kWriterItemFormat);
    for (int i = 0; i < config_.optionCount(formatItem); ++i) {
        const QString name = config_.optionName(formatItem, i);
        // Each select changes the writer's chosen format, so after this loop the last format
        // listed stays selected until the stored one is chosen below.
        const auto attributes = config_.select(formatItem, name);
        bool isNumber = false;
        int network = attributes->value(latin1(engine::kAttributeNetwork)).toInt(&isNumber);
        // A missing or non-numeric network attribute counts as 1, so that format is left out; only
        // an explicit 0 lists it.
        if (!isNumber) network = 1;
        if (network == 0) ui_->formats->addItem(name);
    }
    // The stored position counts among the formats shown, as the tab and "Salvar" count it, so the
    // writer and the list agree even when network formats are left out.
    const int stored = shell::settingIndex(readSetting(shell::settings::kFormato, QStringLiteral("0")));
    // Example: with formats A, B, C shown, a stored 2 selects C on the writer, a stored 5 or -1
    // falls back to A, and with no formats shown nothing is selected.
    if (stored >= 0 && stored < ui_->formats->count())
        config_.select(formatItem, ui_->formats->itemText(stored));
    else if (ui_->formats->count() > 0)
        config_.select(formatItem, ui_->formats->itemText(0));
    // The codec lists are filled from the writer's state after the format selection above.
    fillCodecLists();
    for (QComboBox* list : {ui_->formats, ui_->videocodec, ui_->audiocodec})
        list->view()->setMinimumWidth(kDropDownWidth);
    {
        const QSignalBlocker quiet(ui_->formats);
        // With no choice, currentText is empty, so formatsChange returns early until the tab
        // restores a position.
        ui_->formats->setCurrentIndex(-1);
    }

    // activated fires only on the operator's pick, so the setCurrentIndex calls in this page never
    // reach the writer.
    connect(ui_->formats, &QComboBox::activated, this, [this] { formatsChange(); });
    connect(ui_->videocodec, &QComboBox::activated, this, [this] { videocodecChange(); });
    connect(ui_->audiocodec, &QComboBox::activated, this, [this] { audiocodecChange(); });
    // Set from the settings when the tab shows, the box runs the format change as a click does.
    connect(ui_->ChkSplitAudio, &QCheckBox::toggled, this, [this] { formatsChange(); });
    connect(ui_->BTFormatProps, &QPushButton::clicked, this, &CodecsPage::BTFormatPropsClick);
    connect(ui_->BTVideoCodecProps, &QPushButton::clicked, this, &CodecsPage::BTVideoCodecPropsClick);
    connect(ui_->BtAudioCodecProps, &QPushButton::clicked, this, &CodecsPage::BtAudioCodecPropsClick);
    connect(ui_->BtSaveCodec, &QPushButton::clicked, this, &CodecsPage::BtSaveCodecClick);
    shell::applyAccessibleNames(this);
}

CodecsPage::~CodecsPage() = default;

QComboBox* CodecsPage::formats() const { return ui_->formats; }
QComboBox* CodecsPage::videocodec() const { return ui_->videocodec; }
QComboBox* CodecsPage::audiocodec() const { return ui_->audiocodec; }
QPushButton* CodecsPage::BTFormatProps() const { return ui_->BTFormatProps; }
QPushButton* CodecsPage::BTVideoCodecProps() const { return ui_->BTVideoCodecProps; }
QPushButton* CodecsPage::BtAudioCodecProps() const { return ui_->BtAudioCodecProps; }
QPlainTextEdit* CodecsPage::EdParCodec() const { return ui_->EdParCodec; }
QCheckBox* CodecsPage::ChkSplitAudio() const { return ui_->ChkSplitAudio; }
QComboBox* CodecsPage::ComboExt() const { return ui_->ComboExt; }
QPushButton* CodecsPage::BtSaveCodec() const { return ui_->BtSaveCodec; }

QStringList CodecsPage::splitWords(const QString& text) {
    QStringList words;
    QString word;
    bool quoted = false;
    bool pending = false;  // a word has begun (a quoted empty word counts)
    const auto finish = [&] {
        if (pending) words << word;
        word.clear();
        pending = false;
    };
    for (const QChar c : text) {
        // A quote toggles grouping and is dropped, but it marks a word as begun, so "" gives an
        // empty word. Example: a,"b c" d gives a, b c and d; a,,b gives a and b, because a second
        // separator has nothing to finish.
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            pending = true;
        } else if (!quoted && (c == QLatin1Char(',') || c.isSpace())) {
            finish();
        } else {
            word += c;
            pending = true;
        }
    }
    // The last word has no separator after it. An unterminated quote keeps the rest of the text in
    // that word.
    finish();
    return words;
}

void CodecsPage::fillCodecLists() {
    fillFromItem(ui_->videocodec, config_, engine::kWriterItemVideo);
    fillFromItem(ui_->audiocodec, config_, engine::kWriterItemAudio);
}

void CodecsPage::formatsChange() {
    const QString format = ui_->formats->currentText();
    // Before the tab has chosen a format (the split box set on the first showing) there is nothing to
    // change, and the writer has no format without a name.
    if (format.isEmpty()) return;
    // Selecting the format again by its text gives its attributes. The split value is set on them
    // before the codec lists are refilled.
    const auto attributes = config_.select(latin1(engine::kWriterItemFormat), format);
    attributes->setValue(latin1(engine::kAttributeSplitChannels),
                         ui_->ChkSplitAudio->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    fillCodecLists();
    // The parameter text reflects the format and split value just set, and it replaces whatever
    // was typed in the box.
    const QString text = config_.configText(engine::kWriterConfigParameters);
    const QStringList extensions = splitWords(attributes->value(latin1(engine::kAttributeExtensions)));
    ui_->ComboExt->clear();
    ui_->ComboExt->addItems(extensions);
    // With no extensions the list stays empty after the clear above.
    if (!extensions.isEmpty()) ui_->ComboExt->setCurrentIndex(0);
    ui_->EdParCodec->setPlainText(text);
}

void CodecsPage::videocodecChange() {
    const QString codec = ui_->videocodec->currentText();
    // The text is empty when the list has no choice, for instance after the tab restored a
    // position beyond its count; nothing is selected on the writer then.
    if (codec.isEmpty()) return;
    config_.select(latin1(engine::kWriterItemVideo), codec);
    ui_->EdParCodec->setPlainText(config_.configText(engine::kWriterConfigParameters));
}

void CodecsPage::audiocodecChange() {
    const QString codec = ui_->audiocodec->currentText();
    if (codec.isEmpty()) return;
    config_.select(latin1(engine::kWriterItemAudio), codec);
    ui_->EdParCodec->setPlainText(config_.configText(engine::kWriterConfigParameters));
}

void CodecsPage::showProps(const char* item) {
    const QString name = config_.selectedName(latin1(item));
    const auto attributes = config_.selectedAttributes(latin1(item));
    {
        // The editor lives only in this block. Once modalRunner_ returns, the parameter text is
        // refreshed from the writer.
        TFRmAttributes editor(this);
        editor.setWindowTitle(name);
        editor.WriterProps = attributes;
        editor.UpdateList();
        modalRunner_(&editor);
    }
    ui_->EdParCodec->setPlainText(config_.configText(engine::kWriterConfigParameters));
}

void CodecsPage::BTFormatPropsClick() { showProps(engine::kWriterItemFormat); }
void CodecsPage::BTVideoCodecPropsClick() { showProps(engine::kWriterItemVideo); }
void CodecsPage::BtAudioCodecPropsClick() { showProps(engine::kWriterItemAudio); }

void CodecsPage::BtSaveCodecClick() {
    if (tag_ != 1) return;
    // Positions are stored as indexes into the lists as shown, -1 for a list with no choice. The
    // constructor and TsCodecsShow read them back against those same lists.
    writeSetting(shell::settings::kFormato, QString::number(ui_->formats->currentIndex()));
    writeSetting(shell::settings::kVideoCodec, QString::number(ui_->videocodec->currentIndex()));
    writeSetting(shell::settings::kAudioCodec, QString::number(ui_->audiocodec->currentIndex()));
    const QString text = ui_->EdParCodec->toPlainText();
    writeSetting(shell::settings::kParametrosCodec, text);
    writeSetting(shell::settings::kExtensao, ui_->ComboExt->currentText());
    writeSetting(shell::settings::kSplitChannels,
                 latin1(ui_->ChkSplitAudio->isChecked() ? kSplitTicked : kSplitUnticked));
    emit parametrosCodecChanged(text);
}

void CodecsPage::TsCodecsShow() {
    tag_ = 1;
    // The stored extension is set as the list's edit text, with "avi" when none is stored.
    ui_->ComboExt->setEditText(readSetting(shell::settings::kExtensao, latin1(kDefaultExtension)));
    // Runs the format change when this changes the box.
    ui_->ChkSplitAudio->setChecked(shell::settingSplitChannels(
        readSetting(shell::settings::kSplitChannels, latin1(kDefaultSplitChannels))));
    const auto position = [](const char* name) {
        return shell::settingIndex(readSetting(name, QStringLiteral("0")));
    };
    // Positions only: nothing reaches the writer. One beyond its list leaves the list without a choice.
    const auto choose = [](QComboBox* list, int index) {
        const QSignalBlocker quiet(list);
        // Example: a stored 3 in a list of three entries gives -1.
        list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
    };
    choose(ui_->formats, position(shell::settings::kFormato));
    choose(ui_->videocodec, position(shell::settings::kVideoCodec));
    choose(ui_->audiocodec, position(shell::settings::kAudioCodec));
    const QString parameters = readSetting(shell::settings::kParametrosCodec, QString());
    ui_->EdParCodec->setPlainText(parameters);
    // The stored text is shown and passed on to the main window without being given to the writer.
    emit parametrosCodecChanged(parameters);
}

void CodecsPage::TsCodecsHide() { tag_ = 0; }

void CodecsPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    TsCodecsShow();
}

void CodecsPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Hiding clears tag_, so a "Salvar" reached while hidden stores nothing.
    TsCodecsHide();
}

}  // namespace setup
