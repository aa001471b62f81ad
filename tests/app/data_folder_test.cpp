// Where the program keeps the files it makes for itself: beside a build, or in the user's data
// folder once installed.

#include "app/data_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// Each row gives a program folder and the folder dataFolderFor must return: the build folder
// itself with one trailing slash, or Varnel under XDG_DATA_HOME for the usr/lib/varnel/bin layout
// or a folder the user cannot write.
TEST(DataFolder, BesideABuildOrInTheUsersDataFolderOnceInstalled) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString data = work.filePath("data");
    // Points the user's data folder into the temporary folder, so the expected path is known and
    // the real one is never touched.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    QDir(work.path()).mkpath("build");
    QDir(work.path()).mkpath("usr/lib/varnel/bin");
    QDir(work.path()).mkpath("locked");
    // Owner may read and enter but not write, which must send the data to the user's data folder.
    QFile::setPermissions(work.filePath("locked"), QFile::ReadOwner | QFile::ExeOwner);
    // Root can write the locked folder anyway, so that row is skipped.
    const bool root = ::geteuid() == 0;  // root writes everywhere: only the layout tells

    const struct {
        const char* name;
        QString program;
        QString expected;
        bool skip;
    } rows[] = {
        {"a build folder", work.filePath("build"), work.filePath("build") + "/", false},
        {"a build folder given with its slash", work.filePath("build") + "/", work.filePath("build") + "/",
         false},
        {"the installed layout", work.filePath("usr/lib/varnel/bin"), data + "/Varnel/", false},
        {"a folder the user cannot write", work.filePath("locked"), data + "/Varnel/", root},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.skip) continue;
        EXPECT_EQ(app::dataFolderFor(row.program), row.expected);
        EXPECT_TRUE(QDir(row.expected).exists()) << "made when missing";
    }
    // Gives write permission back so that QTemporaryDir can remove the locked folder.
    QFile::setPermissions(work.filePath("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
