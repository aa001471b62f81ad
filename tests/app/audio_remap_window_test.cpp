// "Audio Remap" in the main window: the stored mode sets the box when the settings load (at the first
// show and after the setup dialog closes), and the box puts the stored map on the live source or takes
// it off; the setup dialog's audio tab is driven as the operator would.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <functional>

#include "app/main_window.h"
#include "capture/recording_panel.h"
#include "engine/sources/live_source.h"
#include "setup/audio_remap_page.h"
#include "setup/setup_dialog.h"
#include "shell/radio_group.h"
#include "shell/settings_store.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using shell::acessaRegistro;
using testing_support::waitUntil;

[[maybe_unused]] static void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr char kIdentity[] = "0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
constexpr char kExchanged[] = "1,0,2,3,4,5,6,7,8,9,10,11,12,13,14,15";
constexpr char kThirdFromFifth[] = "0,1,4,3,4,5,6,7,8,9,10,11,12,13,14,15";

void forgetRemapSettings() {
    QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Pelmora", "Varnel-2019");
    for (int k = 1; k <= 16; ++k) store.remove(QStringLiteral("AudioMap%1").arg(k));
    store.remove("AudioMap");
    store.remove("AudioRemapMode");
    store.sync();
}

class AudioRemapWindow : public ::testing::Test {
protected:
    void SetUp() override { forgetRemapSettings(); }
    void TearDown() override { forgetRemapSettings(); }

    void createAndShow() {
        window = std::make_unique<app::TFrmPrincipal>();
        window->setModalRunner([this](QDialog* dialog) {
            if (auto* setup = qobject_cast<setup::TFrmSetup*>(dialog)) {
                setup->FormShow();
                if (operatorActs) operatorActs(*setup->audioRemapPage());
            }
        });
        ASSERT_TRUE(window->FormCreate());
        window->show();
        ASSERT_TRUE(waitUntil([&] { return window->isMainMenuAttached() || !dialogs.messages().isEmpty(); }));
        QCoreApplication::processEvents();
    }

    // The setup dialog opened from the menu, the operator doing `acts` on its audio tab, then closed.
    void setupDialog(std::function<void(setup::AudioRemapPage&)> acts) {
        operatorActs = std::move(acts);
        window->Setup1Click();
        operatorActs = nullptr;
    }

    QCheckBox* box() { return window->recordingPanel()->CHKAudioRemap(); }
    QString engineMap() { return window->desk().liveSource().property(engine::kPropAudioChannels); }

    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<app::TFrmPrincipal> window;
    std::function<void(setup::AudioRemapPage&)> operatorActs;
};

}  // namespace

TEST_F(AudioRemapWindow, NeverSavedLeavesTheSoundUnmapped) {
    createAndShow();
    EXPECT_FALSE(box()->isChecked());
    EXPECT_EQ(window->desk().mapaAudio(), "");
    box()->click();  // ticking sends the empty map: no remapping
    EXPECT_EQ(engineMap(), "");
    EXPECT_TRUE(window->desk().liveSource().property(engine::kPropAudioChannels).isEmpty());
}

TEST_F(AudioRemapWindow, StoredEnabledModeAppliesTheMapAtStart) {
    acessaRegistro("escrever", "AudioMap", kExchanged);
    acessaRegistro("escrever", "AudioRemapMode", "1");
    createAndShow();
    EXPECT_TRUE(box()->isChecked());
    EXPECT_EQ(engineMap(), kExchanged);
    box()->click();
    EXPECT_EQ(engineMap(), "");  // unticked: the map is taken off
    box()->click();
    EXPECT_EQ(engineMap(), kExchanged);
}

TEST_F(AudioRemapWindow, ModeRulesAfterTheSetupDialogCloses) {
    createAndShow();
    // Saved enabled: the new map goes on when the dialog closes.
    setupDialog([](setup::AudioRemapPage& page) {
        page.EdCH(1)->setText("2");
        page.EdCH(2)->setText("1");
        page.RGAudioRemap()->setItemIndex(1);
        page.BtSalvarAudioMap()->click();
    });
    EXPECT_TRUE(box()->isChecked());
    EXPECT_EQ(engineMap(), kExchanged);

    // Enabled kept while the box is ticked: the engine keeps the map it had.
    setupDialog([](setup::AudioRemapPage& page) {
        EXPECT_EQ(page.EdCH(1)->text(), "2");  // the dialog shows what was saved
        page.EdCH(1)->setText("1");
        page.EdCH(2)->setText("2");
        page.EdCH(3)->setText("5");
        page.BtSalvarAudioMap()->click();
    });
    EXPECT_EQ(acessaRegistro("ler", "AudioMap", ""), kThirdFromFifth);
    EXPECT_EQ(window->desk().mapaAudio(), kThirdFromFifth);
    EXPECT_TRUE(box()->isChecked());
    EXPECT_EQ(engineMap(), kExchanged);
    box()->click();
    box()->click();  // untick and tick: now it takes the saved one
    EXPECT_EQ(engineMap(), kThirdFromFifth);

    // Reset: mode "0", the box is unticked and the map is taken off.
    setupDialog([](setup::AudioRemapPage& page) { page.BtAudioReset()->click(); });
    EXPECT_EQ(acessaRegistro("ler", "AudioMap", ""), kIdentity);
    EXPECT_FALSE(box()->isChecked());
    EXPECT_EQ(engineMap(), "");

    // A stored mode other than "1" leaves the box unticked.
    acessaRegistro("escrever", "AudioRemapMode", "2");
    setupDialog(nullptr);
    EXPECT_FALSE(box()->isChecked());
}
