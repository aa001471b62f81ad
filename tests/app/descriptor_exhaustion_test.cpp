// The main window when the process has no file descriptor left, as after a leak elsewhere or a limit
// set too low: a recording under way still ends with a whole, playable file and its row; REC says why
// it cannot start; nothing brings the window down, and once descriptors are back the desk records
// again. Real window, live source on the built-in test sources, real writer, catalogue and settings.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <vector>

#include "app/main_window.h"
#include "app/varnel_application.h"
#include "capture/recording_panel.h"
#include "catalogue/data_module.h"
#include "catalogue/schema.h"
#include "engine/consumers/writer.h"
#include "engine/core/formats.h"
#include "export/storage_tab.h"
#include "shell/settings_store.h"
#include "support/media_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using shell::acessaRegistro;
using testing_support::waitUntil;

namespace {

int openDescriptors() {
    return static_cast<int>(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// Takes every descriptor the process may still open, with the limit lowered first so that means a
// few dozen rather than thousands; gives them and the limit back when it goes.
class NoDescriptorsLeft {
public:
    NoDescriptorsLeft() {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(openDescriptors() + 64);
        // Descriptors above the lowered limit stay open; new ones come from below it.
        lowered_ = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
        takeTheRest();
    }
    ~NoDescriptorsLeft() { release(); }
    NoDescriptorsLeft(const NoDescriptorsLeft&) = delete;
    NoDescriptorsLeft& operator=(const NoDescriptorsLeft&) = delete;

    bool exhausted() const { return lowered_ && exhausted_; }
    // Takes what was given back meanwhile (closing a file frees its descriptor).
    void takeTheRest() {
        for (;;) {
            const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                exhausted_ = errno == EMFILE;
                return;
            }
            held_.push_back(fd);
        }
    }
    void release() {
        for (int fd : held_) ::close(fd);
        held_.clear();
        if (lowered_) ::setrlimit(RLIMIT_NOFILE, &saved_);
        lowered_ = false;
    }

private:
    rlimit saved_{};
    bool lowered_ = false;
    bool exhausted_ = false;
    std::vector<int> held_;
};

int formatPosition(int code) {
    const auto& table = engine::videoFormatTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code) return static_cast<int>(i);
    return 0;
}

double videoTime(const engine::Writer& writer) {
    return writer.property(engine::kPropStatVideoTime).toDouble();
}

double probedDuration(const QString& file) {
    const auto run =
        testing_support::runTool("ffprobe", {"-v", "error", "-of", "json", "-show_format", file});
    if (!run.finished || run.exitCode != 0) return -1;
    return QJsonDocument::fromJson(run.output)
        .object()
        .value("format")
        .toObject()
        .value("duration")
        .toString()
        .toDouble();
}

class DescriptorExhaustion : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        catalogue::createEmptyCatalogue(folder.filePath("ferrow.mdb"));
        QDir(folder.path()).mkpath("Storage");
        acessaRegistro("escrever", "database", folder.filePath("ferrow.mdb"));
        acessaRegistro("escrever", "storage", folder.filePath("Storage"));
        acessaRegistro("escrever", "extensao", "avi");
        // A small picture keeps the recording light on a shared machine; the size does not matter here.
        const QString small = QString::number(formatPosition(engine::kVideoQvga2997));
        acessaRegistro("escrever", "video_format", small);
        acessaRegistro("escrever", "video_format_out", small);
        window = std::make_unique<app::TFrmPrincipal>();
        ASSERT_TRUE(window->FormCreate());
        window->show();
        ASSERT_TRUE(
            waitUntil([&] { return window->isMainMenuAttached() || !dialogs.messages().isEmpty(); }, 60000));
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().first().text.toStdString();
    }

    // A click as the operator's: an error escaping the handler goes to the program's error box.
    void click(QPushButton* button) {
        app::VarnelApplication::runGuarded([&] {
            button->click();
            return true;
        });
    }
    capture::RecordingPanel* panel() const { return window->recordingPanel(); }
    engine::Writer& writer() { return window->desk().recordingWriter(); }
    int clipRows() {
        catalogue::TDM& dm = window->desk().dataModule();
        dm.sql_clips_pesquisa().refresh();
        return dm.sql_clips_pesquisa().recordCount();
    }
    void expectIdle() {
        EXPECT_EQ(writer().state(), engine::kStateClosed);
        EXPECT_TRUE(panel()->BtRec()->isEnabled());
        EXPECT_FALSE(panel()->BtStopRec()->isEnabled());
        EXPECT_EQ(panel()->LblStatusRec()->text(), "STOP");
    }
    QString messages() const {
        QStringList texts;
        for (const auto& m : dialogs.messages()) texts << m.text;
        return texts.join(" | ");
    }

    QTemporaryDir folder;
    testing_support::ScriptedDialogs dialogs;
    std::unique_ptr<app::TFrmPrincipal> window;
};

}  // namespace

TEST_F(DescriptorExhaustion, ARecordingEndsWholeAndRecIsRefusedWithAMessage) {
    click(panel()->BtRec());
    ASSERT_EQ(writer().state(), engine::kStateRunning) << messages().toStdString();
    const QString file = folder.filePath("Storage/00000001.avi");
    ASSERT_TRUE(waitUntil([&] { return videoTime(writer()) >= 0.5; }, 20000));

    NoDescriptorsLeft exhausted;
    ASSERT_TRUE(exhausted.exhausted()) << "the test could not use up the descriptors";
    // The recording goes on without new descriptors.
    const double before = videoTime(writer());
    EXPECT_TRUE(waitUntil([&] { return videoTime(writer()) >= before + 1.0; }, 20000));

    click(panel()->BtStopRec());
    expectIdle();
    const double written = videoTime(writer());
    // The storage folder cannot be read again just now: its list keeps the recording rather than
    // showing an empty folder.
    const QAbstractItemModel* listed = window->storageTab()->FileListBoxIngest()->model();
    EXPECT_FALSE(
        listed->match(listed->index(0, 0), Qt::DisplayRole, "00000001.avi", 1, Qt::MatchExactly).isEmpty());

    // REC with nothing left to open: a message, and the desk stays idle.
    exhausted.takeTheRest();
    ASSERT_TRUE(exhausted.exhausted());
    dialogs.clear();
    click(panel()->BtRec());
    ASSERT_EQ(dialogs.messages().size(), 1) << messages().toStdString();
    EXPECT_TRUE(dialogs.messages()[0].text.contains("arquivos abertos")) << messages().toStdString();
    expectIdle();
    EXPECT_TRUE(window->isVisible());
    exhausted.release();

    // The file is whole, with its length, and the clip's row is kept (and only the one).
    const double duration = probedDuration(file);
    EXPECT_NEAR(duration, written, 0.5);
    const auto decoded = testing_support::runTool("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
    EXPECT_TRUE(decoded.finished && decoded.exitCode == 0) << "and plays to its end";
    EXPECT_EQ(clipRows(), 1);

    // With descriptors back, the desk records again.
    dialogs.clear();
    panel()->EdCodigo()->setText("7");
    click(panel()->BtRec());
    EXPECT_EQ(writer().state(), engine::kStateRunning) << messages().toStdString();
    EXPECT_TRUE(waitUntil([&] { return videoTime(writer()) >= 0.3; }, 20000));
    click(panel()->BtStopRec());
    expectIdle();
    EXPECT_GT(probedDuration(folder.filePath("Storage/00000007.avi")), 0.2);
    EXPECT_EQ(clipRows(), 2);
}
