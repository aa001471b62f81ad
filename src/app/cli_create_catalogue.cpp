// varnel --create-catalogue PATH: writes an empty catalogue with the five tables (PATH may also be a
// postgresql:// address of an empty database).

#include <cstdio>

#include "app/command_line.h"
#include "catalogue/schema.h"
#include "data/database_error.h"
#include "data/server_address.h"

namespace app {

int createCatalogue(const QString& path) {
    try {
        catalogue::createEmptyCatalogue(path);
    } catch (const data::DatabaseError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("Empty catalogue written to %s\n", qPrintable(data::shownDatabase(path)));
    return 0;
}

}  // namespace app
