#pragma once
// Commands the program runs instead of opening its window (varnel --help lists them).
// Each returns the process exit status.

#include <QStringList>

namespace app {

int printVersion();
int printHelp();
// Prints the engine's devices, their lines and input formats with codes.
int listDevices();
// Writes an empty catalogue file at `path`; refuses to overwrite an existing file.
int createCatalogue(const QString& path);
// Copies the catalogue tables of the Access file `accessFile` into the empty catalogue `catalogue`
// and prints the rows copied per table; nothing is written when it refuses.
int importMdb(const QString& accessFile, const QString& catalogue);
// Prints the format summary of `path` on one line and its resolution class on the next.
int inspectFile(const QString& path);

// Runs the command named in `arguments` (the program's arguments without argv[0]) and
// returns its exit status, or -1 when the arguments name no command.
int runCommand(const QStringList& arguments);

}  // namespace app
