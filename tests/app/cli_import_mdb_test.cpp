// varnel --import-mdb on the real Access files: a file without the catalogue's tables is refused by
// name, with a non-zero exit status, and the target catalogue is left exactly as it was.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "app/command_line.h"
#include "catalogue/schema.h"
#include "support/access_fixtures.h"

namespace {

const QString kAllTables = "clips, tipos, clientes, usuarios, log";

// None of the real Access files is a catalogue: each is refused naming the five tables it lacks,
// from the program's command line, and the target is left as it was (or not made at all).
TEST(CliImportMdb, AccessFilesWithoutTheCatalogueTablesAreRefusedByName) {
    for (const char* fixture : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"}) {
        SCOPED_TRACE(fixture);
        const QString path = testing_support::accessFixture(fixture);
        const QTemporaryDir folder;
        const QString targetPath = folder.filePath("ferrow.mdb");
        catalogue::createEmptyCatalogue(targetPath);
        const QByteArray before = [&] {
            QFile file(targetPath);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            return file.readAll();
        }();
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        const int status = app::runCommand({"--import-mdb", path, targetPath});
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 1);
        EXPECT_EQ(printed, "");
        EXPECT_EQ(message, "Nothing imported. " + path.toStdString() +
                               " is not a catalogue: it has no table " + kAllTables.toStdString() + ".\n");
        QFile after(targetPath);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before);
    }
    QTemporaryDir dir;
    const QString nowhere = dir.filePath("new.mdb");
    testing::internal::CaptureStderr();
    EXPECT_EQ(app::runCommand({"--import-mdb", testing_support::accessFixture("nwind.mdb"), nowhere}), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST(CliImportMdb, NeedsBothPathsAndSaysWhyNothingWasImported) {
    struct Case {
        const char* name;
        QStringList arguments;
        int status;
        const char* message;
    } cases[] = {
        {"no paths", {"--import-mdb"}, 2, "--import-mdb needs the Access file and the target catalogue.\n"},
        {"one path",
         {"--import-mdb", "old.mdb"},
         2,
         "--import-mdb needs the Access file and the target catalogue.\n"},
        {"missing Access file",
         {"--import-mdb", "/nonexistent/old.mdb", "/nonexistent/new.mdb"},
         1,
         "Nothing imported. /nonexistent/old.mdb does not exist.\n"},
        {"a folder given for the Access file",
         {"--import-mdb", "/tmp", "/nonexistent/new.mdb"},
         1,
         "Nothing imported. /tmp is a folder, not an Access file.\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(app::runCommand(c.arguments), c.status) << c.name;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.name;
    }
}

}  // namespace
