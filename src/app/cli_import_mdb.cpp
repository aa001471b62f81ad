// varnel --import-mdb OLD.mdb TARGET: copies an old Access catalogue's five tables into a catalogue.

#include <cstdio>

#include "app/command_line.h"
#include "catalogue/catalogue_import.h"
#include "data/database_error.h"

namespace app {

int importMdb(const QString& accessFile, const QString& catalogue) {
    try {
        const QList<catalogue::ImportedTable> tables =
            catalogue::importAccessCatalogue(accessFile, catalogue);
        std::printf("Imported %s into %s\n%s\n", qPrintable(accessFile), qPrintable(catalogue),
                    qPrintable(catalogue::importSummary(tables)));
    } catch (const data::DatabaseError& error) {
        std::fprintf(stderr, "Nothing imported. %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace app
