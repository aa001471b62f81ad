// A day at the desk, shortened: the real main window (offscreen) on the built-in test sources with
// both previews running, first idle, then through REC/STOP cycles clicked on its buttons, exports of
// the latest recording (the player group's EXPORT) and the network output switched on and off. The
// resident memory and the open descriptors are sampled at a fixed period; each sample is printed as
// "sample <phase> <seconds> <rss kB> <descriptors>", and each phase ends with its growth after the
// settling time and its slope. After each sequence the window rests idle for the rest time and the
// memory it keeps is printed against its idle size one minute after start ("memory <sequence>: ..."),
// with the allocator's own figures: the heap in use and the free memory it holds on to. bench/soak.sh
// runs it and compares with gst-launch-1.0 running the same sources for as long.
//
// Usage: soak_bench <idle minutes> <cycles> <seconds per recording> <sample seconds> <settle minutes>
//                   [exports] [outputs] [seconds per output] [rest seconds]

#include <malloc.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/desk.h"
#include "app/main_window.h"
#include "app/varnel_application.h"
#include "capture/recording_panel.h"
#include "catalogue/schema.h"
#include "engine/consumers/renderer.h"
#include "engine/consumers/writer.h"
#include "engine/core/formats.h"
#include "engine/player/player.h"
#include "export/clip_export.h"
#include "playback/player_controller.h"
#include "playback/player_settings_group.h"
#include "shell/dialogs.h"
#include "shell/settings_store.h"

namespace {

long residentKb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

int openDescriptors() {
    return static_cast<int>(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

int formatPosition(int code) {
    const auto& table = engine::videoFormatTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].code == code) return static_cast<int>(i);
    return 0;
}

// The allocator's view: the heap in use (including its own mapped blocks) and the free memory its
// arenas hold on to, in MB.
struct Heap {
    double inUse;
    double kept;
};
Heap heap() {
    const struct mallinfo2 info = mallinfo2();
    return {(info.uordblks + info.hblkhd) / 1048576.0, info.fordblks / 1048576.0};
}

// Unattended dialogs that also answer the export's save chooser with a new file in `folder`.
class BenchDialogs : public shell::LoggingDialogs {
public:
    BenchDialogs(const QString& log, QString folder) : LoggingDialogs(log), folder_(std::move(folder)) {}
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        return QStringLiteral("%1/export-%2.avi").arg(folder_).arg(++count_);
    }

private:
    QString folder_;
    int count_ = 0;
};

struct Sample {
    double seconds;
    long kb;
    int fds;
};

// Runs the event loop for `ms` milliseconds.
void runFor(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

class Phase {
public:
    Phase(const char* name, int sampleSeconds) : name_(name), period_(sampleSeconds * 1000) {
        clock_.start();
        take();
    }
    // Samples when a period has passed since the last sample.
    void tick() {
        if (clock_.elapsed() >= next_) take();
    }
    void report(double settleSeconds) {
        take();  // the phase's end
        const Sample* settled = nullptr;
        for (const Sample& s : samples_)
            if (s.seconds >= settleSeconds) {
                settled = &s;
                break;
            }
        if (settled == nullptr) settled = &samples_.front();
        const Sample& last = samples_.back();
        // Least-squares slope over the samples after the settling time.
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const Sample& s : samples_) {
            if (s.seconds < settled->seconds) continue;
            const double x = s.seconds / 60.0, y = s.kb / 1024.0;
            n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
        }
        const double slope =
            n > 1 && (n * sxx - sx * sx) != 0 ? (n * sxy - sx * sy) / (n * sxx - sx * sx) : 0;
        std::printf(
            "phase %s: %.0f s, rss %.1f -> %.1f MB (growth after %.0f s: %.1f MB, slope %.2f MB/min), "
            "descriptors %d -> %d\n",
            name_, last.seconds, samples_.front().kb / 1024.0, last.kb / 1024.0, settled->seconds,
            (last.kb - settled->kb) / 1024.0, slope, settled->fds, last.fds);
    }

private:
    void take() {
        const double seconds = clock_.elapsed() / 1000.0;
        samples_.push_back({seconds, residentKb(), openDescriptors()});
        std::printf("sample %s %.0f %ld %d\n", name_, seconds, samples_.back().kb, samples_.back().fds);
        std::fflush(stdout);
        next_ = static_cast<qint64>(samples_.size()) * period_;
    }

    const char* name_;
    const qint64 period_;
    qint64 next_ = 0;
    QElapsedTimer clock_;
    std::vector<Sample> samples_;
};

// The memory the idle window keeps after a sequence, against its idle size one minute after start.
// Then what a trim of the allocator's free memory would still give back: what the allocator kept
// rather than what the program holds.
void printKept(const char* sequence, long baselineKb, long nowKb) {
    const Heap h = heap();
    const double grown = (nowKb - baselineKb) / 1024.0;
    malloc_trim(0);
    std::printf(
        "memory after %s: rss %.1f MB against %.1f MB idle one minute after start: %+.1f MB, ratio %.2f "
        "(target: within 50 MB, %s); heap in use %.1f MB, free kept by the allocator %.1f MB, of which a "
        "trim now gives back %.1f MB\n",
        sequence, nowKb / 1024.0, baselineKb / 1024.0, grown, static_cast<double>(nowKb) / baselineKb,
        grown <= 50.0 ? "met" : "NOT met", h.inUse, h.kept, (nowKb - residentKb()) / 1024.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const double idleMinutes = argc > 1 ? std::atof(argv[1]) : 30;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 50;
    const int recordSeconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const int sampleSeconds = argc > 4 ? std::atoi(argv[4]) : 60;
    const double settleMinutes = argc > 5 ? std::atof(argv[5]) : 5;
    const int exports = argc > 6 ? std::atoi(argv[6]) : 30;
    const int outputs = argc > 7 ? std::atoi(argv[7]) : 5;
    const int outputSeconds = argc > 8 ? std::atoi(argv[8]) : 20;
    const int restSeconds = argc > 9 ? std::atoi(argv[9]) : 60;

    QTemporaryDir work;
    if (!work.isValid()) return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath("config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(work.path()));
    qputenv("HOME", QFile::encodeName(work.path()));
    app::VarnelApplication application(argc, argv);
    QDir().mkpath(work.filePath("Exports"));
    BenchDialogs dialogs(work.filePath("dialogs.log"), work.filePath("Exports"));
    shell::Dialogs::install(&dialogs);

    using namespace shell::settings;
    QDir().mkpath(work.filePath("Storage"));
    catalogue::createEmptyCatalogue(work.filePath("ferrow.mdb"));
    shell::acessaRegistro(kWrite, kDatabase, work.filePath("ferrow.mdb"));
    shell::acessaRegistro(kWrite, kStorage, work.filePath("Storage"));
    // The desk's small house format keeps two cores free enough for the other work on the machine;
    // SOAK_FORMAT=default keeps the program's own (full-size pictures, as a desk runs).
    if (qgetenv("SOAK_FORMAT") != "default") {
        const QString video = QString::number(formatPosition(engine::kVideoQvga2997));
        shell::acessaRegistro(kWrite, kVideoFormat, video);
        shell::acessaRegistro(kWrite, kVideoFormatOut, video);
    }

    app::TFrmPrincipal window;
    if (!window.FormCreate()) return 1;
    window.show();
    QElapsedTimer started;
    started.start();
    while (!window.isMainMenuAttached() && started.elapsed() < 60000) runFor(50);
    if (!window.isMainMenuAttached()) {
        std::fprintf(stderr, "The window's first show did not complete.\n");
        return 1;
    }

    // The idle size one minute after start (or at the idle phase's end, when that comes first).
    long baselineKb = -1;
    {
        Phase idle("idle", sampleSeconds);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < idleMinutes * 60000) {
            runFor(200);
            idle.tick();
            if (baselineKb < 0 && started.elapsed() >= 60000) baselineKb = residentKb();
        }
        idle.report(settleMinutes * 60);
    }
    if (baselineKb < 0) baselineKb = residentKb();
    const Heap startHeap = heap();
    std::printf(
        "memory idle: rss %.1f MB one minute after start; heap in use %.1f MB, free kept by the "
        "allocator %.1f MB\n",
        baselineKb / 1024.0, startHeap.inUse, startHeap.kept);
    // The window idle for the rest time after a sequence, then what it keeps.
    const auto rest = [&](const char* sequence) {
        Phase resting("rest", sampleSeconds);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < restSeconds * 1000) {
            runFor(200);
            resting.tick();
        }
        printKept(sequence, baselineKb, residentKb());
    };

    if (cycles > 0) {
        Phase recording("cycles", sampleSeconds);
        capture::RecordingPanel* panel = window.recordingPanel();
        for (int i = 0; i < cycles; ++i) {
            panel->BtRec()->click();
            if (panel->BtRec()->isEnabled()) {
                std::fprintf(stderr, "REC did not start at cycle %d.\n", i);
                return 1;
            }
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < recordSeconds * 1000) {
                runFor(200);
                recording.tick();
            }
            panel->BtStopRec()->click();
            runFor(200);
            recording.tick();
        }
        recording.report(settleMinutes * 60);
        std::printf("recordings: %d files in the storage folder\n",
                    static_cast<int>(QDir(work.filePath("Storage")).entryList(QDir::Files).size()));
        rest("REC/STOP cycles");
    }

    if (exports > 0) {
        if (cycles < 1) {
            std::fprintf(stderr, "Exports need a recording: give at least one cycle.\n");
            return 1;
        }
        Phase exporting("exports", sampleSeconds);
        engine::Writer& writer = window.desk().exportWriter();
        for (int i = 0; i < exports; ++i) {
            // PLAY on the latest recording, then EXPORT of the whole of it; its end closes the file.
            window.player()->BtPlayClick();
            window.clipExport()->BtExportarClick();
            if (writer.state() == engine::kStateClosed) {
                std::fprintf(stderr, "EXPORT did not start at export %d.\n", i);
                return 1;
            }
            QElapsedTimer t;
            t.start();
            while (writer.state() != engine::kStateClosed && t.elapsed() < (recordSeconds + 60) * 1000) {
                runFor(200);
                exporting.tick();
            }
            if (writer.state() != engine::kStateClosed) {
                // Left running, it would write the player's background for good: STOP ends it.
                engine::Player& player = window.desk().player();
                std::fprintf(stderr,
                             "Export %d did not end: %s s written; the player in state %d at %.2f s of "
                             "%.2f s. STOP ends it.\n",
                             i, qPrintable(writer.property(engine::kPropStatVideoTime)), player.state(),
                             player.currentPosition().seconds, player.inOut().length);
                QFile log(work.filePath("dialogs.log"));
                if (log.open(QIODevice::ReadOnly))
                    std::fprintf(stderr, "messages:\n%s\n", log.readAll().constData());
                window.player()->BtStopClick();
            }
        }
        window.player()->BtStopClick();
        exporting.report(settleMinutes * 60);
        std::printf("exports: %d files in the export folder\n",
                    static_cast<int>(QDir(work.filePath("Exports")).entryList(QDir::Files).size()));
        rest("exports");
    }

    if (outputs > 0) {
        Phase output("outputs", sampleSeconds);
        playback::PlayerSettingsGroup* settings = window.playerSettingsGroup();
        QComboBox* renderers = settings->ComboBoxRenderer();
        const int udp = renderers->findText(QString::fromLatin1(engine::kRendererUdp));
        if (udp < 0) {
            std::fprintf(stderr, "No network output among the renderers.\n");
            return 1;
        }
        renderers->setCurrentIndex(udp);
        for (int i = 0; i < outputs; ++i) {
            settings->checkBoxOutput()->setChecked(true);
            if (window.desk().renderer().state() != engine::kStateRunning) {
                std::fprintf(stderr, "The network output did not start at output %d.\n", i);
                return 1;
            }
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < outputSeconds * 1000) {
                runFor(200);
                output.tick();
            }
            settings->checkBoxOutput()->setChecked(false);
            runFor(200);
            output.tick();
        }
        output.report(settleMinutes * 60);
        rest("network output on and off");
    }
    return 0;
}
