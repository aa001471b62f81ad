// A day at the desk: the real main window (offscreen, on the built-in test sources, with its catalogue,
// storage folder and settings in a temporary folder) driven through thousands of random operator
// actions by the desk driver, the desk's invariants checked after every step. Prints what it did and
// what it checked; on a failure, the seed and the shortest sequence that still fails, ready to paste
// into a test.
//
// Usage: desk_day_bench [steps] [seed] [shrink seconds]   (defaults 2000, the time, 600)
//        desk_day_bench --replay FILE                     (the steps a failure printed, run once)
//        desk_day_bench --print steps seed                (the steps a seed gives, not run)

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "support/desk_driver.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("LC_ALL") && qEnvironmentVariableIsEmpty("LANG"))
        qputenv("LC_ALL", "C.UTF-8");
    // Settings of a day of its own, never the operator's.
    QTemporaryDir tmp;
    if (!tmp.isValid()) return 2;
    qputenv("VARNEL_TEST_TMP", tmp.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (tmp.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);

    if (argc > 3 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--print")) {
        const auto steps =
            testing_support::deskSequence(std::strtoull(argv[3], nullptr, 10), std::atoi(argv[2]));
        std::printf("%s\n", qPrintable(testing_support::pasteableSteps(steps)));
        return 0;
    }
    if (argc > 2 && QString::fromLocal8Bit(argv[1]) == QLatin1String("--replay")) {
        QFile file(QString::fromLocal8Bit(argv[2]));
        if (!file.open(QIODevice::ReadOnly)) return 2;
        testing_support::DeskRunOptions options;
        options.verbose = true;
        if (qEnvironmentVariableIsSet("VARNEL_DESK_STALL_MS"))
            options.stallLimitMs = qEnvironmentVariableIntValue("VARNEL_DESK_STALL_MS");
        const auto steps = testing_support::parseSteps(QString::fromUtf8(file.readAll()));
        const testing_support::DeskRunResult result = testing_support::runDeskSequence(steps, options);
        std::printf("%s\n", qPrintable(testing_support::runSummary(result)));
        return result.passed ? 0 : 1;
    }

    const int steps = argc > 1 ? std::atoi(argv[1]) : 2000;
    const unsigned long long seed =
        argc > 2 ? std::strtoull(argv[2], nullptr, 10)
                 : static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch() % 1000000007);
    const int shrinkSeconds = argc > 3 ? std::atoi(argv[3]) : 600;
    testing_support::DeskRunOptions options;
    options.verbose = qEnvironmentVariableIsSet("VARNEL_DESK_VERBOSE");
    if (qEnvironmentVariableIsSet("VARNEL_DESK_STALL_MS"))
        options.stallLimitMs = qEnvironmentVariableIntValue("VARNEL_DESK_STALL_MS");

    std::printf("seed %llu, %d steps\n", seed, steps);
    std::printf("faults not yet mended, left out: %zu\n", testing_support::kFaultsNotYetMended.size());
    std::fflush(stdout);
    const auto sequence = testing_support::deskSequence(seed, steps);
    const testing_support::DeskRunResult result = testing_support::runDeskSequence(sequence, options);
    std::printf("%s\n", qPrintable(testing_support::runSummary(result)));
    if (result.passed) return 0;
    std::printf("shrinking (up to %d s)...\n", shrinkSeconds);
    std::fflush(stdout);
    const auto shortest =
        testing_support::shrinkDeskSequence(sequence, result.failedStep, options, shrinkSeconds);
    std::printf("seed %llu: shortest sequence that still fails (%zu steps):\n%s\n", seed, shortest.size(),
                qPrintable(testing_support::pasteableSteps(shortest)));
    return 1;
}
