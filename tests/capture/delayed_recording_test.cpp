// REC with "Pré REC" on, driven through the recording group and the delay controls on a desk with its
// real live source (the test pattern, whose frame stamp tells which moment every recorded picture
// shows), a real catalogue and a temporary storage folder: the file starts at the delay point the
// bar names, whatever was recorded before the buffer went on.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "capture/delay_controller.h"
#include "capture/rec_settings_group.h"
#include "capture/recording_controller.h"
#include "capture/recording_panel.h"
#include "catalogue/catalogue_fixture.h"
#include "catalogue/data_module.h"
#include "engine/consumers/writer.h"
#include "engine/sources/live_source.h"
#include "shell/level_bar.h"
#include "shell/settings_store.h"
#include "support/frame_stamp.h"
#include "support/scripted_dialogs.h"
#include "support/test_desk.h"
#include "support/wait.h"

namespace {

using testing_support::fileStamps;
using testing_support::waitUntil;

constexpr double kRate = 30000.0 / 1001.0;  // NTSC

// The recording group and "Rec Settings" of a main window, on a desk of their own.
struct DeskRig {
    DeskRig() {
        shell::acessaRegistro("escrever", shell::settings::kExtensao, "avi");
        QDir().mkpath(storage.path());
        test.desk.setPastaStorage(storage.path());
        test.desk.setPastaPrograma(program.path() + '/');
        test.desk.dataModule().conecta(catalogueFile.path(), catalogue::TDM::OpenOrder::MainWindow);
        VUIngest.setMaximum(255);
        TimerRec.setInterval(33);
        TimerDelay.setInterval(500);
        recording = std::make_unique<capture::RecordingController>(
            test.desk, &panel, capture::RecordingController::WindowParts{&recSettings, &VUIngest, &TimerRec});
        delay = std::make_unique<capture::DelayController>(test.desk, test.desk.liveSource(), &recSettings,
                                                           &TimerDelay);
    }
    ~DeskRig() {
        if (writer().state() != engine::kStateClosed) writer().close();
    }

    engine::Writer& writer() { return test.desk.recordingWriter(); }
    engine::LiveSource& source() { return test.desk.liveSource(); }
    double videoTime() { return writer().property(engine::kPropStatVideoTime).toDouble(); }
    // The frame the live source captured last, as the live picture shows it now.
    std::int64_t liveFrame() { return source().property(engine::kPropStatVideoFrames).toLongLong() - 1; }

    // REC, until the file holds `seconds`, then STOP; the file's name.
    QString record(double seconds, const std::function<void()>& midway = {}) {
        liveBeforeRec = liveFrame();
        recording->BtRecClick();
        liveAfterRec = liveFrame();
        const QString file = test.desk.arquivoGravacao();
        if (!waitUntil([&] { return videoTime() >= seconds / 2; }, 20000)) ADD_FAILURE() << "no recording";
        if (midway) midway();
        if (!waitUntil([&] { return videoTime() >= seconds; }, 20000)) ADD_FAILURE() << "no recording";
        recording->BtStopRecClick();
        return file;
    }

    // The live frames just before and just after the latest REC.
    std::int64_t liveBeforeRec = -1;
    std::int64_t liveAfterRec = -1;

    testing_support::ScriptedDialogs dialogs;
    testing_support::TestDesk test{{280, 210}, engine::kVideoNtsc486};
    QTemporaryDir storage;
    QTemporaryDir program;
    catalogue_testing::CatalogueFile catalogueFile;
    capture::RecordingPanel panel;
    capture::RecSettingsGroup recSettings;
    shell::LevelBar VUIngest;
    QTimer TimerRec;
    QTimer TimerDelay;
    std::unique_ptr<capture::RecordingController> recording;
    std::unique_ptr<capture::DelayController> delay;
};

// The breaks between consecutive stamps that are moves of the delay point, far more than a picture.
std::vector<std::int64_t> moves(const std::vector<std::int64_t>& stamps) {
    std::vector<std::int64_t> found;
    for (std::size_t i = 1; i < stamps.size(); ++i)
        if (std::abs(stamps[i] - stamps[i - 1] - 1) > 10) found.push_back(stamps[i] - stamps[i - 1]);
    return found;
}

// Recorded once with the buffer off, then "Pré REC" on, the bar moved three seconds back and REC
// again: the second file's first picture is the one three seconds before REC. Also with the quality
// changed between the two recordings, and with the bar moved to one second during the second one.
TEST(DelayedRecording, StartsAtTheDelayPointAfterARecordingWithTheBufferOff) {
    struct Case {
        const char* name;
        int qualityBetween;  // 0: left as it is
        bool moveDuring;
    } cases[] = {{"plain", 0, false}, {"quality changed", 40, false}, {"point moved during", 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeskRig rig;
        ASSERT_TRUE(rig.catalogueFile.skipReason().isEmpty()) << rig.catalogueFile.skipReason().toStdString();
        const QString first = rig.record(1.0);
        ASSERT_FALSE(fileStamps(first).empty());

        if (c.qualityBetween > 0) rig.recSettings.numericDelayQuality()->setValue(c.qualityBetween);
        rig.recSettings.CheckBoxDelay()->setChecked(true);
        QSlider* bar = rig.recSettings.trackBarSeek();
        ASSERT_TRUE(waitUntil([&] { return bar->minimum() <= -4; }, 30000));
        bar->setValue(-3);

        const QString second = rig.record(2.0, [&] {
            if (c.moveDuring) bar->setValue(-1);
        });
        ASSERT_NE(second, first);

        const std::vector<std::int64_t> stamps = fileStamps(second);
        ASSERT_FALSE(stamps.empty());
        const double back = 3 * kRate;
        EXPECT_GE(static_cast<double>(stamps.front()), rig.liveBeforeRec - back - 2.0);
        EXPECT_LE(static_cast<double>(stamps.front()), rig.liveAfterRec - back + 2.0)
            << "live " << rig.liveBeforeRec << " to " << rig.liveAfterRec << " at REC, first recorded "
            << stamps.front();
        if (c.moveDuring) {
            const std::vector<std::int64_t> jumps = moves(stamps);
            ASSERT_EQ(jumps.size(), 1u) << "one jump for the move of the delay point";
            EXPECT_NEAR(static_cast<double>(jumps[0]), 1 + 2 * kRate, 3.0);
        }
        EXPECT_TRUE(rig.dialogs.messages().isEmpty());
        rig.recSettings.CheckBoxDelay()->setChecked(false);
    }
}

}  // namespace
