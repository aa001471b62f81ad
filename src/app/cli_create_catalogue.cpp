// varnel --create-catalogue PATH: writes an empty catalogue with the five tables.

#include <cstdio>

#include "app/command_line.h"
#include "data/database_error.h"
#include "catalogue/schema.h"

namespace app {

int createCatalogue(const QString& path) {
    try {
        catalogue::createEmptyCatalogue(path);
    } catch (const data::DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("Empty catalogue written to %s\n", qPrintable(path));
    return 0;
}

}  // namespace app
