// Times the catalogue's list operations on a given catalogue (a file or a postgresql:// address), in
// process, best of N runs:
//   catalogue_bench DATABASE RUNS CODE SEARCH
// prints one line per operation: "<name> <milliseconds>". bench/catalogue.sh compares them
// with sqlite3 or psql running the same statements on the same catalogue.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

#include "catalogue/data_module.h"
#include "data/database_error.h"
#include "catalogue/search_statement.h"

namespace {

// Runs prepare untimed, then times only work, and keeps the fastest run in milliseconds; main
// passes at least one run, so the result is always a measured time.
double bestOf(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    double best = std::numeric_limits<double>::max();
    for (int i = 0; i < runs; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        // Nanoseconds to milliseconds, e.g. 2,500,000 ns gives 2.5 ms.
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: catalogue_bench FILE RUNS CODE SEARCH\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // A run count of zero, a negative one or one that is not a number becomes 1.
    const int runs = std::max(1, QString::fromLocal8Bit(argv[2]).toInt());
    const QString code = QString::fromLocal8Bit(argv[3]);
    const QString search = QString::fromLocal8Bit(argv[4]);
    try {
        catalogue::TDM dm;
        dm.conecta(path, catalogue::TDM::OpenOrder::MainWindow);
        data::Dataset& list = dm.sql_clips_pesquisa();
        data::Dataset& clips = dm.Sql_Clips();
        const auto nothing = [] {};

        // The list is closed untimed before each run, so every timed run opens it afresh.
        const double open = bestOf(
            runs, [&] { list.close(); }, [&] { list.open(); });
        std::printf("open_list %.3f %d\n", open, list.recordCount());

        // Each run appends a new clip, so the catalogue grows by RUNS rows, and the count printed
        // afterwards includes them.
        int posted = 0;
        const double post = bestOf(runs, nothing, [&] {
            clips.append();
            // Codes stay unique across runs: the first is B0000001, the second B0000002.
            clips.field("CODIGO").setAsString(QStringLiteral("B%1").arg(++posted, 7, 10, QLatin1Char('0')));
            clips.field("TITULO").setAsString(QStringLiteral("bench clip"));
            clips.field("ARQUIVO").setAsString(QStringLiteral("/tmp/bench.avi"));
            clips.field("CUE_IN").setAsFloat(0);
            clips.field("CUE_OUT").setAsFloat(0);
            clips.post();  // the clip rule re-opens the list
        });
        std::printf("post_reopen %.3f %d\n", post, list.recordCount());

        bool found = false;
        // Going back to the first record untimed makes every timed locate start from the top.
        const double locate = bestOf(
            runs, [&] { list.first(); },
            [&] {
                found = list.locate(QStringLiteral("codigo"), code,
                                    data::Dataset::PartialKey | data::Dataset::CaseInsensitive);
            });
        // Prints the record number found, or 0 when CODE matched nothing.
        std::printf("locate %.3f %d\n", locate, found ? list.recNo() : 0);

        // Built once for the connection's backend, outside the timing, so only the replacement is
        // measured.
        const catalogue::SqlStatement statement = catalogue::searchStatement(search, dm.conexao().backend());
        const double find = bestOf(runs, nothing, [&] { list.replaceSql(statement.text, statement.params); });
        std::printf("search %.3f %d\n", find, list.recordCount());
    } catch (const data::DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
