#pragma once
// The desk driver: the real main window (offscreen, its engine on the built-in test pattern and tone,
// a real catalogue file, storage folder and settings in a temporary folder, the dialogs answered and
// logged by the driver) driven through a sequence of operator actions drawn from a seed, each done
// through the window's own controls, found by their object names. After every step the desk's
// invariants are checked: recordings have their rows and files of the length they ran, a recording
// from the delay buffer starts at the picture the delay point named, exports hold the cued pictures,
// catalogued clips' files change only when the operator deletes them, no message box comes that the
// step did not call for, descriptors and memory stay flat at quiet points, and the window's event loop
// never stands still for long. A failing sequence is shrunk to the shortest that still fails and is
// printed as steps ready to paste into a test.
//
// Used by the desk driver test (a few fixed seeds) and the desk-day bench (thousands of steps). Runs
// on the user-interface thread of a QApplication; every run makes and ends its own window.

#include <QString>
#include <cstdint>
#include <map>
#include <vector>

namespace testing_support {

// The operator's actions. `a` and `b` are the action's numbers, as named beside each.
enum class DeskAct {
    RecTyped,     // REC with code a typed
    RecEmpty,     // REC with the code box empty
    RecUsed,      // REC with the code of the a-th recording typed
    StopRec,      // STOP of the recording group
    DelaySwitch,  // click on "Pré REC"
    DelayPoint,   // delay point at a thousandths of the shuttle bar, from its left end to a little right of 0
    Quality,      // "Quality" set to a
    WaitBuffered,         // wait until the delay buffer holds a seconds (or its switch is off)
    Play,                 // PLAY
    Pause,                // PAUSE
    StopPlay,             // STOP of the player group
    KeyLeft,              // Left arrow a times
    KeyRight,             // Right arrow a times
    Scrub,                // the position bar dragged to a (0 to 1000)
    PickRow,              // click on row a of the clip list
    OpenRow,              // double click on row a of the clip list
    CueIn,                // "iN"
    CueOut,               // "OUT"
    TypedCues,            // the current clip's cues set to a and b milliseconds and saved
    ClearCues,            // click on "Total"
    ExportNew,            // EXPORT to a new name, extension a
    ExportOverExport,     // EXPORT to the name of the a-th earlier export
    ExportOverClip,       // EXPORT to the media file of the a-th recording
    ExportOverRecording,  // EXPORT to the file being recorded
    WaitExportEnd,        // wait until the running export ends
    StoragePickClick,     // click on row a of the storage file list
    StoragePickKey,       // Down arrow a times in the storage file list
    StorageDelete,        // the storage page's delete
    StorageCopy,          // the storage page's copy
    WaitCopyEnd,          // wait until the copy ends
    OutputSwitch,         // click on "Output to device:"
    TypeTitle,            // a title typed into the clip's title field
    SaveClip,             // "Salvar"
    CancelEdit,           // the navigator's cancel
    DeleteClip,           // the navigator's delete
    Wait,                 // a milliseconds of the operator doing nothing
    Quiet,  // recording, player, export, copy, output and delay stopped; descriptors and memory sampled
};

struct DeskStep {
    DeskAct act;
    int a = 0;
    int b = 0;
};

// Faults of the desk that are being mended elsewhere: while one is listed in kFaultsNotYetMended the
// driver leaves out the actions or checks that would find it again. Clear the list as they are mended.
enum class KnownFault {
    // A recording made before "Pré REC" is first switched on makes later recordings ignore the delay:
    // the first-picture check is left out for desks that recorded before the buffer went on.
    DelayIgnoredAfterEarlierRecording,
    // EXPORT to the name of a catalogued clip's media file (the file being recorded too) overwrites it:
    // those exports are left out.
    ExportOverwritesClipFile,
    // PLAY or STOP during an export says "Exportação concluída" and replaces an earlier file with the
    // partial one: the checks of exports that were cut short are left out.
    InterruptedExportReportedComplete,
    // The storage page's delete of the file being recorded: left out.
    StorageDeleteOfRecordingFile,
    // Found by this driver, not yet being mended: the player's open (PLAY, a double click, PAUSE from
    // stopped, EXPORT) and its exact seek (arrow keys, the position bar) wait on the window's thread for
    // the engine's first picture, a quarter to half a second on a loaded machine. The event loop's
    // stalls during those actions are measured apart (playerWaitMs) instead of failing the run.
    PlayerWaitsOnTheWindowThread,
    // Found by this driver, not yet being mended: STOP within a fraction of a second of REC leaves the
    // clip's row with a file that holds no readable picture. The checks of recordings shorter than
    // kInstantRecordingSeconds that left no readable file are left out.
    InstantStopLeavesUnreadableFile,
    // Found by this driver, not yet being mended: EXPORT of the clip still being recorded (its file has
    // no index yet) writes a file with no readable picture under the chosen name. Those exports' checks
    // are left out.
    ExportOfTheClipBeingRecordedIsEmpty,
    // Found by this driver, not yet being mended: on a loaded machine a recording's sound can come out
    // shorter than its picture (0.13 s of 0.87 s, 0.32 s of 2.5 s seen). The sound-length check is
    // counted, not failed, while this is listed.
    RecordingSoundShortUnderLoad,
};
extern const std::vector<KnownFault> kFaultsNotYetMended;
bool faultNotYetMended(KnownFault fault);

struct DeskRunOptions {
    // Longest time the window's event loop may stand still, in milliseconds.
    int stallLimitMs = 250;
    // Prints each step and its outcome on stderr.
    bool verbose = false;
};

struct DeskRunResult {
    bool passed = true;
    QString failure;      // the first invariant that failed, with what was seen
    int failedStep = -1;  // index of the step after which it failed
    int stepsRun = 0;
    std::map<QString, int> actions;  // actions that ran, by name
    std::map<QString, int> checks;   // invariant checks made, by name
    qint64 longestStallMs = 0;
    int longestStallStep = -1;
    qint64 playerWaitMs = 0;    // the longest stall during an action that waits on the player (see above)
    int descriptorsFirst = -1;  // at the first quiet point
    int descriptorsMax = -1;    // the most at any quiet point
    long residentFirstKb = -1;
    long residentMaxKb = -1;
    int recordings = 0;  // recordings verified
    int exports = 0;     // exports verified
};

// A sequence of `steps` operator actions drawn from `seed`; the same seed gives the same sequence.
std::vector<DeskStep> deskSequence(std::uint64_t seed, int steps);

// Runs `steps` on a fresh desk and checks the invariants after each; stops at the first failure.
DeskRunResult runDeskSequence(const std::vector<DeskStep>& steps, const DeskRunOptions& options = {});

// The shortest sequence found, within `budgetSeconds`, that still fails on a fresh desk, by dropping
// steps of `failing` (which failed at step `failedStep`) and running again.
std::vector<DeskStep> shrinkDeskSequence(const std::vector<DeskStep>& failing, int failedStep,
                                         const DeskRunOptions& options, int budgetSeconds);

QString deskActName(DeskAct act);
// The steps written as pasteableSteps() writes them (the "{DeskAct::Name, a, b}" entries of any text).
std::vector<DeskStep> parseSteps(const QString& text);
// The steps as C++ ready to paste into a test: {{DeskAct::RecEmpty, 0, 0}, ...}.
QString pasteableSteps(const std::vector<DeskStep>& steps);
// The counts of a run: each action, each check, stalls, descriptors and memory.
QString runSummary(const DeskRunResult& result);

}  // namespace testing_support
