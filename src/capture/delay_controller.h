#pragma once
// The time-delay buffer's controls in "Rec Settings": the "Pré REC" switch, the quality, the shuttle
// bar (a position p is a delay of -p seconds; its left end follows what the buffer holds), the
// choice of what the live picture shows, and the delay tick with its three time readings and its
// status-bar warning when the buffer lets pictures go. Works on
// the live source (the desk's, in the program). Owned by the main window; everything runs on the
// user-interface thread.
//
// The constructor wires CheckBoxDelay, numericDelayQuality, trackBarSeek, RgDelayPreview and
// TimerDelay to the handlers below; changes made by the program run them as the operator's would.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTime>

class QTimer;

namespace app {
class Desk;
}
namespace engine {
class Object;
}

namespace capture {

class RecSettingsGroup;

// The buffer file's place: the storage folder (no trailing separator) followed by
// "/TimeDelay/live.sbe" when that folder exists, else the program folder (which ends with a separator)
// followed by the same, separator doubled and all.
QString delayBufferPath(const QString& pastaStorage, const QString& pastaPrograma);
// The seconds the engine reports held, as the tick takes them: a number text with "." or ",", to
// the nearest integer with halves to the even neighbour; 0 when not a number.
int delayBufferSeconds(const QString& available);
// The buffer's memory size the switch sends.
inline constexpr const char* kDelayMemorySize = "100M";
// The least time between two warnings of pictures let go: the operator is told, not pestered.
inline constexpr int kDropWarningQuietMs = 30000;
// The status-bar warning: `pictures` let go in the last `seconds`.
QString droppedPicturesText(qint64 pictures, qint64 seconds);
// The warning when the buffer file at `path` holds less than asked, for the engine's error number
// `error` (an errno value): its folder, and the reason in the operator's words.
QString delayFileProblemText(const QString& path, int error);

class DelayController : public QObject {
    Q_OBJECT
public:
    // Nothing is owned; the desk (for the storage and program folders), the live source, the group and
    // the timer must outlive the controller.
    DelayController(app::Desk& desk, engine::Object& m_objIngest, RecSettingsGroup* group, QTimer* TimerDelay,
                    QObject* parent = nullptr);
    ~DelayController() override;

    void CheckBoxDelayClick();
    void TimerDelayTimer();
    void trackBarSeekChange();
    void RgDelayPreviewClick();
    void numericDelayQualityChange(const QString& text);

    // The time of day the buffer was last switched on.
    QTime inicioDelay() const { return inicioDelay_; }
    // The least time between two warnings of pictures let go (kDropWarningQuietMs unless changed).
    void setDropWarningQuietMs(int ms) { dropWarningQuietMs_ = ms; }

private:
    // On the tick: tells the operator, in the status bar, of pictures let go since the last warning.
    void warnOfDroppedPictures();
    // Tells the operator, once per switch-on, that the buffer file cannot take what is asked (its
    // folder cannot be made, its disk is nearly full), with a warning box.
    void warnOfFileProblem();
    // Removes buffer files a killed program left in the storage and program folders.
    void removeLeftBufferFiles();

    app::Desk& desk_;
    engine::Object& m_objIngest_;
    RecSettingsGroup* g_;
    QTimer* TimerDelay_;
    QTime inicioDelay_;
    int dropWarningQuietMs_ = kDropWarningQuietMs;
    qint64 dropsTold_ = 0;          // the engine's count when last told (or when switched on)
    QElapsedTimer dropsSince_;      // since the last tick that found no new picture let go
    QElapsedTimer lastWarning_;     // invalid until the first warning after switch-on
    QString bufferPath_;            // as sent at the last switch-on
    bool fileProblemTold_ = false;  // since the last switch-on
};

}  // namespace capture
