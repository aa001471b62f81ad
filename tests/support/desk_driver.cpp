/*
 * Drives the application's main window through a list of operator steps and checks the results
 * after each one. deskSequence builds the steps from a seed by weighted random choice.
 * runDeskSequence hands them to a DeskRun: start sets up a fresh catalogue, storage folders and
 * settings in a temporary folder, run performs each step through act, and checkAfterStep compares
 * what the desk left behind with what the driver expects. The driver keeps its own record of
 * recordings, exports, clip files and copies, and uses it to judge file lengths, first pictures,
 * exported pictures, unchanged clip files, leftover files and, at Quiet steps, descriptor and
 * memory levels. LoopWatch times the window's event loop and DriverDialogs answers every dialog.
 * shrinkDeskSequence reruns shorter lists to find a smaller one that fails the same check, and
 * parseSteps and pasteableSteps turn step lists into text and back.
 */
#include "support/desk_driver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include "app/main_window.h"
#include "capture/recording_controller.h"
#include "catalogue/data_module.h"
#include "catalogue/schema.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "engine/consumers/writer.h"
#include "engine/core/formats.h"
#include "engine/media/media_info.h"
#include "engine/player/player.h"
#include "engine/player/playlist_item.h"
#include "engine/sources/live_source.h"
#include "export/clip_export.h"
#include "export/storage_browser.h"
#include "playback/player_controller.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"
#include "support/frame_stamp.h"
#include "support/media_fixtures.h"
#include "support/test_desk.h"
#include "support/wait.h"

namespace testing_support {

// faultNotYetMended reports only these three as open. Every other KnownFault that a check tests
// (delay ignored, export over a clip's file, deleting the recording's file, instant stop,
// interrupted export reported complete) counts as mended, so its checks run in full.
const std::vector<KnownFault> kFaultsNotYetMended = {
    KnownFault::PlayerWaitsOnTheWindowThread,
    KnownFault::ExportOfTheClipBeingRecordedIsEmpty,
    KnownFault::RecordingSoundShortUnderLoad,
};

// A linear search, which is enough for a list this short.
bool faultNotYetMended(KnownFault fault) {
    return std::find(kFaultsNotYetMended.begin(), kFaultsNotYetMended.end(), fault) !=
           kFaultsNotYetMended.end();
}

namespace {

// The desk's picture: QVGA at 29.97 pictures a second.
constexpr double kFps = 30000.0 / 1001.0;
// About 0.03337 s, so kRecordingLengthTolerance comes to about 0.167 s.
constexpr double kFrame = 1.0 / kFps;
// A recording's length against the time between REC and STOP: the writer starts and ends within a few
// pictures of the clicks.
constexpr double kRecordingLengthTolerance = 5 * kFrame;
// Recordings this short may end without a readable file while that fault is not mended.
constexpr double kInstantRecordingSeconds = 0.5;
// A recording's first picture against the picture the delay point named.
constexpr int kFirstPictureTolerance = 2;
// Descriptors a quiet desk may hold beyond the most it held at its first quiet points.
constexpr int kDescriptorSlack = 8;
// Memory a quiet desk may hold beyond what it held at its first quiet point.
constexpr long kResidentSlackKb = 200 * 1024;
// One MiB: the amount fingerprint hashes at each end of a file.
constexpr qint64 kFingerprintBytes = 1024 * 1024;
// Indexed by step.a % 3 in exportTo, so a step's a value picks the container.
const char* const kExportExtensions[] = {"avi", "mkv", "mp4"};

// Turns the application's UTF-8 caption and message constants into QString so they can be compared
// with widget texts and status texts.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// Reads the resident set size in kB from the Linux /proc file. It returns -1 when that file can't
// be opened or has no VmRSS line.
long residentKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    // For "VmRSS:    123456 kB", mid(6) drops the key, trimmed gives "123456 kB", and the first
    // space-separated word parses to 123456.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Counts the entries of the process's descriptor folder. QDir::System is needed because
// descriptors for pipes and sockets show up as links with no target, which QDir would otherwise
// hide.
int openDescriptors() {
    return static_cast<int>(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// What tells a file's content apart cheaply: size, modification time and the first and last megabyte.
struct Fingerprint {
    // When false, the other fields keep their defaults, so any two missing files compare equal.
    bool exists = false;
    qint64 size = 0;
    qint64 mtimeMs = 0;
    QByteArray hash;
    // Equal only when existence, size, modification time and the two-ended hash all match.
    bool operator==(const Fingerprint& o) const {
        return exists == o.exists && size == o.size && mtimeMs == o.mtimeMs && hash == o.hash;
    }
    // Used in failure texts; the hash is cut to its first 12 hex digits.
    QString describe() const {
        if (!exists) return QStringLiteral("missing");
        return QStringLiteral("%1 bytes, modified %2, %3")
            .arg(size)
            .arg(QDateTime::fromMSecsSinceEpoch(mtimeMs).toString(Qt::ISODateWithMs))
            .arg(QString::fromLatin1(hash.toHex().left(12)));
    }
};

// Returns an all-default Fingerprint for a missing path or for anything that is not a regular
// file. If the file exists but can't be opened, exists, size and time are still set and the hash
// stays empty.
Fingerprint fingerprint(const QString& path) {
    Fingerprint f;
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) return f;
    f.exists = true;
    f.size = info.size();
    f.mtimeMs = info.lastModified().toMSecsSinceEpoch();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        hash.addData(file.read(kFingerprintBytes));
        if (f.size > kFingerprintBytes) {
            // Starting at no less than kFingerprintBytes keeps the tail from overlapping the head.
            // For a 1.5 MiB file the seek goes to 1 MiB and reads the last 0.5 MiB; for a 3 MiB
            // file it goes to 2 MiB.
            file.seek(std::max(kFingerprintBytes, f.size - kFingerprintBytes));
            hash.addData(file.readAll());
        }
        f.hash = hash.result();
    }
    return f;
}

// SHA-1 of the whole file, used only by finishCopy. A file that can't be opened yields an empty
// array, so two such files compare equal.
QByteArray wholeHash(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    return hash.result();
}

// Seconds of the file's first video stream, as the engine's own inspection reads them; -1 when it
// cannot read the file.
double videoSeconds(const QString& path) {
    // Any of three outcomes gives -1: no media info, no video-duration key, or a value that does
    // not parse as a number.
    const auto info = engine::readMediaInfo(path.toStdString());
    if (!info) return -1.0;
    const auto found = info->find(engine::kInfoVideoDuration);
    if (found == info->end()) return -1.0;
    bool ok = false;
    const double seconds = QString::fromStdString(found->second).toDouble(&ok);
    return ok ? seconds : -1.0;
}

// Seconds of sound in `path`, as ffmpeg decodes it; -1 when it has none.
double audioSeconds(const QString& path) {
    // Decodes only the sound, downmixed to mono 16-bit 48 kHz raw samples on standard output. The
    // length in seconds is bytes / (2 × 48000); for example, 192000 bytes give 2.0 s.
    const ToolRun run = runTool("ffmpeg", {"-v", "error", "-nostdin", "-i", path, "-vn", "-ac", "1", "-ar",
                                           "48000", "-f", "s16le", "pipe:1"});
    // A tool that did not finish, a nonzero exit or empty output all mean there is no sound to
    // measure.
    if (!run.finished || run.exitCode != 0 || run.output.isEmpty()) return -1.0;
    return static_cast<double>(run.output.size()) / (2 * 48000);
}

// Waits by running the event loop through waitUntil instead of sleeping, so the window keeps
// handling events. The timeout of ms + 1000 leaves room for the condition to come true.
void waitFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    waitUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

// Formats up to count stamps starting at index from, stopping at the end of the vector, for
// failure texts.
QString stampsText(const std::vector<std::int64_t>& stamps, std::size_t from, std::size_t count) {
    QStringList parts;
    for (std::size_t i = from; i < stamps.size() && i < from + count; ++i)
        parts << QString::number(stamps[i]);
    return parts.join(' ');
}

// The window's event loop, timed by a short timer of its own: how late the timer comes is how long the
// window stood still. The driver's own checks (reading files back) are left out.
class LoopWatch {
public:
    // The timer fires every 10 ms and each tick restarts the clock. A normal tick therefore notes
    // about 10 ms, while a window busy for half a second notes about 500 ms at the next tick.
    LoopWatch() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            // The clock restarts even while paused, so a tick during a pause discards the paused
            // time instead of carrying it forward.
            const qint64 late = clock_.restart();
            if (paused_ == 0) note(late);
        });
        clock_.start();
        timer_.start();
    }
    // Resets only the per-step maximum; longest_ keeps the run's maximum across steps.
    void setStep(int step) {
        step_ = step;
        stepLongest_ = 0;
    }
    // The longest stall of the current step.
    qint64 stepLongest() const { return stepLongest_; }
    // The driver's own work between pause() and resume() does not count; calls nest.
    void pause() {
        // Only the outermost pause notes the time since the last tick; inner pauses just count up.
        if (paused_++ > 0) return;
        // The time up to here counts.
        note(clock_.elapsed());
    }
    void resume() {
        // Only the outermost resume restarts the clock, so driver work done while paused is not
        // noted at the next tick.
        if (--paused_ > 0) return;
        // Clamps to zero if resume was called more often than pause.
        paused_ = 0;
        clock_.restart();
    }
    qint64 longest() const { return longest_; }
    // Stalls noted apart: measured, not counted as the window's.
    void setApart(bool apart) { apart_ = apart; }
    qint64 longestApart() const { return longestApart_; }
    // Every stall raises the step's maximum. A stall during an apart step goes only into
    // longestApart_ and never into longest_, which is the value checkAfterStep compares with the
    // limit.
    void note(qint64 late) {
        stepLongest_ = std::max(stepLongest_, late);
        if (apart_) {
            longestApart_ = std::max(longestApart_, late);
            return;
        }
        if (late > longest_) {
            longest_ = late;
            longestStep_ = step_;
        }
    }
    int longestStep() const { return longestStep_; }

private:
    // A QTimer fires only while the event loop runs, which is why a late tick measures a stalled
    // loop.
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
    qint64 stepLongest_ = 0;
    qint64 longestApart_ = 0;
    bool apart_ = false;
    int longestStep_ = -1;
    int step_ = -1;
    // Depth of nested pause calls; ticks are noted only at depth zero.
    int paused_ = 0;
};

// The dialogs service of a driven desk: logs every question, answers a chooser with the one path the
// current step gives (none: cancelled), a message with its default button.
class DriverDialogs : public shell::Dialogs {
public:
    // kind is "message", "open", "save", "folder" or "color" as logged here, or "modal" as logged
    // by DeskRun's modal runner.
    struct Asked {
        QString kind;
        QString text;
    };
    // Installs itself as the shell's dialog service for its whole lifetime. Copying is deleted
    // because a copy's destructor would uninstall the service.
    DriverDialogs() { shell::Dialogs::install(this); }
    ~DriverDialogs() override { shell::Dialogs::install(nullptr); }
    DriverDialogs(const DriverDialogs&) = delete;
    DriverDialogs& operator=(const DriverDialogs&) = delete;

    // The path is handed to the next chooser only; take clears it.
    void setAnswer(const QString& path) { answer_ = path; }
    QList<Asked>& log() { return log_; }

    // Logs the text and returns the default button without showing anything.
    QMessageBox::StandardButton message(QWidget*, const QString&, const QString& text, QMessageBox::Icon,
                                        QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton defaultButton) override {
        log_.append({QStringLiteral("message"), text});
        return defaultButton;
    }
    QString openFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
        return take("open", caption);
    }
    QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&) override {
        return take("save", caption);
    }
    QString saveFile(QWidget*, const SaveRequest& request) override { return take("save", request.caption); }
    QString existingDirectory(QWidget*, const QString& caption, const QString&) override {
        return take("folder", caption);
    }
    // Logs the request and returns an invalid QColor.
    QColor color(QWidget*, const QColor&, const QString& caption) override {
        log_.append({QStringLiteral("color"), caption});
        return QColor();
    }

private:
    // std::exchange gives the answer to the first chooser and leaves an empty string for any later
    // one in the same action.
    QString take(const char* kind, const QString& caption) {
        log_.append({QString::fromLatin1(kind), caption});
        return std::exchange(answer_, QString());
    }
    QList<Asked> log_;
    QString answer_;
};

// Kept from REC until STOP, then checked by verifyRecording.
struct Recording {
    QString file;
    int step = 0;
    qint64 startedMs = 0;  // on the run's clock, when REC returned
    bool fromDelay = false;
    double delaySeconds = 0.0;  // the delay point's, as the buffer could give it at REC
    // Index of the live source's latest picture just before and just after the REC click; together
    // they bracket the picture REC saw.
    std::int64_t liveBefore = 0, liveAfter = 0;
    bool checkFirstPicture = true;
    bool deleted = false;  // the operator deleted its clip or its file
};

// The export being followed, until finishExport sees its writer closed or working on another file.
// source is the player's first item at the time of EXPORT; earlier is the target's fingerprint
// before the click.
struct Export {
    QString file;
    QString source;
    int step = 0;
    double in = 0.0, out = 0.0;
    // True when the export's source is the file still being recorded, whose pictures can't be
    // compared yet.
    bool sourceGrowing = false;
    Fingerprint earlier;
    bool interrupted = false;
    bool interruptedByExport = false;
    int interruptedStep = -1;
    // Status texts from this index on were shown after the interruption, and finishExport searches
    // them for the completion text.
    qsizetype statusesAtInterrupt = 0;  // status texts shown before it was ended
};

// sourceBefore lets finishCopy skip the comparison when the source changed while it was being
// copied.
struct Copy {
    QString source;
    QString destination;
    Fingerprint sourceBefore;
};

// One run: a fresh desk in a temporary folder, the steps, the checks.
class DeskRun {
public:
    // Starts the run clock used for recording timings; VARNEL_DESK_VERBOSE turns on per-step
    // output whatever the options say.
    explicit DeskRun(const DeskRunOptions& options) : options_(options) {
        clock_.start();
        if (qEnvironmentVariableIsSet("VARNEL_DESK_VERBOSE")) options_.verbose = true;
    }
    // Both writers are closed before the window is destroyed, and VARNEL_RENDERERS is put back to
    // its value before start, or unset if it had none.
    ~DeskRun() {
        if (window_) {
            // As the operator leaves: nothing running.
            window_->desk().recordingWriter().close();
            window_->desk().exportWriter().close();
        }
        window_.reset();
        if (hadRenderers_)
            qputenv("VARNEL_RENDERERS", oldRenderers_);
        else
            qunsetenv("VARNEL_RENDERERS");
    }

    // Must succeed before run is called; on failure, result carries the reason.
    bool start();
    void run(const DeskStep& step, int index);
    // Stays true after the first failure, since fail records only one.
    bool failed() const { return !result.passed; }
    DeskRunResult result;

private:
    // Looks up a control by object name anywhere under the window. A missing control fails the run
    // under "controls" and returns null, and every caller then returns without acting.
    template <typename T>
    T* w(const char* name) {
        T* found = window_->findChild<T*>(QString::fromLatin1(name));
        if (found == nullptr) fail("controls", QStringLiteral("no control named %1").arg(name));
        return found;
    }
    // Only the first failure is kept, together with the step it happened in; later calls do
    // nothing.
    void fail(const QString& check, const QString& what) {
        if (!result.passed) return;
        result.passed = false;
        result.failure = QStringLiteral("[%1] %2").arg(check, what);
        result.failedStep = step_;
    }
    // Tallies how many times each named check ran, for runSummary.
    void counted(const char* check) { ++result.checks[QString::fromLatin1(check)]; }
    // Milliseconds since the DeskRun was made; recording start and stop times are taken on this
    // clock.
    qint64 now() const { return clock_.elapsed(); }

    void act(const DeskStep& step);
    void checkAfterStep();

    // Actions.
    void rec(const DeskStep& step);
    void stopRec();
    void exportTo(const DeskStep& step);
    void storageDelete();
    void storageCopy();
    void deleteClip();
    void typedCues(int inMs, int outMs);
    void quiet();
    void showPage(const char* name);
    void clickRow(QAbstractItemView* view, const QModelIndex& index, bool twice);
    void keys(Qt::Key key, int times);
    // A running export is about to be ended by the operator: by PLAY or STOP, or by another EXPORT.
    void markExportInterrupted(bool byExport = false);

    // Checks.
    void verifyRecording(Recording& recording, qint64 stoppedMs);
    void finishExport();
    void finishCopy();
    void checkMessages();
    void checkClipFiles();
    void checkStorageFiles();
    void sampleQuiet();
    bool rowFor(const QString& file);
    const std::vector<std::int64_t>& stampsOf(const QString& file);
    QString selectedStorageFile();

    DeskRunOptions options_;
    QElapsedTimer clock_;
    // Owns the temporary folder with the catalogue, Storage and Copies; it goes away with the
    // DeskRun.
    std::unique_ptr<QTemporaryDir> root_;
    QString storage_, copies_;
    std::unique_ptr<DriverDialogs> dialogs_;
    std::unique_ptr<LoopWatch> loop_;
    // Declared after dialogs_ and loop_, so it is destroyed before them; the destructor also
    // resets it explicitly.
    std::unique_ptr<app::TFrmPrincipal> window_;
    QByteArray oldRenderers_;
    bool hadRenderers_ = false;
    // The index of the step being run, or -1 before the first; fail stores it as failedStep.
    int step_ = -1;

    // What the steps have made, as the driver knows it.
    std::optional<Recording> recording_;
    // Used by RecUsed to pick a code already used.
    std::vector<QString> recordings_;           // every recording's file, in order
    // Each file's expected fingerprint; checkClipFiles fails the run when any of them changes, so
    // an entry must be erased whenever the operator legitimately deletes the file.
    std::map<QString, Fingerprint> clipFiles_;  // catalogued clips' files, closed, not deleted
    // Picture stamps per file, read once by stampsOf. An entry is erased whenever its file may
    // have been rewritten.
    std::map<QString, std::vector<std::int64_t>> stamps_;
    std::optional<Export> export_;
    std::vector<QString> exports_;  // files of finished exports
    std::optional<Copy> copy_;
    // File names that checkStorageFiles skips when it looks for unreadable media.
    std::set<QString> unreadable_;      // names of recordings' files the known fault left unreadable
    bool recordedBeforeDelay_ = false;  // a recording was made before "Pré REC" first went on
    bool delayEverOn_ = false;
    int exportCount_ = 0;
    // Counts sampleQuiet calls; the first two set the baselines.
    int quietPoints_ = 0;
    int descriptorsBase_ = -1;
    long residentBase_ = -1;
    // Index in the dialog log up to which checkMessages has already judged entries.
    int messagesSeen_ = 0;
    // Cleared at the start of each step. A message passes if it contains any of these texts, so an
    // empty string allows every message.
    QStringList allowed_;  // texts a message of this step may contain
    // Every status text the desk requested, in order.
    QStringList statuses_;
};

}  // namespace

// The loop watch is paused for the whole setup, so start-up stalls are not counted against the
// window.
bool DeskRun::start() {
    loop_ = std::make_unique<LoopWatch>();
    loop_->pause();
    // VARNEL_TEST_TMP can place the run's folder elsewhere than the system temporary folder.
    const QString base = qEnvironmentVariable("VARNEL_TEST_TMP", QDir::tempPath());
    root_ = std::make_unique<QTemporaryDir>(QDir(base).filePath("desk-XXXXXX"));
    if (!root_->isValid()) {
        fail("start", "no temporary folder");
        return false;
    }
    storage_ = root_->filePath("Storage");
    copies_ = root_->filePath("Copies");
    QDir().mkpath(storage_);
    QDir().mkpath(copies_);
    const QString catalogueFile = root_->filePath("ferrow.mdb");
    // A new empty catalogue for each run, so earlier runs leave no rows behind.
    catalogue::createEmptyCatalogue(catalogueFile);

    using namespace shell::settings;
    // Positions of the QVGA 29.97 and 48 kHz stereo formats in the application's lists, the same
    // formats kFps and audioSeconds assume.
    const QString video = QString::number(videoFormatPosition(engine::kVideoQvga2997));
    const QString audio = QString::number(audioFormatPosition(engine::kAudio48k16Stereo));
    // Written to the settings store before the window object is created.
    const std::pair<const char*, QString> settings[] = {
        {kDatabase, catalogueFile}, {kStorage, storage_},   {kStorageDestRoot, copies_},
        {kVideoFormat, video},      {kAudioFormat, audio},  {kVideoFormatOut, video},
        {kAudioFormatOut, audio},   {kInterrogar, "0"},     {kDelayQuality, "60"},
        {kExtensao, "avi"},         {kParametrosCodec, ""}, {kPreviewAudioIngest, "0"},
        {kPreviewAudioPlayer, "0"}, {kAudioRemapMode, "0"},
    };
    // Each pair is written through the shell's settings accessor in write mode.
    for (const auto& [name, value] : settings) shell::acessaRegistro(kWrite, name, value);
    // Output devices that take what they receive and drop it.
    hadRenderers_ = qEnvironmentVariableIsSet("VARNEL_RENDERERS");
    oldRenderers_ = qgetenv("VARNEL_RENDERERS");
    qputenv("VARNEL_RENDERERS", "Discard A,Discard B");

    dialogs_ = std::make_unique<DriverDialogs>();
    window_ = std::make_unique<app::TFrmPrincipal>();
    // The runner only logs the dialog's object name. checkMessages treats "modal" entries like
    // messages, so an unexpected dialog fails the step.
    window_->setModalRunner([this](QDialog* dialog) {
        dialogs_->log().append({QStringLiteral("modal"), dialog->objectName()});
    });
    // A false return ends the start; the window is still destroyed by the destructor.
    if (!window_->FormCreate()) {
        fail("start", "the window could not make its engine objects");
        return false;
    }
    // A machine with a capture card would start on it; the desk runs on the built-in sources.
    engine::LiveSource& source = window_->desk().liveSource();
    source.selectDevice(engine::kDeviceVideo, "Test pattern");
    source.selectDevice(engine::kDeviceAudio, "Test tone");
    window_->show();
    window_->activateWindow();
    // Waits up to 20 s for the main menu to be attached, which this code takes as the end of the
    // first show.
    if (!waitUntil([&] { return window_->isMainMenuAttached(); }, 20000)) {
        fail("start", "the window's first show did not end");
        return false;
    }
    // Without an active window the arrow keys reach no action; the other steps go on all the same.
    (void)QTest::qWaitForWindowActive(window_.get(), 2000);
    // Status texts are collected from here on; finishExport looks among them for the completion
    // text of an interrupted export.
    QObject::connect(&window_->desk(), &app::Desk::statusTextRequested, window_.get(),
                     [this](const QString& status) { statuses_ << status; });
    // More than five pictures from the test source show the live path is running before any step
    // uses it.
    if (!waitUntil([&] { return source.property(engine::kPropStatVideoFrames).toLongLong() > 5; }, 20000)) {
        fail("start", "the live source delivers no pictures");
        return false;
    }
    // allowed_ is empty here, so any message or modal dialog during start-up fails the run.
    checkMessages();
    loop_->resume();
    return result.passed;
}

// Each step runs in this order: act, then pause the loop watch, check, resume. Checks therefore
// run after every step, and their file reading is not counted as window stalls.
void DeskRun::run(const DeskStep& step, int index) {
    step_ = index;
    loop_->setStep(index);
    allowed_.clear();
    // Counted per action name even when the action ends up doing nothing.
    ++result.actions[deskActName(step.act)];
    QElapsedTimer took;
    took.start();
    // Actions that open or seek the player: their stalls are the player's known wait, measured apart.
    const bool playerWaits =
        faultNotYetMended(KnownFault::PlayerWaitsOnTheWindowThread) &&
        (step.act == DeskAct::Play || step.act == DeskAct::Pause || step.act == DeskAct::OpenRow ||
         step.act == DeskAct::KeyLeft || step.act == DeskAct::KeyRight || step.act == DeskAct::Scrub ||
         step.act == DeskAct::ExportNew || step.act == DeskAct::ExportOverExport ||
         step.act == DeskAct::ExportOverClip || step.act == DeskAct::ExportOverRecording);
    // Stalls during player-opening actions go to longestApart_ while PlayerWaitsOnTheWindowThread
    // is listed as open.
    loop_->setApart(playerWaits);
    // An exception from an action is logged as a message, so checkMessages fails the step unless
    // the text is allowed.
    try {
        act(step);
    } catch (const std::exception& error) {
        // What the application's default error box would show.
        dialogs_->log().append({QStringLiteral("message"), QString::fromUtf8(error.what())});
    }
    // Stalls up to this point still count against the step; setApart(false) after the pause makes
    // later steps count normally.
    loop_->pause();
    loop_->setApart(false);
    checkAfterStep();
    loop_->resume();
    ++result.stepsRun;
    if (options_.verbose)
        std::fprintf(stderr, "step %d %s %d %d (%lld ms, longest stall %lld ms): %s\n", index,
                     qPrintable(deskActName(step.act)), step.a, step.b,
                     static_cast<long long>(took.elapsed()), static_cast<long long>(loop_->stepLongest()),
                     result.passed ? "ok" : qPrintable(result.failure));
}

// ---- Actions ----------------------------------------------------------------------------------------

void DeskRun::showPage(const char* name) {
    // Selects the first tab that is the named widget or contains it. processEvents lets the tab
    // change take effect before a click on a control inside it. If no tab matches, the current one
    // stays.
    auto* pages = w<QTabWidget>("PageControlSetup");
    if (pages == nullptr) return;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == QLatin1String(name) ||
            pages->widget(i)->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr) {
            pages->setCurrentIndex(i);
            QCoreApplication::processEvents();
            return;
        }
}

// Scrolling first makes visualRect fall inside the viewport. For an open, a single click comes
// before the double click, as a mouse would produce.
void DeskRun::clickRow(QAbstractItemView* view, const QModelIndex& index, bool twice) {
    view->scrollTo(index);
    QCoreApplication::processEvents();
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (twice) QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// Focuses BtPlay and sends keys to whatever then has focus, falling back to the button itself. At
// least one key is sent even when times is 0.
void DeskRun::keys(Qt::Key key, int times) {
    // The keys go where the focus is; a button keeps them for the window's arrow actions.
    QPushButton* play = w<QPushButton>("BtPlay");
    if (play == nullptr) return;
    play->setFocus(Qt::OtherFocusReason);
    QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : play;
    for (int i = 0; i < std::max(1, times); ++i) QTest::keyClick(target, key);
}

// Records only the first interruption of an export, and only while its writer is not closed. An
// export that has already ended is therefore never marked.
void DeskRun::markExportInterrupted(bool byExport) {
    if (export_ && !export_->interrupted && window_->desk().exportWriter().state() != engine::kStateClosed) {
        export_->interrupted = true;
        export_->interruptedByExport = byExport;
        export_->interruptedStep = step_;
        // From this index on, statuses_ holds the texts shown after the interruption.
        export_->statusesAtInterrupt = statuses_.size();
    }
}

// Each case finds its controls by name and returns early when one is missing or disabled, so a
// step that can't act is simply skipped.
void DeskRun::act(const DeskStep& step) {
    app::Desk& desk = window_->desk();
    switch (step.act) {
        case DeskAct::RecTyped:
        case DeskAct::RecEmpty:
        case DeskAct::RecUsed:
            rec(step);
            break;
        case DeskAct::StopRec:
            stopRec();
            break;
        case DeskAct::DelaySwitch: {
            auto* box = w<QCheckBox>("CheckBoxDelay");
            if (box == nullptr) return;
            showPage("GBRec");
            box->click();
            // Set once, when the box first turns on. recordedBeforeDelay_ tells whether any
            // recording, finished or running, came before, and rec uses it to decide
            // checkFirstPicture.
            if (box->isChecked() && !delayEverOn_) {
                delayEverOn_ = true;
                recordedBeforeDelay_ = !recordings_.empty() || recording_.has_value();
            }
            break;
        }
        case DeskAct::DelayPoint: {
            // The target runs from the bar's minimum to min(maximum, 3). With minimum -20 and
            // maximum 5, high is 3, and a = 500 gives -20 + lround(23 × 0.5) = -20 + 12 = -8. rec
            // later reads that as 8 s back.
            auto* bar = w<QSlider>("trackBarSeek");
            if (bar == nullptr || !bar->isEnabled()) return;
            // From the oldest moment held to a little right of real time.
            const int low = bar->minimum();
            const int high = std::min(bar->maximum(), 3);
            bar->setValue(low + static_cast<int>(std::lround((high - low) * (step.a % 1001) / 1000.0)));
            break;
        }
        case DeskAct::Quality: {
            auto* spin = w<QSpinBox>("numericDelayQuality");
            // Sets the quality to a value from 20 to 100.
            if (spin != nullptr) spin->setValue(20 + step.a % 81);
            break;
        }
        // Only with the delay on. It waits until the source reports at least 1 to 20 s buffered,
        // giving up after that many seconds plus 10 s.
        case DeskAct::WaitBuffered: {
            auto* box = w<QCheckBox>("CheckBoxDelay");
            if (box == nullptr || !box->isChecked()) return;
            const double wanted = std::clamp(step.a, 1, 20);
            waitUntil(
                [&] { return desk.liveSource().property(engine::kPropDelayAvailable).toDouble() >= wanted; },
                static_cast<int>(wanted * 1000) + 10000);
            break;
        }
        // The export is marked interrupted before the click, because the click itself may end it.
        case DeskAct::Play:
            markExportInterrupted();
            if (auto* b = w<QPushButton>("BtPlay")) b->click();
            break;
        case DeskAct::Pause:
            if (auto* b = w<QPushButton>("BtPausa")) b->click();
            break;
        case DeskAct::StopPlay:
            markExportInterrupted();
            if (auto* b = w<QPushButton>("BtStop")) b->click();
            break;
        case DeskAct::KeyLeft:
            // Sends one to five arrow presses.
            keys(Qt::Key_Left, 1 + step.a % 5);
            break;
        case DeskAct::KeyRight:
            keys(Qt::Key_Right, 1 + step.a % 5);
            break;
        // The handle's position comes from the style for the bar's current value. The press lands
        // on the handle, so the bar sees a drag; setValue then moves it, clamped to the bar's
        // range, and the release follows 60 ms later.
        case DeskAct::Scrub: {
            auto* bar = w<QSlider>("TBPlay");
            if (bar == nullptr) return;
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = bar->orientation();
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.sliderPosition = bar->sliderPosition();
            option.sliderValue = bar->value();
            const QPoint handle =
                bar->style()
                    ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, bar)
                    .center();
            // Held on the handle, the bar moved to the place, let go.
            QTest::mousePress(bar, Qt::LeftButton, {}, handle);
            bar->setValue(step.a % 1001);
            waitFor(60);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, handle);
            break;
        }
        case DeskAct::PickRow:
        case DeskAct::OpenRow: {
            showPage("DBGrid1");
            auto* grid = w<QTableView>("DBGrid1");
            // Does nothing when the grid has no rows. The row is step.a modulo the row count, and
            // only OpenRow double clicks, which can end a running export.
            if (grid == nullptr || grid->model() == nullptr || grid->model()->rowCount() == 0) return;
            if (step.act == DeskAct::OpenRow) markExportInterrupted();
            const int row = step.a % grid->model()->rowCount();
            clickRow(grid, grid->model()->index(row, 0), step.act == DeskAct::OpenRow);
            break;
        }
        case DeskAct::CueIn:
            if (auto* b = w<QPushButton>("BtCueIn")) b->click();
            break;
        case DeskAct::CueOut:
            if (auto* b = w<QPushButton>("btCueOut")) b->click();
            break;
        case DeskAct::TypedCues:
            typedCues(step.a, step.b);
            break;
        case DeskAct::ClearCues:
            // A click on the total-length label is how the operator clears the cues here.
            if (auto* total = w<QLabel>("LblDuracao")) QTest::mouseClick(total, Qt::LeftButton);
            break;
        case DeskAct::ExportNew:
        case DeskAct::ExportOverExport:
        case DeskAct::ExportOverClip:
        case DeskAct::ExportOverRecording:
            exportTo(step);
            break;
        case DeskAct::WaitExportEnd:
            if (export_) {
                // With no cue length, 60 s is assumed; the wait allows that length plus 20 s for
                // the writer to close.
                const double length = export_->out > export_->in ? export_->out - export_->in : 60.0;
                waitUntil([&] { return desk.exportWriter().state() == engine::kStateClosed; },
                          static_cast<int>(length * 1000) + 20000);
            }
            break;
        case DeskAct::StoragePickClick: {
            showPage("FileListBoxIngest");
            auto* list = w<QListView>("FileListBoxIngest");
            if (list == nullptr || list->model() == nullptr || list->model()->rowCount() == 0) return;
            // The row is step.a modulo the number of listed files.
            clickRow(list, list->model()->index(step.a % list->model()->rowCount(), 0), false);
            break;
        }
        case DeskAct::StoragePickKey: {
            showPage("FileListBoxIngest");
            auto* list = w<QListView>("FileListBoxIngest");
            if (list == nullptr) return;
            list->setFocus(Qt::OtherFocusReason);
            // Sends one to three Down presses to the list.
            for (int i = 0; i < 1 + step.a % 3; ++i) QTest::keyClick(list, Qt::Key_Down);
            break;
        }
        case DeskAct::StorageDelete:
            storageDelete();
            break;
        case DeskAct::StorageCopy:
            storageCopy();
            break;
        case DeskAct::WaitCopyEnd:
            // A copy is taken as running while the button's caption differs from the plain copy
            // caption; the wait lasts up to 30 s.
            if (auto* copy = w<QPushButton>("BtCopiar"))
                waitUntil([&] { return copy->text() == text(exporting::kCaptionCopy); }, 30000);
            break;
        case DeskAct::OutputSwitch:
            showPage("checkBoxOutput");
            if (auto* box = w<QCheckBox>("checkBoxOutput")) box->click();
            break;
        case DeskAct::TypeTitle: {
            showPage("DBEdit6");
            auto* title = w<QLineEdit>("DBEdit6");
            if (title == nullptr || !title->isEnabled() || title->isReadOnly()) return;
            title->setFocus(Qt::OtherFocusReason);
            // Selecting all first makes the typed title replace the old one.
            title->selectAll();
            QTest::keyClicks(title, QStringLiteral("TITULO %1").arg(step.a));
            break;
        }
        case DeskAct::SaveClip:
            if (auto* b = w<QPushButton>("btsalvar")) b->click();
            break;
        case DeskAct::CancelEdit:
            if (auto* b = w<QToolButton>("DBNavigator4Cancel")) b->click();
            break;
        case DeskAct::DeleteClip:
            deleteClip();
            break;
        case DeskAct::Wait:
            // Waits between 0 and 5 s.
            waitFor(std::clamp(step.a, 0, 5000));
            break;
        case DeskAct::Quiet:
            quiet();
            break;
    }
}

// RecTyped types a code from "1" to "60", RecUsed retypes the base name of an earlier recording's
// file, and RecEmpty leaves the box empty.
void DeskRun::rec(const DeskStep& step) {
    app::Desk& desk = window_->desk();
    auto* code = w<QLineEdit>("EdCodigo");
    auto* button = w<QPushButton>("BtRec");
    auto* delay = w<QCheckBox>("CheckBoxDelay");
    auto* bar = w<QSlider>("trackBarSeek");
    if (code == nullptr || button == nullptr || delay == nullptr || bar == nullptr) return;
    QString typed;
    if (step.act == DeskAct::RecTyped) typed = QString::number(1 + step.a % 60);
    if (step.act == DeskAct::RecUsed && !recordings_.empty())
        typed = QFileInfo(recordings_[step.a % recordings_.size()]).completeBaseName();
    // A click in the code box empties it; then the code is typed.
    QTest::mouseClick(code, Qt::LeftButton);
    if (!typed.isEmpty()) QTest::keyClicks(code, typed);

    // The clip warning is allowed only while the clip dataset is being edited or inserted; the
    // "already exists" refusal is always allowed for REC.
    const data::Dataset& clips = desk.dataModule().Sql_Clips();
    if (clips.state() == data::Dataset::State::Edit || clips.state() == data::Dataset::State::Insert)
        allowed_ << text(capture::kClipInEditWarning);
    // A code whose file is there already is refused with a message.
    allowed_ << QStringLiteral("já existe");

    const bool wasRecording = desk.isRecording();
    // The frame count minus one is the index of the latest live picture.
    const auto liveFrame = [&] {
        return desk.liveSource().property(engine::kPropStatVideoFrames).toLongLong() - 1;
    };
    const bool fromDelay = delay->isChecked();
    const double available = desk.liveSource().property(engine::kPropDelayAvailable).toDouble();
    // The bar's value is minus the seconds back, so a value of -8 asks for 8 s.
    const double requested = -bar->value();
    const std::int64_t before = liveFrame();
    button->click();
    const std::int64_t after = liveFrame();
    // Nothing is recorded when a recording was already running or when REC did not start one, for
    // example after a refused code.
    if (wasRecording || !desk.isRecording()) return;

    Recording r;
    r.file = desk.arquivoGravacao();
    r.step = step_;
    r.startedMs = now();
    r.fromDelay = fromDelay;
    // Clamped to what the buffer held at REC. A request for 8 s with only 5 s buffered is checked
    // as 5 s.
    r.delaySeconds = fromDelay ? std::clamp(requested, 0.0, available) : 0.0;
    r.liveBefore = before;
    r.liveAfter = after;
    // With the list as it stands, DelayIgnoredAfterEarlierRecording is not in kFaultsNotYetMended,
    // so this is always true.
    r.checkFirstPicture = !(fromDelay && recordedBeforeDelay_ &&
                            faultNotYetMended(KnownFault::DelayIgnoredAfterEarlierRecording));
    recording_ = r;
    recordings_.push_back(r.file);
    // A file written over is a clip's file changed.
    if (clipFiles_.count(r.file) != 0)
        fail("clip files", QStringLiteral("REC reuses the file %1 of a clip").arg(r.file));
}

// The stop time is taken before the click, matching the start time taken after REC returned.
// Verification runs with the loop watch paused, since reading the file back is driver work.
void DeskRun::stopRec() {
    auto* button = w<QPushButton>("BtStopRec");
    if (button == nullptr) return;
    const bool wasRecording = window_->desk().isRecording();
    const qint64 stoppedMs = now();
    button->click();
    if (!wasRecording || !recording_) return;
    // After a click on STOP with a recording running, the desk must no longer be recording.
    if (window_->desk().isRecording()) {
        fail("recording", "STOP left the recording running");
        return;
    }
    Recording r = *std::exchange(recording_, std::nullopt);
    loop_->pause();
    verifyRecording(r, stoppedMs);
    loop_->resume();
}

// Writes both cues, in seconds, into the current clip row and saves with the button. Does nothing
// when the clip dataset is inactive or empty.
void DeskRun::typedCues(int inMs, int outMs) {
    data::Dataset& clips = window_->desk().dataModule().Sql_Clips();
    if (!clips.isActive() || clips.isEmpty()) return;
    showPage("btsalvar");
    clips.edit();
    clips.field(QStringLiteral("CUE_IN")).setAsFloat(inMs / 1000.0);
    clips.field(QStringLiteral("CUE_OUT")).setAsFloat(outMs / 1000.0);
    if (auto* save = w<QPushButton>("btsalvar")) save->click();
}

// The target is a finished export, a clip's file or the running recording's file by act; otherwise
// a new Storage name export<N> with the extension picked by step.a.
void DeskRun::exportTo(const DeskStep& step) {
    app::Desk& desk = window_->desk();
    auto* button = w<QPushButton>("BtExportar");
    if (button == nullptr) return;
    QString file;
    switch (step.act) {
        case DeskAct::ExportOverExport:
            if (!exports_.empty()) file = exports_[step.a % exports_.size()];
            break;
        case DeskAct::ExportOverClip: {
            // ExportOverwritesClipFile is not in the list, so these exports over clip files are
            // attempted.
            if (faultNotYetMended(KnownFault::ExportOverwritesClipFile) || clipFiles_.empty()) return;
            auto it = clipFiles_.begin();
            std::advance(it, step.a % clipFiles_.size());
            file = it->first;
            // An empty string is contained in every text, so any message is allowed during this
            // step.
            allowed_ << QString();  // the program may refuse it, in its own words
            break;
        }
        case DeskAct::ExportOverRecording:
            if (faultNotYetMended(KnownFault::ExportOverwritesClipFile) || !recording_) return;
            file = recording_->file;
            allowed_ << QString();
            break;
        default:
            break;
    }
    if (file.isEmpty())
        file = QDir(storage_).filePath(
            QStringLiteral("export%1.%2").arg(++exportCount_).arg(kExportExtensions[step.a % 3]));
    if (options_.verbose)
        std::fprintf(stderr, "  EXPORT %s, cues %.3f to %.3f, player holds %d items\n",
                     button->isEnabled() ? "enabled" : "disabled", window_->player()->cueIn(),
                     window_->player()->cueOut(), desk.player().itemCount());
    // The click on a disabled button is still made, to show that it does nothing.
    if (!button->isEnabled()) {
        button->click();  // nothing happens
        return;
    }
    // A new EXPORT ends any running one, so that one is marked as ended by an export.
    markExportInterrupted(true);
    const double in = window_->player()->cueIn();
    const double out = window_->player()->cueOut();
    const Fingerprint earlier = fingerprint(file);
    const qsizetype asked = dialogs_->log().size();
    // The answer is set only for this click, so no later chooser receives the path.
    dialogs_->setAnswer(file);
    button->click();
    dialogs_->setAnswer(QString());
    // A running export this one ended is done with before this one is followed.
    if (export_) finishExport();
    // The name was chosen and nothing was said against it: an export ran, however short.
    const QList<DriverDialogs::Asked> after = dialogs_->log().mid(asked);
    const bool chosen =
        std::any_of(after.cbegin(), after.cend(), [](const auto& a) { return a.kind == "save"; });
    const bool refused =
        std::any_of(after.cbegin(), after.cend(), [](const auto& a) { return a.kind == "message"; });
    const bool running =
        desk.exportWriter().state() != engine::kStateClosed && window_->clipExport()->exportFile() == file;
    // Nothing is followed when the writer isn't running on this file and either no save chooser
    // was shown or a message was. An export that ran and closed within the click is still
    // followed.
    if (!running && (!chosen || refused)) return;
    Export e;
    e.file = file;
    e.step = step_;
    e.in = in;
    e.out = out;
    e.earlier = earlier;
    if (desk.player().itemCount() > 0)
        if (const auto item = desk.player().item(0)) e.source = item->source();
    // An export whose source is the file still being recorded has no picture list to compare with.
    e.sourceGrowing = recording_ && e.source == recording_->file;
    export_ = e;
}

// Joins the first selected entry's text with the Storage folder; returns empty when nothing is
// selected.
QString DeskRun::selectedStorageFile() {
    auto* list = w<QListView>("FileListBoxIngest");
    if (list == nullptr || list->selectionModel() == nullptr) return {};
    const QModelIndexList picked = list->selectionModel()->selectedIndexes();
    if (picked.isEmpty()) return {};
    return QDir(storage_).filePath(picked.first().data().toString());
}

// The folder's files are listed before the click. Afterwards only the picked file may be missing,
// and its disappearance takes it off the clip and export lists. Removing any other file, or the
// file being recorded, fails the run.
void DeskRun::storageDelete() {
    auto* button = w<QPushButton>("BtDeletarIngest");
    if (button == nullptr) return;
    showPage("BtDeletarIngest");
    const QString picked = selectedStorageFile();
    // StorageDeleteOfRecordingFile is not in the list, so this early return never happens with the
    // list as it stands.
    if (recording_ && picked == recording_->file &&
        faultNotYetMended(KnownFault::StorageDeleteOfRecordingFile))
        return;
    // A file being copied is kept with a word; so may be the file being recorded.
    allowed_ << QStringLiteral("está sendo copiado") << QStringLiteral("gravad");
    // Every file of the folder but the picked one stays.
    std::map<QString, bool> there;
    for (const QString& name : QDir(storage_).entryList(QDir::Files))
        there[QDir(storage_).filePath(name)] = true;
    button->click();
    for (const auto& [file, existed] : there) {
        if (QFileInfo::exists(file)) continue;
        if (file != picked) {
            fail("storage delete", QStringLiteral("deleting %1 removed %2").arg(picked, file));
            return;
        }
        // The operator's own deletion of that file.
        clipFiles_.erase(file);
        exports_.erase(std::remove(exports_.begin(), exports_.end(), file), exports_.end());
        if (recording_ && recording_->file == file) {
            fail("storage delete", QStringLiteral("the file being recorded, %1, was deleted").arg(file));
            return;
        }
    }
}

// Only a copy that this click started is followed: one was not already running, a file was picked,
// and the caption turned to "cancel copy". A click during a copy is not followed.
void DeskRun::storageCopy() {
    auto* button = w<QPushButton>("BtCopiar");
    if (button == nullptr) return;
    showPage("BtCopiar");
    // The caption differs from the plain copy caption while a copy is running.
    const bool running = button->text() != text(exporting::kCaptionCopy);
    const QString picked = selectedStorageFile();
    allowed_ << QStringLiteral("ainda está sendo gravado") << QStringLiteral("Cancelar a cópia");
    const Fingerprint before = fingerprint(picked);
    button->click();
    if (running || picked.isEmpty() || button->text() != text(exporting::kCaptionCancelCopy)) return;
    copy_ = Copy{picked, QDir(copies_).filePath(QFileInfo(picked).fileName()), before};
}

// The clip's ID and file are read before the click. The driver forgets the file only when the
// catalogue no longer has that ID, so a refused or cancelled deletion keeps it under watch.
void DeskRun::deleteClip() {
    auto* button = w<QToolButton>("DBNavigator4Delete");
    data::Dataset& clips = window_->desk().dataModule().Sql_Clips();
    if (button == nullptr || !clips.isActive() || clips.isEmpty() || !button->isEnabled()) return;
    showPage("DBNavigator4Delete");
    const QVariant id = clips.field(QStringLiteral("ID")).value();
    const QString file = clips.field(QStringLiteral("ARQUIVO")).asString();
    button->click();
    QSqlQuery still(window_->desk().dataModule().conexao().database());
    still.prepare(QStringLiteral("select count(*) from clips where ID = ?"));
    still.addBindValue(id);
    if (!still.exec() || !still.next() || still.value(0).toInt() != 0) return;
    // The clip's own deletion: its file may go with it.
    clipFiles_.erase(file);
    // A recording whose clip is deleted while it runs gets only counted at STOP, not checked.
    if (recording_ && recording_->file == file) recording_->deleted = true;
}

// Brings the desk to rest in a fixed order. Recording stops; the running export is waited for and
// checked before STOP, so it is not cut short; the copy ends; then the player, output and delay go
// off. After half a second the resource levels are sampled.
void DeskRun::quiet() {
    app::Desk& desk = window_->desk();
    if (desk.isRecording()) stopRec();
    if (export_) {
        act({DeskAct::WaitExportEnd});
        finishExport();
    }
    act({DeskAct::WaitCopyEnd});
    if (copy_) finishCopy();
    markExportInterrupted();
    if (auto* stop = w<QPushButton>("BtStop")) stop->click();
    if (auto* output = w<QCheckBox>("checkBoxOutput"); output != nullptr && output->isChecked())
        output->click();
    if (auto* delay = w<QCheckBox>("CheckBoxDelay"); delay != nullptr && delay->isChecked()) delay->click();
    waitFor(500);
    loop_->pause();
    sampleQuiet();
    loop_->resume();
}

// ---- Checks -----------------------------------------------------------------------------------------

bool DeskRun::rowFor(const QString& file) {
    QSqlQuery query(window_->desk().dataModule().conexao().database());
    query.prepare(QStringLiteral("select count(*) from clips where ARQUIVO = ?"));
    query.addBindValue(file);
    return query.exec() && query.next() && query.value(0).toInt() > 0;
}

// Reads a file's picture stamps once and caches them until stamps_.erase. Map entries keep their
// address when others are added.
const std::vector<std::int64_t>& DeskRun::stampsOf(const QString& file) {
    auto found = stamps_.find(file);
    if (found == stamps_.end()) found = stamps_.emplace(file, fileStamps(file)).first;
    return found->second;
}

// Checks a finished recording: it has a catalogue row, its picture length matches REC to STOP
// within five pictures, its sound matches its picture, and its first picture matches the live or
// delayed picture at REC. The file is then recorded as a clip file that must not change.
void DeskRun::verifyRecording(Recording& r, qint64 stoppedMs) {
    ++result.recordings;
    if (r.deleted) return;
    // The file was just written, so any cached stamps are stale.
    stamps_.erase(r.file);
    counted("recording has its row");
    if (!rowFor(r.file))
        fail("recording", QStringLiteral("no catalogue row for %1 (REC at step %2)").arg(r.file).arg(r.step));
    counted("recording file length");
    // For example, REC at 10000 ms and STOP at 13000 ms give 3.000 s. Picture of 2.900 s passes,
    // while 2.800 s is off by more than about 0.167 s and fails.
    const double ran = (stoppedMs - r.startedMs) / 1000.0;
    const double seconds = videoSeconds(r.file);
    if (seconds < 0) {
        // InstantStopLeavesUnreadableFile is not listed as open, so an unreadable recording fails
        // even when it was shorter than half a second.
        if (ran < kInstantRecordingSeconds &&
            faultNotYetMended(KnownFault::InstantStopLeavesUnreadableFile)) {
            counted("recording file (left out: fault not yet mended)");
            stamps_.erase(r.file);
            unreadable_.insert(QFileInfo(r.file).fileName());
            clipFiles_[r.file] = fingerprint(r.file);
            return;
        }
        fail("recording", QStringLiteral("%1 (REC at step %2, %3 s before STOP) cannot be read; %4 bytes")
                              .arg(r.file)
                              .arg(r.step)
                              .arg(ran, 0, 'f', 3)
                              .arg(QFileInfo(r.file).size()));
        return;
    }
    if (std::abs(seconds - ran) > kRecordingLengthTolerance)
        fail("recording length",
             QStringLiteral("%1 holds %2 s of picture; REC to STOP took %3 s (REC at step %4)")
                 .arg(r.file)
                 .arg(seconds, 0, 'f', 3)
                 .arg(ran, 0, 'f', 3)
                 .arg(r.step));
    counted("recording sound length");
    const double sound = audioSeconds(r.file);
    // The tolerance is two pictures plus 20 ms, about 0.087 s. RecordingSoundShortUnderLoad is
    // listed as open, so a mismatch, or no sound at all (-1), is only counted.
    if (std::abs(sound - seconds) > 2 * kFrame + 0.02 &&
        faultNotYetMended(KnownFault::RecordingSoundShortUnderLoad)) {
        counted("recording sound length (left out: fault not yet mended)");
    } else if (std::abs(sound - seconds) > 2 * kFrame + 0.02)
        fail("recording sound", QStringLiteral("%1 holds %2 s of sound and %3 s of picture")
                                    .arg(r.file)
                                    .arg(sound, 0, 'f', 3)
                                    .arg(seconds, 0, 'f', 3));
    const std::vector<std::int64_t>& stamps = stampsOf(r.file);
    if (stamps.empty()) {
        fail("recording", QStringLiteral("no picture of %1 could be read").arg(r.file));
        return;
    }
    if (r.checkFirstPicture) {
        counted(r.fromDelay ? "first picture from the delay point" : "first picture at REC");
        const double back = r.delaySeconds * kFps;
        // The window is the live pictures at REC, moved back by the delay, widened by two
        // pictures. With liveBefore 300, liveAfter 302 and a 2 s delay, back is 59.94 and the
        // range is 238.06 to 244.06, so a first stamp of 240 passes.
        const double low = r.liveBefore - back - kFirstPictureTolerance;
        const double high = r.liveAfter - back + kFirstPictureTolerance;
        const double first = static_cast<double>(stamps.front());
        if (first < low || first > high)
            fail(r.fromDelay ? "first picture from the delay point" : "first picture at REC",
                 QStringLiteral("%1 starts at picture %2; the live picture was %3 to %4 at REC and the delay "
                                "%5 s, so it should start at %6 to %7 (REC at step %8)")
                     .arg(r.file)
                     .arg(stamps.front())
                     .arg(r.liveBefore)
                     .arg(r.liveAfter)
                     .arg(r.delaySeconds, 0, 'f', 2)
                     .arg(low + kFirstPictureTolerance, 0, 'f', 0)
                     .arg(high - kFirstPictureTolerance, 0, 'f', 0)
                     .arg(r.step));
    } else {
        counted("first picture (left out: fault not yet mended)");
    }
    // From here on checkClipFiles requires the file to stay exactly as it is now.
    clipFiles_[r.file] = fingerprint(r.file);
}

// Checks an export once its writer is closed or working on another file; while it still works on
// this one, the export stays followed. The result is judged by whether it was interrupted and by
// what, and the file then joins exports_ if it exists.
void DeskRun::finishExport() {
    if (!export_) return;
    app::Desk& desk = window_->desk();
    if (desk.exportWriter().state() != engine::kStateClosed) {
        if (window_->clipExport()->exportFile() == export_->file) return;  // still running
    }
    const Export e = *std::exchange(export_, std::nullopt);
    ++result.exports;
    loop_->pause();
    const Fingerprint after = fingerprint(e.file);
    // What the cues name, in pictures of the source.
    const bool whole = e.in <= 0.0 && e.out <= 0.0;
    const std::vector<std::int64_t> none;
    const std::vector<std::int64_t>& source =
        (e.sourceGrowing || e.source.isEmpty()) ? none : stampsOf(e.source);
    const std::int64_t n = static_cast<std::int64_t>(source.size());
    // With in 1.0 s and out 2.0 s, first is floor(29.97) = 29 and end is floor(59.94) = 59, so 30
    // pictures are expected. The 1e-6 keeps a cue that falls exactly on a picture start from
    // landing one picture early through rounding. Both ends are clipped to the source's picture
    // count.
    const std::int64_t first =
        whole ? 0 : std::min<std::int64_t>(n, std::llround(std::floor(e.in * kFps + 1e-6)));
    const std::int64_t end =
        (e.out > e.in) ? std::min<std::int64_t>(n, std::llround(std::floor(e.out * kFps + 1e-6))) : n;
    const std::int64_t expected = std::max<std::int64_t>(0, end - first);

    // Whether the file's pictures are the source's from the cue in on, with sound as long (`broken`),
    // and whether they are all the cued ones (`short_`); why not when they are not.
    QString broken, short_;
    std::vector<std::int64_t> written;
    if (!after.exists) {
        short_ = QStringLiteral("there is no file");
    } else {
        written = fileStamps(e.file);
        if (written.empty()) {
            // With no picture readable, only a segment of at most one picture is excused, and only
            // when the source is known.
            if (expected > 1 || source.empty()) broken = QStringLiteral("no picture can be read");
        } else if (source.empty()) {
            // The source was still being recorded: its pictures are not known yet.
        } else if (expected <= 1) {
            // A segment of zero or one picture may come out as up to two pictures.
            if (written.size() > 2)
                broken = QStringLiteral("%1 pictures for a segment of %2").arg(written.size()).arg(expected);
        } else {
            std::int64_t at = -1;
            // The export's first picture must be the source's picture at the cue in, give or take
            // one.
            for (std::int64_t s = std::max<std::int64_t>(0, first - 1); s <= first + 1 && s < n; ++s)
                if (source[s] == written.front()) {
                    at = s;
                    break;
                }
            if (at < 0) {
                broken =
                    QStringLiteral("it starts at picture %1; the cue in names picture %2 of the source (%3)")
                        .arg(written.front())
                        .arg(first)
                        .arg(stampsText(source,
                                        static_cast<std::size_t>(std::max<std::int64_t>(0, first - 1)), 3));
            } else {
                // Picture for picture; a picture the export writer repeated or skipped because the
                // player came late on a loaded machine is allowed about once a second.
                std::int64_t j = at;
                std::size_t slips = 0;
                // Walks both lists together. A picture equal to the one before counts as a repeat,
                // and a picture matching the source's next-but-one counts as one skipped; any
                // other mismatch breaks the export.
                for (std::size_t k = 0; k < written.size() && broken.isEmpty(); ++k) {
                    if (j < n && source[j] == written[k]) {
                        ++j;
                    } else if (k > 0 && written[k] == written[k - 1]) {
                        ++slips;  // repeated
                    } else if (j + 1 < n && source[j + 1] == written[k]) {
                        ++slips;  // one skipped
                        j += 2;
                    } else {
                        broken =
                            QStringLiteral("picture %1 is %2, not the source's next (%3; source %4)")
                                .arg(k)
                                .arg(written[k])
                                .arg(stampsText(written, k > 2 ? k - 2 : 0, 5))
                                .arg(stampsText(
                                    source, static_cast<std::size_t>(std::max<std::int64_t>(0, j - 2)), 5));
                    }
                }
                // Allowed slips are 1 plus one per 30 pictures written; 90 pictures allow 4.
                if (broken.isEmpty() && slips > 1 + written.size() / 30)
                    broken = QStringLiteral("%1 pictures repeated or skipped of %2")
                                 .arg(slips)
                                 .arg(written.size());
                if (slips > 0) counted("export picture repeated or skipped under load");
                // The count may differ from the cued count by one picture; more makes the export
                // short, not broken.
                if (std::abs(static_cast<std::int64_t>(written.size()) - expected) > 1)
                    short_ = QStringLiteral("%1 pictures; the cues name %2 (from picture %3)")
                                 .arg(written.size())
                                 .arg(expected)
                                 .arg(first);
            }
        }
        if (broken.isEmpty() && !written.empty()) {
            const double sound = audioSeconds(e.file);
            const double picture = written.size() * kFrame;
            // Sound must match picture within one picture plus 20 ms, about 0.053 s.
            if (std::abs(sound - picture) > kFrame + 0.02)
                broken = QStringLiteral("%1 s of sound with %2 s of picture")
                             .arg(sound, 0, 'f', 3)
                             .arg(picture, 0, 'f', 3);
        }
    }
    const QString why = !broken.isEmpty() ? broken : short_;
    const QString done = text(exporting::ClipExport::kDoneText) + e.file;
    const QString label = QStringLiteral("export of %1 (EXPORT at step %2, cues %3 to %4 of %5)")
                              .arg(e.file)
                              .arg(e.step)
                              .arg(e.in, 0, 'f', 3)
                              .arg(e.out, 0, 'f', 3)
                              .arg(e.source);
    // ExportOfTheClipBeingRecordedIsEmpty is listed as open, so a broken export of the growing
    // file is only counted, and its name is kept out of the later readability check.
    if (e.sourceGrowing && !broken.isEmpty() &&
        faultNotYetMended(KnownFault::ExportOfTheClipBeingRecordedIsEmpty)) {
        counted("export of the clip being recorded (left out: fault not yet mended)");
        unreadable_.insert(QFileInfo(e.file).fileName());
    } else if (!e.interrupted) {
        counted("export holds the cued pictures");
        if (!why.isEmpty()) fail("export", label + ": " + why);
    } else if (why.isEmpty()) {
        counted("export cut short holds the cued pictures");
    } else if (e.interruptedByExport) {
        // Another EXPORT ends the running one, whole as far as it went.
        counted("export ended by another holds the cued pictures so far");
        if (!broken.isEmpty())
            fail("export", label + QStringLiteral(", ended at step %1: ").arg(e.interruptedStep) + broken);
    } else if (faultNotYetMended(KnownFault::InterruptedExportReportedComplete)) {
        counted("export cut short (left out: fault not yet mended)");
        // What it leaves under the chosen name, now or once the writer lets it go, is the fault's too.
        unreadable_.insert(QFileInfo(e.file).fileName());
    } else {
        // An export cut short by PLAY, STOP or opening a clip must not be reported done
        // afterwards. It must leave an earlier file unchanged, and a file it newly created must
        // not be broken.
        counted("export cut short is told and keeps the earlier file");
        if (statuses_.mid(e.statusesAtInterrupt).contains(done))
            fail("export cut short", label + QStringLiteral(": cut short at step %1 (%2) and still \"%3\"")
                                                 .arg(e.interruptedStep)
                                                 .arg(why)
                                                 .arg(done));
        if (e.earlier.exists && !(after == e.earlier))
            fail("export cut short", label + QStringLiteral(": the earlier file (%1) is now %2")
                                                 .arg(e.earlier.describe(), after.describe()));
        else if (!e.earlier.exists && after.exists && !broken.isEmpty())
            fail("export cut short", label + ": " + broken);
    }
    // Only files that exist become targets for ExportOverExport.
    if (after.exists && std::find(exports_.begin(), exports_.end(), e.file) == exports_.end())
        exports_.push_back(e.file);
    stamps_.erase(e.file);
    loop_->resume();
}

// Returns while the caption still shows a copy running. When the source changed during the copy,
// the copy is counted but not compared; otherwise the two files must hash the same.
void DeskRun::finishCopy() {
    if (!copy_) return;
    auto* button = w<QPushButton>("BtCopiar");
    if (button != nullptr && button->text() != text(exporting::kCaptionCopy)) return;  // still running
    const Copy c = *std::exchange(copy_, std::nullopt);
    counted("copy equals its source");
    if (!(fingerprint(c.source) == c.sourceBefore)) return;  // the source changed meanwhile
    if (wholeHash(c.source) != wholeHash(c.destination))
        fail("copy", QStringLiteral("%1 is not a copy of %2").arg(c.destination, c.source));
}

// Judges every log entry added since the last call. Each message or modal dialog must contain one
// of this step's allowed texts, and choosers and colour requests are not judged.
void DeskRun::checkMessages() {
    counted("no unexpected message");
    QList<DriverDialogs::Asked>& log = dialogs_->log();
    for (; messagesSeen_ < log.size(); ++messagesSeen_) {
        const DriverDialogs::Asked& asked = log[messagesSeen_];
        if (asked.kind != QLatin1String("message") && asked.kind != QLatin1String("modal")) continue;
        const bool expected = std::any_of(allowed_.cbegin(), allowed_.cend(),
                                          [&](const QString& part) { return asked.text.contains(part); });
        if (!expected) fail("message", QStringLiteral("unexpected %1: %2").arg(asked.kind, asked.text));
    }
}

// Compares every remembered clip file with its fingerprint. A removed file reads as missing, so
// the file must have been erased from clipFiles_ by a deletion the driver saw.
void DeskRun::checkClipFiles() {
    for (const auto& [file, known] : clipFiles_) {
        counted("clip file unchanged");
        const Fingerprint now = fingerprint(file);
        if (!(now == known)) {
            fail("clip file",
                 QStringLiteral("%1 was %2 and is now %3").arg(file, known.describe(), now.describe()));
            return;
        }
    }
}

// Any name starting with a dot fails as a leftover. Every other file must be readable media unless
// its name is in unreadable_.
void DeskRun::checkStorageFiles() {
    // Nothing half-written under a final name, no temporary file left behind.
    for (const QString& folder : {storage_, copies_}) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QString path = dir.filePath(name);
            counted("no leftover or unreadable file");
            if (name.startsWith('.')) {
                fail("leftover", QStringLiteral("%1 was left behind").arg(path));
                return;
            }
            if (unreadable_.count(name) != 0) continue;
            if (videoSeconds(path) < 0) {
                fail("unreadable file", QStringLiteral("%1 is no readable media file").arg(path));
                return;
            }
        }
    }
}

// Records the first and the highest levels for the summary. The higher of the first two samples
// becomes the baseline, and later quiet points may exceed it by at most 8 descriptors and 200 MiB
// resident; with a baseline of 120 descriptors, 129 fails. Files are checked only from the third
// quiet point on.
void DeskRun::sampleQuiet() {
    ++quietPoints_;
    const int fds = openDescriptors();
    const long kb = residentKb();
    if (result.descriptorsFirst < 0) result.descriptorsFirst = fds;
    if (result.residentFirstKb < 0) result.residentFirstKb = kb;
    result.descriptorsMax = std::max(result.descriptorsMax, fds);
    result.residentMaxKb = std::max(result.residentMaxKb, kb);
    // The first quiet points set the level: every part of the desk has been started by then.
    if (quietPoints_ <= 2) {
        descriptorsBase_ = std::max(descriptorsBase_, fds);
        residentBase_ = std::max(residentBase_, kb);
        return;
    }
    counted("descriptors flat");
    if (fds > descriptorsBase_ + kDescriptorSlack)
        fail("descriptors", QStringLiteral("%1 open at quiet point %2; %3 at the first ones")
                                .arg(fds)
                                .arg(quietPoints_)
                                .arg(descriptorsBase_));
    counted("memory bounded");
    if (kb > residentBase_ + kResidentSlackKb)
        fail("memory", QStringLiteral("%1 MB resident at quiet point %2; %3 MB at the first ones")
                           .arg(kb / 1024)
                           .arg(quietPoints_)
                           .arg(residentBase_ / 1024));
    checkStorageFiles();
}

// Pending messages are judged before the export and copy are followed, and both before the clip
// files are compared. A finished export or copy is therefore settled in the step that ends it.
void DeskRun::checkAfterStep() {
    checkMessages();
    if (export_) finishExport();
    if (copy_) finishCopy();
    checkClipFiles();
    counted("event loop never stalls");
    // longest() covers the whole run, so the first step after the limit is passed fails and names
    // the step where the stall happened.
    if (loop_->longest() > options_.stallLimitMs)
        fail("event loop", QStringLiteral("the window stood still for %1 ms at step %2")
                               .arg(loop_->longest())
                               .arg(loop_->longestStep()));
    result.longestStallMs = loop_->longest();
    result.longestStallStep = loop_->longestStep();
    result.playerWaitMs = loop_->longestApart();
}

// ---- Sequences ----------------------------------------------------------------------------------------

QString deskActName(DeskAct act) {
    // The names match the enumerator names, which parseSteps relies on to read pasted steps back.
    switch (act) {
        case DeskAct::RecTyped:
            return QStringLiteral("RecTyped");
        case DeskAct::RecEmpty:
            return QStringLiteral("RecEmpty");
        case DeskAct::RecUsed:
            return QStringLiteral("RecUsed");
        case DeskAct::StopRec:
            return QStringLiteral("StopRec");
        case DeskAct::DelaySwitch:
            return QStringLiteral("DelaySwitch");
        case DeskAct::DelayPoint:
            return QStringLiteral("DelayPoint");
        case DeskAct::Quality:
            return QStringLiteral("Quality");
        case DeskAct::WaitBuffered:
            return QStringLiteral("WaitBuffered");
        case DeskAct::Play:
            return QStringLiteral("Play");
        case DeskAct::Pause:
            return QStringLiteral("Pause");
        case DeskAct::StopPlay:
            return QStringLiteral("StopPlay");
        case DeskAct::KeyLeft:
            return QStringLiteral("KeyLeft");
        case DeskAct::KeyRight:
            return QStringLiteral("KeyRight");
        case DeskAct::Scrub:
            return QStringLiteral("Scrub");
        case DeskAct::PickRow:
            return QStringLiteral("PickRow");
        case DeskAct::OpenRow:
            return QStringLiteral("OpenRow");
        case DeskAct::CueIn:
            return QStringLiteral("CueIn");
        case DeskAct::CueOut:
            return QStringLiteral("CueOut");
        case DeskAct::TypedCues:
            return QStringLiteral("TypedCues");
        case DeskAct::ClearCues:
            return QStringLiteral("ClearCues");
        case DeskAct::ExportNew:
            return QStringLiteral("ExportNew");
        case DeskAct::ExportOverExport:
            return QStringLiteral("ExportOverExport");
        case DeskAct::ExportOverClip:
            return QStringLiteral("ExportOverClip");
        case DeskAct::ExportOverRecording:
            return QStringLiteral("ExportOverRecording");
        case DeskAct::WaitExportEnd:
            return QStringLiteral("WaitExportEnd");
        case DeskAct::StoragePickClick:
            return QStringLiteral("StoragePickClick");
        case DeskAct::StoragePickKey:
            return QStringLiteral("StoragePickKey");
        case DeskAct::StorageDelete:
            return QStringLiteral("StorageDelete");
        case DeskAct::StorageCopy:
            return QStringLiteral("StorageCopy");
        case DeskAct::WaitCopyEnd:
            return QStringLiteral("WaitCopyEnd");
        case DeskAct::OutputSwitch:
            return QStringLiteral("OutputSwitch");
        case DeskAct::TypeTitle:
            return QStringLiteral("TypeTitle");
        case DeskAct::SaveClip:
            return QStringLiteral("SaveClip");
        case DeskAct::CancelEdit:
            return QStringLiteral("CancelEdit");
        case DeskAct::DeleteClip:
            return QStringLiteral("DeleteClip");
        case DeskAct::Wait:
            return QStringLiteral("Wait");
        case DeskAct::Quiet:
            return QStringLiteral("Quiet");
    }
    // Reached only for a value outside the listed enumerators.
    return QStringLiteral("?");
}

// The same seed always gives the same list. The generator keeps a rough model of the desk
// (recording, delay on, counts of recordings and exports), so weights can favour actions that have
// something to act on.
std::vector<DeskStep> deskSequence(std::uint64_t seed, int steps) {
    std::mt19937_64 random(seed);
    // below gives 0 to n - 1 from the generator; between gives low to high inclusive.
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); };
    const auto between = [&](int low, int high) { return low + below(high - low + 1); };
    // A rough picture of the desk, so that the actions that follow have something to work on.
    bool recording = false, delayOn = false;
    int recordings = 0, exports = 0;
    std::vector<DeskStep> out;
    const auto push = [&](DeskAct act, int a = 0, int b = 0) { out.push_back({act, a, b}); };
    // A Quiet step is added each time the list reaches 25, 50, 75 and so on entries.
    std::size_t nextQuiet = 25;
    while (static_cast<int>(out.size()) < steps - 1) {
        if (out.size() >= nextQuiet) {
            nextQuiet += 25;
            push(DeskAct::Quiet);
            // Quiet stops recording and turns the delay off, so the model follows.
            recording = delayOn = false;
            continue;
        }
        struct Choice {
            int weight;
            std::function<void()> make;
        };
        // A weight of 0 removes a choice for this turn; for example, REC can't be chosen while the
        // model is recording.
        std::vector<Choice> choices = {
            {recording ? 0 : 6,
             [&] {
                 push(DeskAct::RecEmpty);
                 recording = true;
                 ++recordings;
             }},
            {recording ? 0 : 3,
             [&] {
                 push(DeskAct::RecTyped, below(60));
                 recording = true;
                 ++recordings;
             }},
            {recording || recordings == 0 ? 0 : 2, [&] { push(DeskAct::RecUsed, below(100)); }},
            {recording ? 7 : 1,
             [&] {
                 push(DeskAct::StopRec);
                 recording = false;
             }},
            {recording ? 6 : 2, [&] { push(DeskAct::Wait, between(recording ? 800 : 200, 2500)); }},
            {recording ? 0 : 3,
             [&] {
                 push(DeskAct::DelaySwitch);
                 delayOn = !delayOn;
                 // Turning the delay on is followed by a wait for 1 to 6 s of buffer.
                 if (delayOn) push(DeskAct::WaitBuffered, between(1, 6));
             }},
            {delayOn ? 4 : 1, [&] { push(DeskAct::DelayPoint, below(1001)); }},
            {1, [&] { push(DeskAct::Quality, below(81)); }},
            {delayOn ? 2 : 0, [&] { push(DeskAct::WaitBuffered, between(2, 8)); }},
            {recordings > 0 ? 3 : 0, [&] { push(DeskAct::Play); }},
            {2, [&] { push(DeskAct::Pause); }},
            {3, [&] { push(DeskAct::StopPlay); }},
            {1, [&] { push(DeskAct::KeyLeft, below(5)); }},
            {1, [&] { push(DeskAct::KeyRight, below(5)); }},
            {2, [&] { push(DeskAct::Scrub, below(1001)); }},
            {2, [&] { push(DeskAct::PickRow, below(100)); }},
            {recordings > 0 ? 6 : 0,
             [&] {
                 // Opened, marked somewhere while it plays, exported: what the desk does all day.
                 push(DeskAct::OpenRow, below(100));
                 // Three times in four, the open is followed by cues, an export and sometimes a
                 // wait for its end.
                 if (below(4) > 0) {
                     push(DeskAct::Wait, between(400, 1000));
                     push(DeskAct::CueIn);
                     push(DeskAct::Wait, between(300, 900));
                     push(DeskAct::CueOut);
                     push(DeskAct::ExportNew, below(3));
                     ++exports;
                     if (below(2) == 0) push(DeskAct::WaitExportEnd);
                 }
             }},
            {2, [&] { push(DeskAct::CueIn); }},
            {2, [&] { push(DeskAct::CueOut); }},
            {2,
             [&] {
                 // Cue points typed in seconds, not on picture starts; then the clip opened with them.
                 const int in = between(0, 2500);
                 // The out cue may come up to 300 ms before the in cue.
                 push(DeskAct::TypedCues, in, in + between(-300, 2500));
                 push(DeskAct::OpenRow, below(100));
                 // Marking one point keeps the other as typed, and lets EXPORT go.
                 push(DeskAct::Wait, between(300, 1500));
                 push(below(2) == 0 ? DeskAct::CueOut : DeskAct::CueIn);
                 push(DeskAct::ExportNew, below(3));
             }},
            {1, [&] { push(DeskAct::ClearCues); }},
            {2,
             [&] {
                 push(DeskAct::ExportNew, below(3));
                 ++exports;
             }},
            {exports > 0 ? 2 : 0, [&] { push(DeskAct::ExportOverExport, below(100)); }},
            {recordings > 0 ? 1 : 0, [&] { push(DeskAct::ExportOverClip, below(100)); }},
            {recording ? 1 : 0, [&] { push(DeskAct::ExportOverRecording); }},
            {2, [&] { push(DeskAct::WaitExportEnd); }},
            {2, [&] { push(DeskAct::StoragePickClick, below(100)); }},
            {1, [&] { push(DeskAct::StoragePickKey, below(3)); }},
            {1, [&] { push(DeskAct::StorageDelete); }},
            {2, [&] { push(DeskAct::StorageCopy); }},
            {1, [&] { push(DeskAct::WaitCopyEnd); }},
            {1, [&] { push(DeskAct::OutputSwitch); }},
            {1, [&] { push(DeskAct::TypeTitle, below(1000)); }},
            {1, [&] { push(DeskAct::SaveClip); }},
            {1, [&] { push(DeskAct::CancelEdit); }},
            {1, [&] { push(DeskAct::DeleteClip); }},
        };
        // Picks a choice with probability weight / total: pick is reduced by each weight until it
        // falls inside one.
        int total = 0;
        for (const Choice& c : choices) total += c.weight;
        int pick = below(total);
        for (const Choice& c : choices) {
            if (pick < c.weight) {
                c.make();
                break;
            }
            pick -= c.weight;
        }
    }
    // Choices that add several steps can overshoot, so the list is cut to steps - 1 before the
    // closing Quiet. The result holds exactly steps entries, or a single Quiet when steps is 1 or
    // less.
    out.resize(std::max(0, steps - 1));
    push(DeskAct::Quiet);
    return out;
}

// Steps stop at the first failure. When start fails, the result is returned with no steps run.
DeskRunResult runDeskSequence(const std::vector<DeskStep>& steps, const DeskRunOptions& options) {
    DeskRun run(options);
    if (run.start()) {
        for (std::size_t i = 0; i < steps.size() && !run.failed(); ++i)
            run.run(steps[i], static_cast<int>(i));
    }
    return run.result;
}

// Shrinks a failing list while it still fails the same check. Each try is a full fresh run, and
// tries stop once the budget in seconds is spent.
std::vector<DeskStep> shrinkDeskSequence(const std::vector<DeskStep>& failing, int failedStep,
                                         const DeskRunOptions& options, int budgetSeconds) {
    QElapsedTimer clock;
    clock.start();
    // Steps after the failing one can't matter, so they are dropped first. A start failure sets
    // failedStep to -1, which leaves an empty list.
    std::vector<DeskStep> best(failing.begin(),
                               failing.begin() + std::min<std::size_t>(failing.size(), failedStep + 1));
    // The text before "]" names the check, for example "[export" from "[export] ...", so only
    // failures of the same kind count.
    const auto checkOf = [](const QString& failure) { return failure.section(']', 0, 0); };
    const DeskRunResult first = runDeskSequence(best, options);
    // If the cut list passes on a rerun, it is returned as it is.
    if (first.passed) return best;  // it does not fail again: what ran up to the failure
    const QString check = checkOf(first.failure);
    const auto stillFails = [&](const std::vector<DeskStep>& candidate, int* at) {
        const DeskRunResult r = runDeskSequence(candidate, options);
        *at = r.failedStep;
        return !r.passed && checkOf(r.failure) == check;
    };
    // Drop chunks, halving their size down to single steps.
    for (std::size_t chunk = std::max<std::size_t>(1, best.size() / 2); chunk >= 1; chunk /= 2) {
        // A chunk is dropped at position from. If the run still fails the same check, the shorter
        // list, cut after its new failing step, becomes best and the same position is tried again;
        // otherwise from moves past the chunk.
        for (std::size_t from = 0; from < best.size() && clock.elapsed() < budgetSeconds * 1000LL;) {
            std::vector<DeskStep> candidate(best.begin(), best.begin() + from);
            candidate.insert(candidate.end(), best.begin() + std::min(best.size(), from + chunk), best.end());
            int at = -1;
            if (!candidate.empty() && stillFails(candidate, &at)) {
                best.assign(candidate.begin(),
                            candidate.begin() + std::min<std::size_t>(candidate.size(), at + 1));
            } else {
                from += chunk;
            }
        }
        // Ends after the pass with single steps, or when time runs out.
        if (chunk == 1 || clock.elapsed() >= budgetSeconds * 1000LL) break;
    }
    return best;
}

// Accepts any text with entries like "DeskAct::Name, a, b", such as pasteableSteps output.
// Enumerators 0 to Quiet are tried by name, and entries with unknown names are skipped.
std::vector<DeskStep> parseSteps(const QString& text) {
    std::vector<DeskStep> steps;
    const QRegularExpression entry(QStringLiteral("DeskAct::(\\w+)\\s*,\\s*(-?\\d+)\\s*,\\s*(-?\\d+)"));
    for (auto it = entry.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        for (int act = 0; act <= static_cast<int>(DeskAct::Quiet); ++act)
            if (deskActName(static_cast<DeskAct>(act)) == m.captured(1))
                steps.push_back({static_cast<DeskAct>(act), m.captured(2).toInt(), m.captured(3).toInt()});
    }
    return steps;
}

// Writes the steps as a brace-enclosed initializer list that can be pasted into a test and read
// back by parseSteps.
QString pasteableSteps(const std::vector<DeskStep>& steps) {
    QStringList lines;
    for (const DeskStep& s : steps)
        lines << QStringLiteral("    {DeskAct::%1, %2, %3},").arg(deskActName(s.act)).arg(s.a).arg(s.b);
    return QStringLiteral("{\n%1\n}").arg(lines.join('\n'));
}

// Reports counts, each check's tally, stalls and resource levels, and the failure if there was
// one. The player's stall measured apart is shown only while its fault is listed as open.
QString runSummary(const DeskRunResult& r) {
    QStringList lines;
    lines << QStringLiteral("steps run: %1; recordings verified: %2; exports verified: %3")
                 .arg(r.stepsRun)
                 .arg(r.recordings)
                 .arg(r.exports);
    QStringList acts;
    for (const auto& [name, count] : r.actions) acts << QStringLiteral("%1 %2").arg(name).arg(count);
    lines << QStringLiteral("actions: ") + acts.join(", ");
    QStringList checks;
    for (const auto& [name, count] : r.checks) checks << QStringLiteral("  %1: %2").arg(name).arg(count);
    lines << QStringLiteral("checks:") << checks;
    lines << QStringLiteral("longest stall of the event loop: %1 ms (step %2)")
                 .arg(r.longestStallMs)
                 .arg(r.longestStallStep);
    if (faultNotYetMended(KnownFault::PlayerWaitsOnTheWindowThread))
        lines << QStringLiteral("longest stall while the player opened or sought (measured apart): %1 ms")
                     .arg(r.playerWaitMs);
    lines << QStringLiteral("descriptors at quiet points: first %1, most %2")
                 .arg(r.descriptorsFirst)
                 .arg(r.descriptorsMax);
    lines << QStringLiteral("resident memory at quiet points: first %1 MB, most %2 MB")
                 .arg(r.residentFirstKb / 1024)
                 .arg(r.residentMaxKb / 1024);
    if (!r.passed) lines << QStringLiteral("FAILED after step %1: %2").arg(r.failedStep).arg(r.failure);
    return lines.join('\n');
}

}  // namespace testing_support
