// The whole main window driven as an operator's day, by the desk driver: a few fixed seeds of random
// actions, and one written-out sequence that goes through the delay buffer and an export, each with
// the desk's invariants checked after every step. A failure names its seed and the shortest sequence
// that still fails, ready to paste into the written-out test.

#include "support/desk_driver.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using testing_support::DeskAct;
using testing_support::DeskRunOptions;
using testing_support::DeskRunResult;
using testing_support::DeskStep;

// How long a failing run may spend looking for its shortest sequence.
constexpr int kShrinkBudgetSeconds = 60;

// The suite runs beside other work on a shared machine, where a thread can wait a quarter of a second
// for a processor whatever the program does: the window may stand still up to a second here, as in the
// other tests of the window's stalls. The desk-day bench holds the 250 ms.
DeskRunOptions suiteOptions() {
    DeskRunOptions options;
    options.stallLimitMs = 1000;
    return options;
}

void report(const char* name, const std::vector<DeskStep>& steps, const DeskRunResult& result) {
    if (result.passed) return;
    const std::vector<DeskStep> shortest =
        testing_support::shrinkDeskSequence(steps, result.failedStep, suiteOptions(), kShrinkBudgetSeconds);
    ADD_FAILURE() << name << " failed after step " << result.failedStep << ": "
                  << result.failure.toStdString() << "\nshortest sequence that still fails:\n"
                  << testing_support::pasteableSteps(shortest).toStdString();
}

TEST(DeskDriver, FixedSeedsKeepEveryInvariant) {
    const std::uint64_t seeds[] = {7, 1031, 5};
    for (const std::uint64_t seed : seeds) {
        SCOPED_TRACE(seed);
        const std::vector<DeskStep> steps = testing_support::deskSequence(seed, 36);
        const DeskRunResult result = testing_support::runDeskSequence(steps, suiteOptions());
        std::fprintf(stderr, "seed %llu\n%s\n", static_cast<unsigned long long>(seed),
                     qPrintable(testing_support::runSummary(result)));
        report(qPrintable(QStringLiteral("seed %1").arg(seed)), steps, result);
        EXPECT_EQ(result.stepsRun, static_cast<int>(steps.size()));
    }
}

// Recorded from the delay point, marked and exported, the buffer switched off and on and recorded from
// again, the export stopped halfway, a copy and a delete on the storage page: each invariant of the
// desk is checked at least once.
TEST(DeskDriver, AWrittenOutDayChecksEveryKindOfInvariant) {
    const std::vector<DeskStep> steps = {
        {DeskAct::DelaySwitch, 0, 0},
        {DeskAct::WaitBuffered, 4, 0},
        {DeskAct::DelayPoint, 300, 0},
        {DeskAct::RecEmpty, 0, 0},
        {DeskAct::Wait, 1500, 0},
        {DeskAct::DelayPoint, 900, 0},
        {DeskAct::Wait, 700, 0},
        {DeskAct::StopRec, 0, 0},
        {DeskAct::OpenRow, 0, 0},
        {DeskAct::Wait, 400, 0},
        {DeskAct::CueIn, 0, 0},
        {DeskAct::Wait, 900, 0},
        {DeskAct::CueOut, 0, 0},
        {DeskAct::ExportNew, 1, 0},
        {DeskAct::WaitExportEnd, 0, 0},
        // The in point typed, between two pictures; the out point marked.
        {DeskAct::TypedCues, 317, 1789},
        {DeskAct::OpenRow, 0, 0},
        {DeskAct::Wait, 1000, 0},
        {DeskAct::CueOut, 0, 0},
        {DeskAct::ExportNew, 0, 0},
        {DeskAct::Wait, 300, 0},
        {DeskAct::StopPlay, 0, 0},
        {DeskAct::RecTyped, 11, 0},
        {DeskAct::Wait, 1200, 0},
        {DeskAct::StopRec, 0, 0},
        {DeskAct::RecUsed, 1, 0},
        {DeskAct::StoragePickClick, 0, 0},
        {DeskAct::StorageCopy, 0, 0},
        {DeskAct::WaitCopyEnd, 0, 0},
        {DeskAct::OutputSwitch, 0, 0},
        {DeskAct::Quiet, 0, 0},
        {DeskAct::Quiet, 0, 0},
        {DeskAct::StoragePickClick, 2, 0},
        {DeskAct::StorageDelete, 0, 0},
        {DeskAct::Quiet, 0, 0},
    };
    const DeskRunResult result = testing_support::runDeskSequence(steps, suiteOptions());
    std::fprintf(stderr, "%s\n", qPrintable(testing_support::runSummary(result)));
    report("the written-out day", steps, result);
    for (const char* check :
         {"recording has its row", "recording file length", "recording sound length",
          "first picture from the delay point", "clip file unchanged", "no unexpected message",
          "copy equals its source", "descriptors flat", "memory bounded", "no leftover or unreadable file",
          "event loop never stalls"}) {
        EXPECT_GT(result.checks.count(check) != 0 ? result.checks.at(check) : 0, 0) << check;
    }
    EXPECT_GE(result.exports, 2);
}

// STOP pressed right after REC, with a typed code and with an empty one: each recording leaves its
// row and a file that reads with a picture.
TEST(DeskDriver, StopRightAfterRecLeavesAReadableRecording) {
    const std::vector<DeskStep> steps = {
        {DeskAct::RecTyped, 49, 0}, {DeskAct::StopRec, 0, 0}, {DeskAct::RecEmpty, 0, 0},
        {DeskAct::StopRec, 0, 0},   {DeskAct::Quiet, 0, 0},
    };
    const DeskRunResult result = testing_support::runDeskSequence(steps, suiteOptions());
    std::fprintf(stderr, "%s\n", qPrintable(testing_support::runSummary(result)));
    report("the stop right after REC", steps, result);
    EXPECT_EQ(result.recordings, 2);
    for (const char* check : {"recording has its row", "recording file length", "recording sound length"})
        EXPECT_GT(result.checks.count(check) != 0 ? result.checks.at(check) : 0, 0) << check;
}

}  // namespace
