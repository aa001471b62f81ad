// A day at the desk: the real main window (offscreen, on the built-in test sources, with its catalogue,
// storage folder and settings in a temporary folder) driven through thousands of random operator
// actions by the desk driver, the desk's invariants checked after every step. Prints what it did and
// what it checked; on a failure, the seed and the shortest sequence that still fails, ready to paste
// into a test.
//
// Usage: desk_day_bench [steps] [seed] [shrink seconds]   (defaults 2000, the time, 600)

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "support/desk_driver.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("LC_ALL") && qEnvironmentVariableIsEmpty("LANG")) qputenv("LC_ALL", "C.UTF-8");
    // Settings of a day of its own, never the operator's.
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 2;
    qputenv("VARNEL_TEST_TMP", tmp.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);

    const int steps = argc > 1 ? std::atoi(argv[1]) : 2000;
    const unsigned long long seed =
        argc > 2 ? std::strtoull(argv[2], nullptr, 10)
                 : static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch() % 1000000007);
    const int shrinkSeconds = argc > 3 ? std::atoi(argv[3]) : 600;
    testing_support::DeskRunOptions options;
    options.verbose = qEnvironmentVariableIsSet("VARNEL_DESK_VERBOSE");

    std::printf("seed %llu, %d steps\n", seed, steps);
    std::printf("faults not yet mended, left out: %zu\n", testing_support::kFaultsNotYetMended.size());
    std::fflush(stdout);
    const auto sequence = testing_support::deskSequence(seed, steps);
    const testing_support::DeskRunResult result = testing_support::runDeskSequence(sequence, options);
    std::printf("%s\n", qPrintable(testing_support::runSummary(result)));
    if (result.passed) return 0;
    std::printf("shrinking (up to %d s)...\n", shrinkSeconds);
    std::fflush(stdout);
    const auto shortest = testing_support::shrinkDeskSequence(sequence, result.failedStep, options, shrinkSeconds);
    std::printf("seed %llu: shortest sequence that still fails (%zu steps):\n%s\n", seed, shortest.size(),
                qPrintable(testing_support::pasteableSteps(shortest)));
    return 1;
}
