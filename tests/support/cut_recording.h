#pragma once
// A recording cut by a killed program: gst-launch-1.0 records the test pattern and tone with the
// writer's own encoder and muxer until the file holds about `seconds` of media, then is killed with
// SIGKILL, so the muxer never writes its index or length.

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>

#include "support/wait.h"

namespace testing_support {

// `muxer` is "avimux" or "matroskamux". True when the cut file is there.
inline bool makeCutRecording(const QString& path, const char* muxer, int seconds = 2) {
    QProcess recorder;
    recorder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    recorder.start("gst-launch-1.0", {"-q",
                                      "videotestsrc",
                                      "is-live=true",
                                      "!",
                                      "video/x-raw,width=320,height=240,framerate=30/1",
                                      "!",
                                      "x264enc",
                                      "tune=zerolatency",
                                      "speed-preset=ultrafast",
                                      "key-int-max=30",
                                      "!",
                                      "h264parse",
                                      "!",
                                      muxer,
                                      "name=mux",
                                      "!",
                                      "filesink",
                                      "location=" + path,
                                      "audiotestsrc",
                                      "is-live=true",
                                      "!",
                                      "audio/x-raw,format=S16LE,rate=48000,channels=2",
                                      "!",
                                      "mux."});
    if (!recorder.waitForStarted(10000)) return false;
    // Media time follows the clock for live sources once the pipeline plays; on a loaded machine the
    // start itself can take a second, so the clock starts with the first bytes in the file.
    QElapsedTimer clock;
    const bool started = waitUntil([&] { return QFile(path).size() > 0; }, 30000);
    clock.start();
    const bool grew = started && waitUntil(
                                     [&] {
                                         return clock.elapsed() >= seconds * 1000 + 250 &&
                                                QFile(path).size() > 100000;
                                     },
                                     30000);
    recorder.kill();  // SIGKILL: nothing is finished
    recorder.waitForFinished(10000);
    return grew && QFile::exists(path);
}

}  // namespace testing_support
