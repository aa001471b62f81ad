// A day at the desk, shortened: the real main window (offscreen) on the built-in test sources with
// both previews running, first idle, then through REC/STOP cycles clicked on its buttons. The
// resident memory and the open descriptors are sampled at a fixed period; each sample is printed as
// "sample <phase> <seconds> <rss kB> <descriptors>", and each phase ends with its growth after the
// settling time and its slope. bench/soak.sh runs it and compares with gst-launch-1.0 running the
// same sources for as long.
//
// Usage: soak_bench <idle minutes> <cycles> <seconds per recording> <sample seconds> <settle minutes>

#include <QApplication>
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

#include "app/main_window.h"
#include "app/varnel_application.h"
#include "capture/recording_panel.h"
#include "catalogue/schema.h"
#include "engine/core/formats.h"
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

}  // namespace

int main(int argc, char** argv) {
    const double idleMinutes = argc > 1 ? std::atof(argv[1]) : 30;
    const int cycles = argc > 2 ? std::atoi(argv[2]) : 50;
    const int recordSeconds = argc > 3 ? std::atoi(argv[3]) : 10;
    const int sampleSeconds = argc > 4 ? std::atoi(argv[4]) : 60;
    const double settleMinutes = argc > 5 ? std::atof(argv[5]) : 5;

    QTemporaryDir work;
    if (!work.isValid()) return 2;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(work.filePath("config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(work.path()));
    qputenv("HOME", QFile::encodeName(work.path()));
    app::VarnelApplication application(argc, argv);
    shell::LoggingDialogs dialogs(work.filePath("dialogs.log"));
    shell::Dialogs::install(&dialogs);

    using namespace shell::settings;
    QDir().mkpath(work.filePath("Storage"));
    catalogue::createEmptyCatalogue(work.filePath("ferrow.mdb"));
    shell::acessaRegistro(kWrite, kDatabase, work.filePath("ferrow.mdb"));
    shell::acessaRegistro(kWrite, kStorage, work.filePath("Storage"));
    // The desk's small house format keeps two cores free enough for the other work on the machine.
    const QString video = QString::number(formatPosition(engine::kVideoQvga2997));
    shell::acessaRegistro(kWrite, kVideoFormat, video);
    shell::acessaRegistro(kWrite, kVideoFormatOut, video);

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

    {
        Phase idle("idle", sampleSeconds);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < idleMinutes * 60000) {
            runFor(200);
            idle.tick();
        }
        idle.report(settleMinutes * 60);
    }
    {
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
    }
    std::printf("recordings: %d files in the storage folder\n",
                static_cast<int>(QDir(work.filePath("Storage")).entryList(QDir::Files).size()));
    return 0;
}
