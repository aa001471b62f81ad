// The network outputs' parameters on a real desk: typed in the dialog beside the output device list,
// refused with their message when the output cannot take them, stored (the passphrase only in its
// own file, mode 0600), carried to the SRT output when it starts and at once when it runs, where only a
// receiver with the passphrase gets pictures; damaged stored values are reported at the start; a
// listener open to the network without a passphrase is asked about first. The passphrase shows in no
// message, no parameter text, no settings file and nothing written to the terminal.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <memory>

#include "app/desk.h"
#include "engine/consumers/renderer.h"
#include "engine/core/device_control.h"
#include "engine/sources/live_source.h"
#include "playback/network_output_dialog.h"
#include "playback/network_output_settings.h"
#include "playback/player_output_controller.h"
#include "playback/player_panel.h"
#include "playback/player_settings_group.h"
#include "shell/secret_file.h"
#include "shell/settings_store.h"
#include "support/scripted_dialogs.h"
#include "support/stderr_capture.h"
#include "support/stream_receiver.h"
#include "support/temp_env.h"
#include "support/test_desk.h"
#include "support/wait.h"

using playback::NetworkOutputDialog;
using testing_support::StreamReceiver;
using testing_support::waitUntil;

namespace {

// The passphrase is 17 plain ASCII characters, inside the 10 to 79 range the length message is
// given below, so the dialog accepts it. The tests search for this exact text in messages, the
// settings file and standard error to show it never leaks.
constexpr char kPassphrase[] = "Estudio-7-segredo";

// SetUp and TearDown delete this file, the tests check its permission bits, and one step puts a
// folder in its place to make writing fail.
QString passphrasePath() { return shell::secretFilePath(QString::fromLatin1(playback::kSrtPassphraseFile)); }

// Reads the whole settings file as raw bytes so tests can search it for keys and for the
// passphrase. A missing or unreadable file gives an empty array, which contains nothing, so the
// "nothing stored" checks hold before the first write.
QByteArray settingsText() {
    QFile file(testing_support::settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Samples the received picture at one fourteenth of its width and three tenths of its height. The
// colour must be valid and above 140 of 255 in each channel, which a black or absent picture
// fails.
bool showsBars(const StreamReceiver& receiver) {
    const QColor bar = receiver.colourAt(1.0 / 14, 0.3);
    return bar.isValid() && bar.red() > 140 && bar.green() > 140 && bar.blue() > 140;
}

// Each test gets a fresh desk, player panel, settings group and output controller. Every output
// setting and the passphrase file are checked absent at the start and removed at the end, so no
// row or test sees another's stored values.
class NetworkOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A key left over from an earlier run would make every later "nothing stored" check
        // meaningless, so the test stops here.
        for (const char* name :
             {"output_udp_address", "output_udp_port", "output_srt_mode", "output_srt_address",
              "output_srt_port", "output_srt_latency", "output_srt_keylength"})
            ASSERT_FALSE(settingsText().contains(name)) << "a test starts with nothing stored";
        // A stale passphrase file would make the dialog open with a passphrase filled in, changing
        // the defaults the second test checks.
        QFile::remove(passphrasePath());
        // The combo gets the renderer's own device names, so chooseDevice's findText lookups match
        // them.
        for (int i = 0; i < desk.renderer().deviceCount(engine::kDeviceRenderer); ++i)
            settings.ComboBoxRenderer()->addItem(desk.renderer().deviceAt(engine::kDeviceRenderer, i).name);
        controller = std::make_unique<playback::PlayerOutputController>(desk, &panel, &settings,
                                                                        &testDesk.playerPicture);
    }
    void TearDown() override {
        // Any open dialog is rejected while the controller that reports it still exists. Then the
        // controller goes, and the renderer is closed so no output keeps sending into the next
        // test.
        if (NetworkOutputDialog* dialog = controller->networkOutputDialog()) dialog->reject();
        controller.reset();
        desk.renderer().close();
        for (const char* name :
             {"output_udp_address", "output_udp_port", "output_srt_mode", "output_srt_address",
              "output_srt_port", "output_srt_latency", "output_srt_keylength"}) {
            // Each key is removed through its own QSettings on the settings file in INI format.
            // The removal is written back when the object goes out of scope.
            QSettings store(testing_support::settingsFilePath(), QSettings::IniFormat);
            store.remove(QString::fromLatin1(name));
        }
        QFile::remove(passphrasePath());
    }

    // findText gives -1 for a name not in the list, which clears the selection instead of failing.
    void chooseDevice(const char* name) {
        settings.ComboBoxRenderer()->setCurrentIndex(settings.ComboBoxRenderer()->findText(name));
    }
    // Opens the dialog of the chosen device as the operator does, with the button.
    NetworkOutputDialog* openDialog(const char* device) {
        // The button click is the operator's path, so the controller builds and shows the dialog
        // itself.
        chooseDevice(device);
        settings.BtOutputNetwork()->click();
        NetworkOutputDialog* dialog = controller->networkOutputDialog();
        // Showing may not be immediate, so this waits up to 2 s. Without a dialog, nullptr is
        // returned and the callers assert on it.
        if (dialog != nullptr) waitUntil([&] { return dialog->isVisible(); }, 2000);
        return dialog;
    }
    // Clicking OK runs the dialog's own checks, messages and storing, exactly as a user's click
    // does.
    static void pressOk(NetworkOutputDialog* dialog) {
        dialog->buttonBox()->button(QDialogButtonBox::Ok)->click();
    }
    // Both fields get the same text so the confirmation check passes. An empty string clears both,
    // which the dialog treats as no passphrase.
    static void setPassphrase(NetworkOutputDialog* dialog, const QString& passphrase) {
        dialog->passphraseEdit()->setText(passphrase);
        dialog->confirmationEdit()->setText(passphrase);
    }
    // Unchecking, enabling and then checking makes the box change state even when it was already
    // checked, or disabled by a failed start in the third test's previous row.
    void startOutput() {
        settings.checkBoxOutput()->setChecked(false);
        settings.checkBoxOutput()->setEnabled(true);
        settings.checkBoxOutput()->setChecked(true);
    }
    // No message, warning or question the program showed holds the passphrase.
    void expectNoPassphraseShown(const QString& passphrase = QString::fromLatin1(kPassphrase)) {
        // By default this looks for the good passphrase only, not for the accented variant used in
        // one refused row.
        for (const auto& asked : dialogs.asked())
            EXPECT_FALSE(asked.text.contains(passphrase)) << asked.text.toStdString();
    }

    testing_support::ScriptedDialogs dialogs;
    testing_support::TestDesk testDesk;
    app::Desk& desk = testDesk.desk;
    playback::PlayerPanel panel;
    playback::PlayerSettingsGroup settings;
    std::unique_ptr<playback::PlayerOutputController> controller;
};

// Each row opens the dialog, spoils one field and presses OK. Exactly one message with the
// expected text must appear, the dialog must stay open, and neither settings nor passphrase file
// may be written.
TEST_F(NetworkOutputTest, BadValuesAreRefusedWithTheirMessageAndNothingIsStored) {
    // The button opens parameters of network outputs only.
    for (const char* device : {engine::kRendererNull, engine::kRendererScreen}) {
        chooseDevice(device);
        EXPECT_FALSE(settings.BtOutputNetwork()->isEnabled()) << device;
    }
    for (const char* device : {engine::kRendererUdp, engine::kRendererSrt}) {
        chooseDevice(device);
        EXPECT_TRUE(settings.BtOutputNetwork()->isEnabled()) << device;
    }

    using Field = QLineEdit* (NetworkOutputDialog::*)() const;
    struct Row {
        const char* name;
        const char* device;
        Field field;  // the one typed into; nullptr: the mode list set to "caller" and the address emptied
        QString typed;
        QString message;
    };
    // The expected texts come from the program's own message constants with the limits filled in:
    // latency 20 to 8000 ms, passphrase 10 to 79 characters. The address message repeats what was
    // typed.
    const QString port = QString::fromUtf8(playback::kMsgPortBad);
    const QString latency = QString::fromUtf8(playback::kMsgLatencyBad).arg(20).arg(8000);
    const QString length = QString::fromUtf8(playback::kMsgPassphraseLength).arg(10).arg(79);
    const auto address = [](const QString& typed) {
        return QString::fromUtf8(playback::kMsgAddressBad).arg(typed);
    };
    const Row rows[] = {
        {"port empty", engine::kRendererSrt, &NetworkOutputDialog::portEdit, "", port},
        {"port zero", engine::kRendererSrt, &NetworkOutputDialog::portEdit, "0", port},
        {"port beyond 65535", engine::kRendererUdp, &NetworkOutputDialog::portEdit, "65536", port},
        {"port with a letter", engine::kRendererSrt, &NetworkOutputDialog::portEdit, "80a", port},
        {"port with a sign", engine::kRendererSrt, &NetworkOutputDialog::portEdit, "-1", port},
        {"address with a blank", engine::kRendererSrt, &NetworkOutputDialog::addressEdit, "a b",
         address("a b")},
        {"address with SRT options", engine::kRendererSrt, &NetworkOutputDialog::addressEdit,
         "1.2.3.4?passphrase=x", address("1.2.3.4?passphrase=x")},
        {"dotted numbers that are no address", engine::kRendererUdp, &NetworkOutputDialog::addressEdit,
         "256.0.0.1", address("256.0.0.1")},
        {"UDP with no address", engine::kRendererUdp, &NetworkOutputDialog::addressEdit, "",
         QString::fromUtf8(playback::kMsgAddressMissing)},
        {"SRT caller with no address", engine::kRendererSrt, nullptr, "",
         QString::fromUtf8(playback::kMsgAddressMissing)},
        {"latency below 20 ms", engine::kRendererSrt, &NetworkOutputDialog::latencyEdit, "19", latency},
        {"latency above 8 s", engine::kRendererSrt, &NetworkOutputDialog::latencyEdit, "8001", latency},
        {"latency with a fraction", engine::kRendererSrt, &NetworkOutputDialog::latencyEdit, "1,5", latency},
        {"passphrase of 9 characters", engine::kRendererSrt, &NetworkOutputDialog::passphraseEdit,
         "Estudio-7", length},
        {"passphrase with an accent", engine::kRendererSrt, &NetworkOutputDialog::passphraseEdit,
         QStringLiteral("Estúdio-7-segredo"), QString::fromUtf8(playback::kMsgPassphraseCharacters)},
        {"confirmation that differs", engine::kRendererSrt, &NetworkOutputDialog::confirmationEdit,
         "Estudio-8-segredo", QString::fromUtf8(playback::kMsgConfirmationDiffers)},
    };
    // Each row gets a new dialog, because the previous one was rejected and gone before the loop
    // moved on.
    for (const Row& row : rows) {
        NetworkOutputDialog* dialog = openDialog(row.device);
        ASSERT_NE(dialog, nullptr) << row.name;
        // A good passphrase typed twice, then the row's one change.
        if (QString::fromLatin1(row.device) == engine::kRendererSrt) setPassphrase(dialog, kPassphrase);
        if (row.field == nullptr) {
            // Index 1 is the caller mode. There an empty address must be refused, unlike the
            // listener default at index 0.
            dialog->modeCombo()->setCurrentIndex(1);
            dialog->addressEdit()->clear();
        } else {
            (dialog->*row.field)()->setText(row.typed);
            // When the passphrase itself is at fault, the confirmation gets the same text. That
            // way the length or character message is reported, not the mismatch one.
            if (row.field == &NetworkOutputDialog::passphraseEdit)
                dialog->confirmationEdit()->setText(row.typed);
        }
        // Cleared just before OK, so only what this press shows is counted.
        dialogs.clear();
        pressOk(dialog);
        ASSERT_EQ(dialogs.messages().size(), 1) << row.name;
        EXPECT_EQ(dialogs.messages().first().text, row.message) << row.name;
        EXPECT_EQ(dialogs.messages().first().title, "VARNEL-2020") << row.name;
        EXPECT_TRUE(dialog->isVisible()) << row.name << ": the dialog stays for a correction";
        // Matching "output_" catches any UDP or SRT key, not just the field that was spoiled.
        EXPECT_FALSE(settingsText().contains("output_")) << row.name;
        EXPECT_FALSE(QFile::exists(passphrasePath())) << row.name;
        expectNoPassphraseShown();
        dialog->reject();
        // The next openDialog must find no dialog left, or it could reuse this one.
        ASSERT_TRUE(waitUntil([&] { return controller->networkOutputDialog() == nullptr; })) << row.name;
    }

    // A passphrase file that cannot be written (a folder in its place): said, and nothing stored.
    ASSERT_TRUE(QDir().mkpath(passphrasePath()));
    NetworkOutputDialog* dialog = openDialog(engine::kRendererSrt);
    ASSERT_NE(dialog, nullptr);
    setPassphrase(dialog, kPassphrase);
    dialogs.clear();
    pressOk(dialog);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Only the start, with the path, is compared, so whatever reason follows it may vary.
    EXPECT_TRUE(dialogs.messages().first().text.startsWith(
        QStringLiteral("Não foi possível guardar a senha em %1").arg(passphrasePath())))
        << dialogs.messages().first().text.toStdString();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(settingsText().contains("output_"));
    expectNoPassphraseShown();
    dialog->reject();
    // QFile::remove in TearDown cannot delete a folder, so it is removed here.
    QDir(passphrasePath()).removeRecursively();
}

// The whole path with a real SRT stream: defaults shown, values stored, output started, and two
// local receivers. Only the one with the passphrase may receive pictures. Then a port change is
// applied live and an empty passphrase removes its file.
TEST_F(NetworkOutputTest, StoredParametersReachTheOutputAndOnlyAReceiverWithThePassphraseGetsPictures) {
    // Collects everything written to standard error during the test, searched for the passphrase
    // at the end.
    testing_support::StderrCapture terminal;
    // A port nothing listens on, so the output can bind it as listener.
    const int port = StreamReceiver::freePort();
    NetworkOutputDialog* dialog = openDialog(engine::kRendererSrt);
    ASSERT_NE(dialog, nullptr);
    // Nothing stored yet: SRT's defaults, listening on this machine only, in the clear.
    EXPECT_EQ(dialog->modeCombo()->currentIndex(), 0);
    EXPECT_EQ(dialog->addressEdit()->text(), "127.0.0.1");
    EXPECT_EQ(dialog->portEdit()->text(), "8888");
    EXPECT_EQ(dialog->latencyEdit()->text(), "125");
    EXPECT_TRUE(dialog->passphraseEdit()->text().isEmpty());
    EXPECT_EQ(dialog->passphraseEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->confirmationEdit()->echoMode(), QLineEdit::Password);

    dialog->portEdit()->setText(QString::number(port));
    dialog->latencyEdit()->setText("300");
    // 256 bits is 32 bytes, which is why the stored key length reads 32.
    dialog->keyLengthCombo()->setCurrentIndex(2);  // AES-256
    setPassphrase(dialog, kPassphrase);
    pressOk(dialog);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // OK closes the dialog, which the controller stops reporting once it is gone.
    ASSERT_TRUE(waitUntil([&] { return controller->networkOutputDialog() == nullptr; }));

    // The settings hold all but the passphrase, which has a file of its own for the user alone.
    const QByteArray stored = settingsText();
    EXPECT_TRUE(stored.contains(QStringLiteral("output_srt_port=%1").arg(port).toUtf8()))
        << stored.constData();
    EXPECT_TRUE(stored.contains("output_srt_latency=300"));
    EXPECT_TRUE(stored.contains("output_srt_keylength=32"));
    EXPECT_FALSE(stored.contains(kPassphrase));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(passphrasePath()).constData(), &status), 0);
    // Masking with 0777 keeps the permission bits, and 0600 is read and write for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(shell::readSecret(passphrasePath()), kPassphrase);

    // The output starts with them.
    startOutput();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // The parameter text holds mode, address, port, latency and key length, but never the
    // passphrase.
    EXPECT_EQ(desk.renderer().currentDevice(engine::kDeviceRenderer).parameters,
              QStringLiteral("mode=listener address=127.0.0.1 port=%1 latency=300 keylength=32").arg(port));
    {
        // Both receivers call the output's listener on the same port; only the first gives the
        // passphrase.
        StreamReceiver withKey(QStringLiteral("srtsrc uri=srt://127.0.0.1:%1?mode=caller passphrase=%2")
                                   .arg(port)
                                   .arg(kPassphrase));
        StreamReceiver withoutKey(QStringLiteral("srtsrc uri=srt://127.0.0.1:%1?mode=caller").arg(port));
        // Up to 20 s for ten pictures showing light bars. Then more than 60 further pictures
        // within 15 s show the stream keeps flowing while the keyless receiver still has none.
        ASSERT_TRUE(waitUntil([&] { return withKey.pictures() >= 10 && showsBars(withKey); }, 20000))
            << "pictures " << withKey.pictures();
        const int seen = withKey.pictures();
        ASSERT_TRUE(waitUntil([&] { return withKey.pictures() > seen + 60; }, 15000));
        EXPECT_EQ(withoutKey.pictures(), 0);
    }

    // Opened again, the dialog shows the passphrase as dots; a new port moves the running output at once.
    const int newPort = StreamReceiver::freePort();
    dialog = openDialog(engine::kRendererSrt);
    ASSERT_NE(dialog, nullptr);
    // text() returns the stored passphrase, while displayText() differs because the Password echo
    // mode shows mask characters.
    EXPECT_EQ(dialog->passphraseEdit()->text(), kPassphrase);
    EXPECT_NE(dialog->passphraseEdit()->displayText(), kPassphrase);
    dialog->portEdit()->setText(QString::number(newPort));
    pressOk(dialog);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // The output was not restarted, yet its parameters already carry the new port, and a receiver
    // there gets pictures.
    EXPECT_EQ(
        desk.renderer().currentDevice(engine::kDeviceRenderer).parameters,
        QStringLiteral("mode=listener address=127.0.0.1 port=%1 latency=300 keylength=32").arg(newPort));
    {
        StreamReceiver withKey(QStringLiteral("srtsrc uri=srt://127.0.0.1:%1?mode=caller passphrase=%2")
                                   .arg(newPort)
                                   .arg(kPassphrase));
        EXPECT_TRUE(waitUntil([&] { return withKey.pictures() >= 10 && showsBars(withKey); }, 20000));
    }
    // The output is stopped before the passphrase is cleared.
    settings.checkBoxOutput()->setChecked(false);

    // An empty passphrase removes its file: the output is then in the clear, as the operator chose.
    dialog = openDialog(engine::kRendererSrt);
    ASSERT_NE(dialog, nullptr);
    // Both fields emptied: pressing OK deletes the passphrase file instead of writing an empty
    // one.
    setPassphrase(dialog, QString());
    pressOk(dialog);
    EXPECT_FALSE(QFile::exists(passphrasePath()));
    expectNoPassphraseShown();
    // Checked last, so it covers everything written to standard error in every step above.
    EXPECT_FALSE(terminal.text().contains(kPassphrase));
}

// Bad values are written straight into the settings or the passphrase file, bypassing the dialog.
// Starting the output must then fail with one warning: a common first line and the reason. The
// checkbox is disabled and the renderer stays closed.
TEST_F(NetworkOutputTest, DamagedStoredValuesAreReportedWhenTheOutputStarts) {
    struct Row {
        const char* name;
        const char* device;
        const char* setting;  // nullptr: only the passphrase file is damaged
        const char* value;
        QByteArray passphraseFile;
        mode_t passphraseMode;
        QString message;  // after the warning's first line
    };
    // Each expected warning is this first line followed directly by the row's reason.
    const QString failed = QString::fromUtf8(playback::kOutputFailed);
    const Row rows[] = {
        {"port out of range",
         engine::kRendererSrt,
         "output_srt_port",
         "99999",
         {},
         0,
         QString::fromUtf8(playback::kMsgPortBad)},
        {"unknown mode",
         engine::kRendererSrt,
         "output_srt_mode",
         "rendezvous",
         {},
         0,
         QString::fromUtf8(playback::kMsgModeBad)},
        {"address with SRT options",
         engine::kRendererSrt,
         "output_srt_address",
         "1.2.3.4?mode=caller",
         {},
         0,
         QString::fromUtf8(playback::kMsgAddressBad).arg("1.2.3.4?mode=caller")},
        {"latency not a number",
         engine::kRendererSrt,
         "output_srt_latency",
         "fast",
         {},
         0,
         QString::fromUtf8(playback::kMsgLatencyBad).arg(20).arg(8000)},
        {"key length SRT has not",
         engine::kRendererSrt,
         "output_srt_keylength",
         "20",
         {},
         0,
         QString::fromUtf8(playback::kMsgKeyLengthBad)},
        {"UDP port not a number",
         engine::kRendererUdp,
         "output_udp_port",
         "abc",
         {},
         0,
         QString::fromUtf8(playback::kMsgPortBad)},
        {"passphrase too short", engine::kRendererSrt, nullptr, nullptr, "short", 0600,
         QString::fromUtf8(playback::kMsgPassphraseLength).arg(10).arg(79)},
        {"passphrase file others can read", engine::kRendererSrt, nullptr, nullptr, kPassphrase, 0644,
         QStringLiteral(
             "O arquivo da senha %1 pode ser lido por outros usuários. Proteja-o com \"chmod 600 %1\" "
             "ou guarde a senha de novo.")
             .arg(passphrasePath())},
    };
    for (const Row& row : rows) {
        // Written straight into the settings, so none of the dialog's checks runs on it.
        if (row.setting != nullptr) shell::acessaRegistro("escrever", row.setting, row.value);
        // "short" has 5 characters, below the minimum of 10. Mode 0644 lets others read a
        // passphrase that is itself good, which must still be refused.
        if (!row.passphraseFile.isEmpty()) {
            QFile file(passphrasePath());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << row.name;
            file.write(row.passphraseFile);
            file.close();
            // The mode is set explicitly because a newly created file's permissions depend on the
            // process umask.
            ASSERT_EQ(::chmod(QFile::encodeName(passphrasePath()).constData(), row.passphraseMode), 0);
        }
        chooseDevice(row.device);
        dialogs.clear();
        // startOutput enables the box again first, so the previous row's failure does not stop
        // this start.
        startOutput();
        ASSERT_EQ(dialogs.messages().size(), 1) << row.name;
        EXPECT_EQ(dialogs.messages().first().text, failed + row.message) << row.name;
        EXPECT_FALSE(settings.checkBoxOutput()->isEnabled()) << row.name;
        EXPECT_EQ(desk.renderer().state(), engine::kStateClosed) << row.name;
        expectNoPassphraseShown();
        // Back to good values for the next row.
        if (row.setting != nullptr) {
            // Only the spoiled key is removed; with nothing stored the next row starts from the
            // defaults.
            QSettings store(testing_support::settingsFilePath(), QSettings::IniFormat);
            store.remove(QString::fromLatin1(row.setting));
        }
        QFile::remove(passphrasePath());
    }
}

TEST_F(NetworkOutputTest, AListenerOpenToTheNetworkWithoutPassphraseIsAskedAboutFirst) {
    // The question names the address typed below.
    const QString question = QString::fromUtf8(playback::kMsgOpenToTheNetwork).arg("0.0.0.0");
    struct Row {
        const char* name;
        const char* passphrase;
        QMessageBox::StandardButton answer;  // NoButton: not asked
        bool stored;
    };
    const Row rows[] = {
        {"no passphrase, the operator says no", "", QMessageBox::No, false},
        {"no passphrase, the operator says yes", "", QMessageBox::Yes, true},
        {"with a passphrase nothing is asked", kPassphrase, QMessageBox::NoButton, true},
    };
    for (const Row& row : rows) {
        // Once stored, the dialog may be deleted. QPointer then becomes null, so the visibility
        // check reads false instead of touching a deleted object.
        QPointer<NetworkOutputDialog> dialog = openDialog(engine::kRendererSrt);
        ASSERT_TRUE(dialog) << row.name;
        dialog->addressEdit()->setText("0.0.0.0");
        setPassphrase(dialog, row.passphrase);
        dialogs.clear();
        // The scripted reply is set before OK, since the question comes while OK is handled.
        if (row.answer != QMessageBox::NoButton) dialogs.answerButton(row.answer);
        pressOk(dialog);
        if (row.answer == QMessageBox::NoButton) {
            EXPECT_TRUE(dialogs.asked().isEmpty()) << row.name;
        } else {
            ASSERT_EQ(dialogs.asked().size(), 1) << row.name;
            EXPECT_EQ(dialogs.asked().first().text, question) << row.name;
            EXPECT_EQ(dialogs.asked().first().icon, QMessageBox::Question) << row.name;
        }
        EXPECT_EQ(settingsText().contains("output_srt_address=0.0.0.0"), row.stored) << row.name;
        // The dialog stays open exactly when nothing was stored, that is in the "No" row.
        EXPECT_EQ(dialog && dialog->isVisible(), !row.stored) << row.name;
        // Only the "No" row leaves a dialog open. It is closed so the next row's openDialog starts
        // a new one.
        if (controller->networkOutputDialog() != nullptr) controller->networkOutputDialog()->reject();
        ASSERT_TRUE(waitUntil([&] { return controller->networkOutputDialog() == nullptr; })) << row.name;
    }
    // Checked once over every row's messages and questions.
    expectNoPassphraseShown();
}

}  // namespace
