// Entry point: runs a command-line option when one is given, otherwise the program.

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "app/command_line.h"
#include "app/sanitizer_suppressions.h"
#include "app/startup.h"

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (!arguments.isEmpty() && arguments.first().startsWith("--")) {
        // Commands print to the terminal and need no display.
        QCoreApplication core(argc, argv);
        const int status = app::runCommand(arguments);
        if (status >= 0) return status;
        std::fprintf(stderr, "Unknown option %s; see varnel --help.\n", argv[1]);
        return 2;
    }
    return app::runProgram(argc, argv);
}
