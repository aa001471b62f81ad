// EXPORT on a real catalogue file, the real player and export writer, the player group's handlers and
// widgets offscreen, a clip made with ffmpeg whose pictures carry their frame number, and ffmpeg and
// ffprobe reading back what was written.

#include "export/clip_export.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>
#include <memory>
#include <vector>

#include "../catalogue/catalogue_fixture.h"
// Complete before the browser's header, whose inline accessors need them.
#include "app/desk.h"
#include "catalogue/catalogue_browser.h"
#include "catalogue/catalogue_tab.h"
#include "catalogue/clip_row_delegate.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "data/dataset_table_model.h"
#include "engine/consumers/writer.h"
#include "engine/player/player.h"
#include "engine/sources/live_source.h"
#include "playback/player_controller.h"
#include "playback/player_panel.h"
#include "shell/funcoes.h"
#include "shell/level_bar.h"
#include "shell/settings_store.h"
#include "storage_fixture.h"
#include "support/media_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/test_desk.h"
#include "support/wait.h"

using testing_support::runTool;
using testing_support::waitUntil;

namespace {

// The player's output format of the test desk: 320 x 240 at 29.97 frames per second.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr double kFps = 30000.0 / 1001.0;
constexpr int kBits = 8;

double frameTime(int frame) { return (frame + 0.5) / kFps; }

// Eight seconds of ffmpeg's moving test picture at the output size and rate, H.264 with a key frame
// every two seconds and three B-frames between the others, with a 1 kHz tone. A black strip over the
// top 40 rows carries the frame number: a white 40x40 box for every set bit, lowest bit on the left.
bool makeNumberedClip(const QString& path, double seconds) {
    QString filter = QStringLiteral(
                         "testsrc2=size=320x240:rate=30000/1001:duration=%1,"
                         "drawbox=x=0:y=0:w=320:h=40:color=black:t=fill")
                         .arg(seconds);
    for (int bit = 0; bit < kBits; ++bit)
        filter += QStringLiteral(",drawbox=x=%1:y=0:w=40:h=40:color=white:t=fill:enable='mod(floor(n/%2),2)'")
                      .arg(40 * bit)
                      .arg(1 << bit);
    const testing_support::ToolRun run = runTool(
        "ffmpeg",
        {"-v",           "error",
         "-nostdin",     "-y",
         "-f",           "lavfi",
         "-i",           filter,
         "-f",           "lavfi",
         "-i",           QStringLiteral("sine=frequency=1000:sample_rate=48000:duration=%1").arg(seconds),
         "-ac",          "2",
         "-c:v",         "libx264",
         "-preset",      "veryfast",
         "-g",           "60",
         "-bf",          "3",
         "-x264-params", "b-adapt=0",
         "-pix_fmt",     "yuv420p",
         "-c:a",         "aac",
         "-shortest",    path});
    return run.finished && run.exitCode == 0 && QFile(path).size() > 0;
}

// The frame number of every picture of `path`, as ffmpeg decodes it (-1 for a picture that carries
// none, like colour bars).
std::vector<int> frameNumbers(const QString& path) {
    const testing_support::ToolRun run =
        runTool("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-an", "-vf",
                           QStringLiteral("scale=%1:%2").arg(kWidth).arg(kHeight), "-f", "rawvideo",
                           "-pix_fmt", "gray", "pipe:1"});
    std::vector<int> numbers;
    if (!run.finished || run.exitCode != 0) return numbers;
    const qsizetype plane = kWidth * kHeight;
    for (qsizetype at = 0; at + plane <= run.output.size(); at += plane) {
        const auto luma = [&](int x, int y) {
            return static_cast<unsigned char>(run.output[at + static_cast<qsizetype>(y) * kWidth + x]);
        };
        int number = 0;
        bool clean = true;
        for (int bit = 0; bit < kBits; ++bit) {
            const int value = luma(40 * bit + 20, 20);
            if (value > 170)
                number |= 1 << bit;
            else if (value > 70)
                clean = false;  // neither box nor strip: no numbered picture
        }
        numbers.push_back(clean ? number : -1);
    }
    return numbers;
}

// Seconds of sound in `path`, as ffmpeg decodes it; -1 when it has none.
double audioSeconds(const QString& path) {
    const testing_support::ToolRun run = runTool(
        "ffmpeg",
        {"-v", "error", "-nostdin", "-i", path, "-vn", "-ac", "1", "-ar", "48000", "-f", "s16le", "pipe:1"});
    if (!run.finished || run.exitCode != 0 || run.output.isEmpty()) return -1.0;
    return static_cast<double>(run.output.size()) / (2 * 48000);
}

// ffprobe's container name and brand (mp4 and mov differ only there), and its stream kinds.
struct Probe {
    QString format;
    QString brand;
    QStringList streams;
};
Probe probe(const QString& path) {
    const testing_support::ToolRun run =
        runTool("ffprobe", {"-v", "error", "-of", "json", "-show_format", "-show_streams", path});
    Probe result;
    if (!run.finished || run.exitCode != 0) return result;
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    const QJsonObject format = root.value("format").toObject();
    result.format = format.value("format_name").toString();
    result.brand = format.value("tags").toObject().value("major_brand").toString().trimmed();
    for (const QJsonValue& stream : root.value("streams").toArray())
        result.streams << stream.toObject().value("codec_type").toString();
    return result;
}

class ClipExportTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        media_ = new QTemporaryDir(
            QDir(qEnvironmentVariable("VARNEL_TEST_TMP", QDir::tempPath())).filePath("export-XXXXXX"));
        longClip_ = media_->filePath("numbered.mp4");
        shortClip_ = media_->filePath("short.mp4");
        made_ = makeNumberedClip(longClip_, 8.0) && makeNumberedClip(shortClip_, 1.5);
    }
    static void TearDownTestSuite() {
        delete media_;
        media_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(made_) << "ffmpeg could not make the numbered clips";
        file.exec("insert into tipos (TIPO, DIRETORIO) values ('VT', ''), ('ST', '')");
        file.addClip("00000001", "VT", longClip_);
        file.addClip("00000002", "ST", shortClip_);
        file.addClip("00000003", "VT", shortClip_);
        dm.conecta(file.path(), catalogue::TDM::OpenOrder::MainWindow);
        browser = std::make_unique<catalogue::CatalogueBrowser>(&tab, &dm, &desk.inspector());
        // The player plays here; the live side would only cost time on a loaded machine.
        desk.liveSource().close();
        QDir().mkpath(storage());
        desk.setPastaStorage(storage());
        TimerPlay.setInterval(33);
        TimerPlay.start();
        QObject::connect(&desk, &app::Desk::statusTextRequested, &TimerPlay,
                         [this](const QString& text) { statuses << text; });
        controller = std::make_unique<playback::PlayerController>(
            desk, &panel, playback::PlayerController::WindowParts{&vu, &TimerPlay, nullptr, nullptr},
            browser.get());
        exporter = std::make_unique<exporting::ClipExport>(
            desk, panel.BtExportar(),
            [this] {
                return exporting::WorkingCues{controller->cueIn(), controller->cueOut()};
            },
            nullptr);
    }

    QString storage() const { return out.filePath("Storage"); }
    QString target(const QString& name) const { return storage() + '/' + name; }

    int rowOf(const QString& codigo) { return catalogue_testing::rowOfCode(dm.sql_clips_pesquisa(), codigo); }
    // A click on the clip's row, then PLAY.
    void play(const QString& codigo) {
        browser->cellClicked(rowOf(codigo));
        controller->BtPlayClick();
        ASSERT_TRUE(waitUntil([&] { return player.state() == engine::kStateRunning; }, 5000));
    }
    // Holds the player on `frame` and marks it as the in (0) or out (1) point, as the operator does
    // with the tick's last reading.
    void markAt(int kind, int frame) {
        player.pause();
        ASSERT_TRUE(player.seek(frameTime(frame)));
        ASSERT_TRUE(waitUntil(
            [&] { return std::abs(player.currentPosition().seconds - frameTime(frame)) < 0.5 / kFps; },
            5000));
        controller->TimerPlayTimer();
        controller->MarcaCue(kind);
    }
    bool exportEnded(int timeoutMs = 20000) {
        return waitUntil(
            [&] { return writer.state() == engine::kStateClosed && panel.LblStatusPlay()->text() == "STOP"; },
            timeoutMs);
    }
    QStringList hiddenLeftovers() const {
        return QDir(storage()).entryList({".*.part"}, QDir::Files | QDir::Hidden);
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    QStringList cutStatuses() const {
        return statuses.filter(QString::fromUtf8("Exportação interrompida em "));
    }
    QStringList doneStatuses() const { return statuses.filter(QString::fromUtf8("Exportação concluída")); }

    static inline QTemporaryDir* media_ = nullptr;
    static inline QString longClip_;
    static inline QString shortClip_;
    static inline bool made_ = false;

    testing_support::ScriptedDialogs dialogs;
    catalogue_testing::CatalogueFile file;
    QTemporaryDir out;
    testing_support::TestDesk testDesk;
    app::Desk& desk = testDesk.desk;
    catalogue::TDM& dm = desk.dataModule();
    engine::Player& player = desk.player();
    engine::Writer& writer = desk.exportWriter();
    catalogue::CatalogueTab tab;
    std::unique_ptr<catalogue::CatalogueBrowser> browser;
    playback::PlayerPanel panel;
    shell::LevelBar vu;
    QTimer TimerPlay;
    QStringList statuses;
    std::unique_ptr<playback::PlayerController> controller;
    std::unique_ptr<exporting::ClipExport> exporter;
};

TEST_F(ClipExportTest, TheCuedSegmentOfALongGopClipIsWrittenFrameForFrameAndItsEndClosesTheFile) {
    play("00000001");
    // About 2 s and 5 s: frames 60 and 150, between the key frames at 0, 60 and 120 the in point
    // is on one, the out point in the middle of a group of B-frames.
    const int in = 60;
    const int outFrame = 150;
    markAt(0, in);
    EXPECT_FALSE(panel.BtExportar()->isEnabled()) << "one cue alone does not enable EXPORT";
    markAt(1, outFrame);
    ASSERT_TRUE(panel.BtExportar()->isEnabled());

    const QString exported = target("segment.avi");
    dialogs.answerPath(exported);
    panel.BtExportar()->click();
    EXPECT_FALSE(panel.BtExportar()->isEnabled()) << "a started export disables EXPORT";
    EXPECT_EQ(writer.state(), engine::kStateRunning);
    EXPECT_EQ(exporter->exportFile(), exported);
    ASSERT_TRUE(waitUntil([&] { return statuses.filter("Exportando ").size() >= 2; }, 5000));
    EXPECT_TRUE(statuses.filter("Exportando ").last().endsWith(" de 00:00:03:00"))
        << statuses.filter("Exportando ").last().toStdString();

    // The player's end of file runs STOP, which closes the writer.
    ASSERT_TRUE(exportEnded());
    EXPECT_EQ(statuses.last(), QString::fromUtf8("Exportação concluída: ") + exported);
    EXPECT_TRUE(hiddenLeftovers().isEmpty());

    const std::vector<int> numbers = frameNumbers(exported);
    ASSERT_FALSE(numbers.empty());
    EXPECT_NEAR(numbers.front(), in, 1) << "first picture";
    EXPECT_NEAR(numbers.back(), outFrame - 1, 1) << "last picture: the one before the out point";
    const double expected = (outFrame - in) / kFps;
    EXPECT_NEAR(numbers.size() / kFps, expected, 1.0 / kFps + 1e-9) << numbers.size() << " pictures";
    // Every picture is one of the segment's, in order: nothing from before the in point, no colour
    // bars, no picture held over.
    for (std::size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "picture " << i;
    EXPECT_NEAR(audioSeconds(exported), expected, 1.0 / kFps + 0.01) << "sound as long as the segment";
}

TEST_F(ClipExportTest, EachOfferedExtensionWritesItsOwnContainer) {
    struct Row {
        const char* extension;
        const char* format;  // ffprobe's format name
        const char* brand;   // ffprobe's major brand, where the container has one
    } rows[] = {
        {"avi", "avi", ""},
        {"mov", "mov,mp4,m4a,3gp,3g2,mj2", "qt"},
        {"mp4", "mov,mp4,m4a,3gp,3g2,mj2", nullptr},
        {"mkv", "matroska,webm", ""},
        {"mxf", "mxf", ""},
        {"ts", "mpegts", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.extension);
        play("00000003");
        markAt(0, 10);
        markAt(1, 25);
        const QString exported = target(QStringLiteral("kind.%1").arg(row.extension));
        dialogs.answerPath(exported);
        panel.BtExportar()->click();
        ASSERT_TRUE(exportEnded());
        const Probe read = probe(exported);
        EXPECT_EQ(read.format, row.format);
        if (row.brand == nullptr) {
            EXPECT_NE(read.brand, "qt") << "an mp4 file is no QuickTime file";
        } else if (*row.brand != '\0') {
            EXPECT_EQ(read.brand, row.brand);
        }
        EXPECT_TRUE(read.streams.contains("video")) << read.streams.join(',').toStdString();
        EXPECT_TRUE(read.streams.contains("audio")) << read.streams.join(',').toStdString();
        const std::vector<int> numbers = frameNumbers(exported);
        ASSERT_FALSE(numbers.empty());
        EXPECT_NEAR(numbers.front(), 10, 1);
        EXPECT_NEAR(numbers.back(), 24, 1);
    }
}

TEST_F(ClipExportTest, AStreamClipRightAfterPlayIsWrittenWhole) {
    play("00000002");
    ASSERT_TRUE(panel.BtExportar()->isEnabled()) << "PLAY enables EXPORT for a stream clip";
    const QString exported = target("whole.mkv");
    dialogs.answerPath(exported);
    panel.BtExportar()->click();
    ASSERT_TRUE(exportEnded());
    const std::vector<int> numbers = frameNumbers(exported);
    ASSERT_FALSE(numbers.empty());
    EXPECT_NEAR(numbers.front(), 0, 1);
    const int last = static_cast<int>(std::ceil(1.5 * kFps)) - 1;
    EXPECT_NEAR(numbers.back(), last, 1);
    EXPECT_NEAR(static_cast<double>(numbers.size()), last + 1, 1.0);
}

TEST_F(ClipExportTest, ExportAgainWhileOneRunsFinishesTheFirstFileAndStartsTheSecond) {
    play("00000001");
    markAt(0, 30);
    markAt(1, 200);
    const QString first = target("first.mkv");
    const QString second = target("second.mkv");
    dialogs.answerPath(first);
    panel.BtExportar()->click();
    ASSERT_TRUE(
        waitUntil([&] { return writer.property(engine::kPropStatVideoTime).toDouble() > 0.5; }, 5000));

    // New cues while it runs; marking enables EXPORT again.
    controller->TimerPlayTimer();
    markAt(0, 90);
    markAt(1, 105);
    ASSERT_TRUE(panel.BtExportar()->isEnabled());
    dialogs.answerPath(second);
    panel.BtExportar()->click();
    // The first file is whole and in place the moment the second starts.
    ASSERT_TRUE(QFileInfo::exists(first));
    const std::vector<int> firstNumbers = frameNumbers(first);
    ASSERT_FALSE(firstNumbers.empty());
    EXPECT_NEAR(firstNumbers.front(), 30, 1);
    EXPECT_EQ(writer.state(), engine::kStateRunning);
    EXPECT_EQ(exporter->exportFile(), second);

    ASSERT_TRUE(exportEnded());
    const std::vector<int> secondNumbers = frameNumbers(second);
    ASSERT_FALSE(secondNumbers.empty());
    EXPECT_NEAR(secondNumbers.front(), 90, 1);
    EXPECT_NEAR(secondNumbers.back(), 104, 1);
    EXPECT_TRUE(hiddenLeftovers().isEmpty());
}

TEST_F(ClipExportTest, TheChooserOffersTheStoredExtensionAndCancellingWritesNothing) {
    struct Row {
        const char* name;
        const char* stored;  // nullptr: never stored
        const char* filter;
        const char* defaultExtension;
    } rows[] = {
        {"never stored", nullptr, "Formato de video :avi |*.avi", ".avi"},
        {"mp4 stored", "mp4", "Formato de video :mp4 |*.mp4", ".mp4"},
    };
    play("00000001");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.stored != nullptr)
            shell::acessaRegistro(shell::settings::kWrite, shell::settings::kExtensao, row.stored);
        dialogs.clear();
        panel.BtExportar()->setEnabled(true);
        panel.BtExportar()->click();  // cancelled: no answer scripted
        ASSERT_EQ(dialogs.asked().size(), 1);
        const testing_support::ScriptedDialogs::Asked& asked = dialogs.asked().front();
        EXPECT_EQ(asked.kind, "save");
        EXPECT_EQ(asked.filter, row.filter);
        EXPECT_EQ(asked.defaultExtension, row.defaultExtension);
        EXPECT_EQ(asked.dir, storage() + '/');
        EXPECT_FALSE(asked.confirmOverwrite) << "an existing file is chosen without a question";
        EXPECT_EQ(writer.state(), engine::kStateClosed);
        EXPECT_TRUE(panel.BtExportar()->isEnabled());
        EXPECT_TRUE(QDir(storage()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

TEST_F(ClipExportTest, AKindTheMachineCannotWriteIsRefusedBeforeAnythingPlays) {
    play("00000003");
    controller->BtStopClick();
    ASSERT_TRUE(waitUntil([&] { return player.state() == engine::kStateStopped; }, 5000));
    panel.BtExportar()->setEnabled(true);
    const QString exported = target("clip.xyz");
    dialogs.answerPath(exported);
    panel.BtExportar()->click();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages().front().text.contains("\"xyz\""))
        << dialogs.messages().front().text.toStdString();
    EXPECT_TRUE(dialogs.messages().front().text.contains(".mxf"));
    EXPECT_EQ(player.state(), engine::kStateStopped) << "nothing plays";
    EXPECT_EQ(writer.state(), engine::kStateClosed);
    EXPECT_FALSE(QFileInfo::exists(exported));
    EXPECT_TRUE(QDir(storage()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ClipExportTest, AClipThePlayerCannotOpenIsRefusedInsteadOfWritingItsBackground) {
    play("00000003");
    controller->BtStopClick();
    // What PLAY leaves for a file that is no media (a recording cut before its first picture): the
    // item is listed, the player stopped on its background.
    const QString broken = out.filePath("broken.avi");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1438, 'R'));
    }
    player.remove(0, -1);
    player.add(broken);
    EXPECT_FALSE(player.play());
    panel.BtExportar()->setEnabled(true);
    const QString exported = target("never.avi");
    dialogs.answerPath(exported);
    panel.BtExportar()->click();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages().empty(); }, 10000)) << "the export says why";
    const QString message = dialogs.messages().front().text;
    EXPECT_TRUE(message.contains(exported)) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::fromUtf8("não consegue reproduzir o clipe")))
        << message.toStdString();
    EXPECT_EQ(writer.state(), engine::kStateClosed);
    EXPECT_EQ(player.state(), engine::kStateStopped);
    EXPECT_FALSE(QFileInfo::exists(exported));
    EXPECT_TRUE(hiddenLeftovers().isEmpty());
}

TEST_F(ClipExportTest, AnEarlierFileIsReplacedOnlyByAWholeExport) {
    struct Row {
        const char* name;
        bool fullDisk;
    } rows[] = {{"the export completes", false}, {"the disk fills up", true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<storage_testing::SmallRamDisk> disk;
        if (row.fullDisk) {
            disk = std::make_unique<storage_testing::SmallRamDisk>(storage(), "600k");
            if (!disk->mounted()) {
                ADD_FAILURE() << "cannot mount a small RAM disk here: " << disk->error().toStdString();
                continue;
            }
        }
        const QString exported = target("earlier.avi");
        const QByteArray earlier(64 * 1024, 'e');
        ASSERT_TRUE(storage_testing::writeFile(exported, earlier));
        dialogs.clear();
        statuses.clear();
        play("00000001");
        markAt(0, 15);
        // One second, or six seconds of sound and picture: more than the RAM disk holds.
        markAt(1, row.fullDisk ? 200 : 45);
        dialogs.answerPath(exported);
        panel.BtExportar()->click();
        if (!row.fullDisk) {
            // While it is written the earlier file is still there, whole.
            EXPECT_EQ(bytesOf(exported), earlier);
            // The player's end of file ends it, whole.
            ASSERT_TRUE(exportEnded());
            EXPECT_TRUE(dialogs.messages().isEmpty());
            EXPECT_EQ(doneStatuses(), QStringList{QString::fromUtf8("Exportação concluída: ") + exported});
            EXPECT_TRUE(cutStatuses().isEmpty()) << cutStatuses().join('|').toStdString();
            const std::vector<int> numbers = frameNumbers(exported);
            ASSERT_FALSE(numbers.empty());
            EXPECT_NEAR(numbers.front(), 15, 1);
            EXPECT_NEAR(numbers.back(), 44, 1);
        } else {
            ASSERT_TRUE(waitUntil([&] { return !dialogs.messages().isEmpty(); }, 15000)) << "no message";
            EXPECT_TRUE(dialogs.messages().front().text.contains(exported))
                << dialogs.messages().front().text.toStdString();
            EXPECT_EQ(writer.state(), engine::kStateClosed) << "the export is over";
            EXPECT_TRUE(exporter->exportFile().isEmpty());
            EXPECT_EQ(bytesOf(exported), earlier) << "the earlier file is as it was";
            EXPECT_TRUE(doneStatuses().isEmpty());
            ASSERT_EQ(cutStatuses().size(), 1);
            EXPECT_TRUE(cutStatuses().front().endsWith(exported + QString::fromUtf8(" ficou como estava")))
                << cutStatuses().front().toStdString();
            controller->BtStopClick();
        }
        EXPECT_TRUE(hiddenLeftovers().isEmpty()) << hiddenLeftovers().join(',').toStdString();
        QFile::remove(exported);
    }
}

// PLAY or STOP in the middle of an export: the status bar says it was cut short and where, an earlier
// file of that name stays whole, and what was written takes the name only where none stood. Whether
// the desk or the export hears the close first makes no difference.
TEST_F(ClipExportTest, AnExportCutShortSaysWhereAndNeverReplacesAnEarlierFile) {
    enum class Cut { Stop, Play };
    struct Row {
        const char* name;
        Cut cut;
        bool earlier;      // a file of that name stood before the export
        bool exportFirst;  // the export hears the close before the desk closes the writer
    } rows[] = {
        {"STOP over an earlier file", Cut::Stop, true, false},
        {"STOP where no file stood", Cut::Stop, false, false},
        {"PLAY over an earlier file", Cut::Play, true, false},
        {"PLAY where no file stood", Cut::Play, false, false},
        // The desk's own slot goes last from here on.
        {"STOP over an earlier file, the export hearing it first", Cut::Stop, true, true},
        {"STOP where no file stood, the export hearing it first", Cut::Stop, false, true},
    };
    const QString exported = target("cut.mkv");
    const QByteArray earlier(32 * 1024, 'e');
    const QString length = shell::formataTempo((200 - 15) / kFps);
    bool reordered = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.exportFirst && !reordered) {
            reordered = true;
            QObject::disconnect(&desk, &app::Desk::exportCloseRequested, &desk, nullptr);
            QObject::connect(&desk, &app::Desk::exportCloseRequested, &desk, [this] {
                if (writer.state() != engine::kStateClosed) writer.close();
            });
        }
        QFile::remove(exported);
        if (row.earlier) {
            ASSERT_TRUE(storage_testing::writeFile(exported, earlier));
        }
        play("00000001");
        markAt(0, 15);
        markAt(1, 200);
        statuses.clear();
        dialogs.answerPath(exported);
        panel.BtExportar()->click();
        ASSERT_EQ(writer.state(), engine::kStateRunning);
        ASSERT_TRUE(
            waitUntil([&] { return writer.property(engine::kPropStatVideoTime).toDouble() > 1.0; }, 10000));
        if (row.cut == Cut::Stop)
            controller->BtStopClick();
        else
            controller->BtPlayClick();
        EXPECT_EQ(writer.state(), engine::kStateClosed);
        EXPECT_TRUE(exporter->exportFile().isEmpty());
        EXPECT_TRUE(doneStatuses().isEmpty()) << doneStatuses().join('|').toStdString();
        ASSERT_EQ(cutStatuses().size(), 1) << statuses.join('|').toStdString();
        const QString said = cutStatuses().front();
        // "Exportação interrompida em <time written> de <segment length>: <what became of the file>"
        const QRegularExpressionMatch at =
            QRegularExpression(
                QString::fromUtf8("^Exportação interrompida em (\\d\\d):(\\d\\d):(\\d\\d):(\\d\\d) de ") +
                QRegularExpression::escape(length) + ": ")
                .match(said);
        ASSERT_TRUE(at.hasMatch()) << said.toStdString();
        const double writtenAt = at.captured(1).toInt() * 3600 + at.captured(2).toInt() * 60 +
                                 at.captured(3).toInt() + at.captured(4).toInt() / 30.0;
        EXPECT_GE(writtenAt, 1.0);
        EXPECT_LT(writtenAt, (200 - 15) / kFps - 0.5);
        if (row.earlier) {
            EXPECT_TRUE(said.endsWith(exported + QString::fromUtf8(" ficou como estava")))
                << said.toStdString();
            EXPECT_EQ(bytesOf(exported), earlier) << "the earlier file is whole";
        } else {
            EXPECT_TRUE(said.endsWith(QString::fromUtf8("o trecho exportado ficou em ") + exported))
                << said.toStdString();
            const std::vector<int> numbers = frameNumbers(exported);
            ASSERT_FALSE(numbers.empty());
            EXPECT_NEAR(numbers.front(), 15, 1);
            // The file holds what the status bar says was written.
            EXPECT_NEAR(numbers.size() / kFps, writtenAt, 3.0 / kFps) << numbers.size() << " pictures";
        }
        EXPECT_TRUE(hiddenLeftovers().isEmpty()) << hiddenLeftovers().join(',').toStdString();
        if (row.cut == Cut::Play) controller->BtStopClick();
    }
}

// The media file of a catalogued clip (by whatever path it is reached, and also when it is missing)
// and the file being recorded are refused as targets, naming the clip or the recording; nothing is
// written and nothing plays into the writer.
TEST_F(ClipExportTest, ACataloguedClipsFileAndTheRecordingAreNeverReplaced) {
    const QString clipFile = target("00000103.mp4");
    ASSERT_TRUE(QFile::copy(shortClip_, clipFile));
    const QByteArray clipBytes = bytesOf(clipFile);
    file.addClip("00000103", "VT", clipFile);
    file.addClip("00000104", "VT", target("00000104.avi"));  // its file is gone
    const QString recording = target("00000105.avi");
    ASSERT_TRUE(storage_testing::writeFile(recording, "growing"));
    desk.setArquivoGravacao(recording);
    desk.setRecording(true);
    const QString link = out.filePath("StorageLink");
    ASSERT_TRUE(QFile::link(storage(), link));
    struct Row {
        const char* name;
        QString path;
        QString said;  // besides the path
    } rows[] = {
        {"a clip's file", clipFile, "clipe 00000103"},
        {"the same file through a linked folder", link + "/00000103.mp4", "clipe 00000103"},
        {"the same file by a path with a dot", storage() + "/./00000103.mp4", "clipe 00000103"},
        {"a missing file a clip names", target("00000104.avi"), "clipe 00000104"},
        {"the file being recorded", recording, QString::fromUtf8("está sendo gravado agora")},
    };
    play("00000001");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.clear();
        statuses.clear();
        panel.BtExportar()->setEnabled(true);
        dialogs.answerPath(row.path);
        panel.BtExportar()->click();
        ASSERT_EQ(dialogs.messages().size(), 1);
        const QString message = dialogs.messages().front().text;
        EXPECT_TRUE(message.contains(row.path)) << message.toStdString();
        EXPECT_TRUE(message.contains(row.said)) << message.toStdString();
        EXPECT_EQ(writer.state(), engine::kStateClosed);
        EXPECT_TRUE(exporter->exportFile().isEmpty());
        EXPECT_TRUE(doneStatuses().isEmpty());
        EXPECT_TRUE(hiddenLeftovers().isEmpty());
    }
    EXPECT_EQ(bytesOf(clipFile), clipBytes);
    EXPECT_EQ(bytesOf(recording), QByteArray("growing"));
    EXPECT_FALSE(QFileInfo::exists(target("00000104.avi")));

    // Once the recording is over its file is an ordinary one: a whole export replaces it.
    desk.setRecording(false);
    markAt(0, 10);
    markAt(1, 25);
    dialogs.clear();
    dialogs.answerPath(recording);
    panel.BtExportar()->click();
    ASSERT_TRUE(exportEnded());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    const std::vector<int> numbers = frameNumbers(recording);
    ASSERT_FALSE(numbers.empty());
    EXPECT_NEAR(numbers.front(), 10, 1);
}

// The program killed in the middle of an export: nothing takes the chosen name (an earlier file stays
// as it was), and the temporary it left is removed when the export comes up again. The export runs in
// a second copy of this test program, killed outright.
TEST_F(ClipExportTest, AnExportKilledMidwayLeavesNoFileUnderItsNameAndItsLeftoverGoes) {
    const QString exported = target("killed.mkv");
    const QByteArray earlier(16 * 1024, 'e');
    for (const bool stood : {true, false}) {
        SCOPED_TRACE(stood ? "an earlier file stood" : "no file stood");
        QFile::remove(exported);
        if (stood) {
            ASSERT_TRUE(storage_testing::writeFile(exported, earlier));
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VARNEL_KILLED_EXPORT_TARGET", exported);
        // What the child makes for itself stays under this test's folder.
        const QString childTemp = out.filePath("child-tmp");
        QDir().mkpath(childTemp);
        environment.insert("TMPDIR", childTemp);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_filter=ClipExportTest.DISABLED_ExportsUntilKilled", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(child.waitForStarted(10000));
        QString temporary;
        const bool growing = waitUntil(
            [&] {
                const QStringList parts =
                    QDir(storage()).entryList({".killed.mkv.export-*.part"}, QDir::Files | QDir::Hidden);
                if (parts.size() != 1) return false;
                temporary = QDir(storage()).filePath(parts.front());
                return QFileInfo(temporary).size() > 64 * 1024;
            },
            90000);
        ASSERT_EQ(child.state(), QProcess::Running) << "the child ended by itself";
        child.kill();
        ASSERT_TRUE(child.waitForFinished(10000));
        ASSERT_TRUE(growing) << "the child never exported";
        if (stood)
            EXPECT_EQ(bytesOf(exported), earlier);
        else
            EXPECT_FALSE(QFileInfo::exists(exported));
        EXPECT_TRUE(QFileInfo::exists(temporary)) << "killed, it cleaned nothing";

        // The next start of the export cleans up after it.
        { exporting::ClipExport restarted(desk, nullptr, {}, nullptr); }
        EXPECT_TRUE(hiddenLeftovers().isEmpty()) << hiddenLeftovers().join(',').toStdString();
        if (stood) {
            EXPECT_EQ(bytesOf(exported), earlier);
        }
        QDir(childTemp).removeRecursively();
    }
}

// The second copy of the test above: exports the long clip to the file it is given and waits to be
// killed.
TEST_F(ClipExportTest, DISABLED_ExportsUntilKilled) {
    const QString exported = qEnvironmentVariable("VARNEL_KILLED_EXPORT_TARGET");
    ASSERT_FALSE(exported.isEmpty());
    play("00000001");
    dialogs.answerPath(exported);
    exporter->BtExportarClick();  // the whole clip: no cues, so the button is off
    ASSERT_EQ(writer.state(), engine::kStateRunning);
    waitUntil([] { return false; }, 60000);
}

}  // namespace
