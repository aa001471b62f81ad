/*
 * Dispatches the program's command-line options to their handlers and returns a process exit code.
 * The handlers return 0 or 1, argument-count errors give 2, and -1 means no command ran, leaving
 * the decision to the caller.
 */
#include "app/command_line.h"

#include <cstdio>

namespace app {

namespace {
constexpr const char* kUsage =
    "Usage: varnel [option]\n"
    "Ingest desk: records, catalogues, plays back and exports clips.\n"
    "\n"
    "Without an option the program opens its window.\n"
    "  --list-devices            print capture devices, their lines and input formats\n"
    "  --create-catalogue PATH   write an empty catalogue file (never overwrites), or make the\n"
    "                            tables in an empty PostgreSQL database: postgresql://user@host:port/db\n"
    "  --import-mdb OLD.mdb CATALOGUE\n"
    "                            copy an Access catalogue's tables into an empty catalogue (a file\n"
    "                            or a postgresql:// address)\n"
    "  --inspect FILE            print a media file's format summary and resolution class\n"
    "  --version                 print the version\n"
    "  --help                    print this text\n";
}  // namespace

int printVersion() {
    std::printf("Varnel %s\n", VARNEL_VERSION);
    return 0;
}

int printHelp() {
    std::fputs(kUsage, stdout);
    return 0;
}

// Only the first argument selects a command, and argument counts are checked exactly, so extra
// arguments are rejected rather than ignored. For example, ["--inspect"] prints "--inspect needs
// one path." and returns 2.
int runCommand(const QStringList& arguments) {
    if (arguments.isEmpty()) return -1;
    const QString& command = arguments.first();
    if (command == "--version") return printVersion();
    if (command == "--help" || command == "-h") return printHelp();
    if (command == "--list-devices") return listDevices();
    if (command == "--import-mdb") {
        if (arguments.size() != 3) {
            std::fprintf(stderr, "--import-mdb needs the Access file and the target catalogue.\n");
            return 2;
        }
        return importMdb(arguments[1], arguments[2]);
    }
    if (command == "--create-catalogue" || command == "--inspect") {
        if (arguments.size() != 2) {
            std::fprintf(stderr, "%s needs one path.\n", qPrintable(command));
            return 2;
        }
        // The two one-path commands share the count check above and are split only here.
        return command == "--inspect" ? inspectFile(arguments[1]) : createCatalogue(arguments[1]);
    }
    // An unrecognised option returns -1 just like an empty list, not an error code.
    return -1;
}

}  // namespace app
