#pragma once
// The real Access files the import tests read, and the MDB Tools command-line tools that say
// what those files hold.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing_support {

// Path of the Access fixture `name` ("nwind.mdb", ...); fails the test when the folder is missing.
inline QString accessFixture(const QString& name) {
    const QString path = QDir(QStringLiteral(VARNEL_ACCESS_FIXTURES)).filePath(name);
    EXPECT_TRUE(QFileInfo(path).isFile())
        << "missing Access fixture " << path.toStdString() << " (set VARNEL_ACCESS_FIXTURES)";
    return path;
}

// Standard output of an MDB Tools program (mdb-export, mdb-tables, mdb-ver) run on `arguments`.
inline QByteArray mdbTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << program.toStdString() << ": "
                                     << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

}  // namespace testing_support
