// Secrets in a file of their own: made readable by the user only from the first byte, read back
// without the line end an operator's editor adds, refused when others may read them or when a link
// stands in the file's place, and removed when emptied.

#include "shell/secret_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "shell/settings_store.h"
#include "support/temp_env.h"

namespace {

constexpr char kSecret[] = "Estudio-7 segredo!";

mode_t modeOf(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

void writeRaw(const QString& path, const QByteArray& bytes, mode_t mode) {
    QFile::remove(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

TEST(SecretFile, LivesInTheSettingsFolderReadableByTheUserOnly) {
    const QString path = shell::secretFilePath("varnel-test-secret");
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(testing_support::settingsFilePath()).absolutePath());
    EXPECT_EQ(shell::readSecret(path), "") << "no file: no secret";

    // Written over a file others could read, the new one is the user's alone.
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeRaw(path, "old", 0644);
    shell::writeSecret(path, kSecret);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(shell::readSecret(path), kSecret);
    // Nothing of the secret is left beside it (no temporary file).
    EXPECT_EQ(
        QDir(QFileInfo(path).absolutePath()).entryList({"varnel-test-secret*"}, QDir::Files | QDir::Hidden),
        QStringList{"varnel-test-secret"});

    shell::writeSecret(path, QString());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_NO_THROW(shell::writeSecret(path, QString())) << "removing what is not there";
}

TEST(SecretFile, FilesWrittenByHandAreReadOrRefused) {
    const QString folder = QFileInfo(testing_support::settingsFilePath()).absolutePath();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath("varnel-hand-secret");
    struct Row {
        const char* name;
        QByteArray bytes;
        mode_t mode;
        const char* expected;  // nullptr: refused
    };
    const Row rows[] = {
        {"echo's line end is not part of it", QByteArray(kSecret) + "\n", 0600, kSecret},
        {"nor a Windows line end", QByteArray(kSecret) + "\r\n", 0600, kSecret},
        {"read-only for the user", kSecret, 0400, kSecret},
        {"readable by the group", kSecret, 0640, nullptr},
        {"readable by everyone", kSecret, 0644, nullptr},
        {"writable by others", kSecret, 0602, nullptr},
        {"far too large for a passphrase", QByteArray(8000, 'x'), 0600, nullptr},
    };
    for (const Row& row : rows) {
        writeRaw(path, row.bytes, row.mode);
        try {
            const QString secret = shell::readSecret(path);
            EXPECT_NE(row.expected, nullptr) << row.name << ": read";
            if (row.expected != nullptr) {
                EXPECT_EQ(secret, row.expected) << row.name;
            }
        } catch (const shell::SecretFileError& error) {
            EXPECT_EQ(row.expected, nullptr) << row.name << ": " << error.what();
            // The message names the file and never the secret.
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(path)) << row.name;
            EXPECT_FALSE(QString::fromUtf8(error.what()).contains(kSecret)) << row.name;
        }
    }
    // A link in the file's place, even to a good file, is refused.
    const QString target = QDir(folder).filePath("elsewhere");
    writeRaw(target, kSecret, 0600);
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path));
    EXPECT_THROW(shell::readSecret(path), shell::SecretFileError);
    QFile::remove(path);
    QFile::remove(target);
}

TEST(SecretFile, AFolderThatCannotTakeItSaysSo) {
    // A file where the folder should be: no user, root included, can write below it.
    const QString notAFolder =
        QDir(QFileInfo(testing_support::settingsFilePath()).absolutePath()).filePath("not-a-folder");
    QDir().mkpath(QFileInfo(notAFolder).absolutePath());
    writeRaw(notAFolder, "x", 0600);
    const QString path = QDir(notAFolder).filePath("secret");
    try {
        shell::writeSecret(path, kSecret);
        ADD_FAILURE() << "written below a file";
    } catch (const shell::SecretFileError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("Não foi possível")) << error.what();
        EXPECT_FALSE(QString::fromUtf8(error.what()).contains(kSecret));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    QFile::remove(notAFolder);
}

}  // namespace
