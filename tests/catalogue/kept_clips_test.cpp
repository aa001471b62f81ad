// Clips recorded while a shared catalogue's server is away: kept in a file of the catalogue's own in
// the program's data folder, so that they reach the catalogue even when the program is closed (or
// stopped) before the server returns; never written twice; a damaged file set aside with a message.

#include "catalogue/kept_clips.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "catalogue/data_module.h"
#include "catalogue_fixture.h"
#include "data/database_error.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

using catalogue::KeptClip;
using catalogue::KeptClipsFile;
using catalogue::TDM;
using catalogue_testing::CatalogueFile;
using testing_support::waitUntil;

namespace {

constexpr const char* kChildEnv = "VARNEL_KEPT_CLIPS_CHILD";
constexpr const char* kRivalEnv = "VARNEL_KEPT_CLIPS_RIVAL";
constexpr char kSharedCatalogue[] = "postgresql://ingest@arquivo:5432/catalogo";
constexpr int kClipsEach = 50;

void touch(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int rowsWith(const CatalogueFile& catalogue, const KeptClip& clip) {
    return catalogue.scalar("select count(*) from clips where CODIGO = ? and ARQUIVO = ?", {clip.codigo, clip.arquivo})
        .toInt();
}

const KeptClip kFirst{"/srv/Storage/00000002.avi", "00000002", "Entrevista às 7h", "HD"};
const KeptClip kSecond{"/srv/Storage/00000003.avi", "00000003", "Chamada", "SD"};

// The server stops, a clip is kept, the data module goes (the program closed); another catalogue
// opened meanwhile does not get the clip; the server returns and the next data module on the same
// catalogue writes it, with its fields, once.
TEST(KeptClips, OutliveTheDataModuleAndAreWrittenOnceWhenTheServerIsBack) {
    testing_support::PrivateServer server;
    SKIP_WITHOUT_PRIVATE_SERVER(server);
    CatalogueFile shared(data::Backend::Postgres, server.address());
    SKIP_WITHOUT_CATALOGUE(shared);
    testing_support::ScriptedDialogs dialogs;
    QTemporaryDir dataFolder;
    {
        TDM desk;
        desk.setKeptClipsFolder(dataFolder.path());
        desk.conecta(shared.path(), TDM::OpenOrder::MainWindow);
        QSignalSpy lost(&desk, &TDM::catalogueLost);
        ASSERT_TRUE(server.stop());
        desk.keepForLater(kFirst);
        desk.keepForLater(kSecond);
        EXPECT_EQ(lost.size(), 1);
        EXPECT_EQ(desk.pendingClips().size(), 2);
        EXPECT_EQ(entries(dataFolder.path()).size(), 1) << entries(dataFolder.path()).join(' ').toStdString();
    }

    {
        // Another catalogue on the same desk, while the server is still away.
        CatalogueFile other;
        TDM desk;
        desk.setKeptClipsFolder(dataFolder.path());
        desk.conecta(other.path(), TDM::OpenOrder::MainWindow);
        EXPECT_TRUE(desk.pendingClips().isEmpty());
        EXPECT_EQ(other.scalar("select count(*) from clips").toInt(), 0);
        EXPECT_EQ(entries(dataFolder.path()).size(), 1) << "the shared catalogue's clips stay kept";
    }

    ASSERT_TRUE(server.start());
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "first start after the server returned" : "second start");
        TDM desk;
        desk.setKeptClipsFolder(dataFolder.path());
        QSignalSpy back(&desk, &TDM::catalogueBack);
        desk.conecta(shared.path(), TDM::OpenOrder::MainWindow);
        EXPECT_TRUE(desk.pendingClips().isEmpty());
        EXPECT_EQ(back.size(), start == 0 ? 1 : 0);
        EXPECT_TRUE(entries(dataFolder.path()).isEmpty()) << entries(dataFolder.path()).join(' ').toStdString();
        EXPECT_EQ(shared.scalar("select count(*) from clips").toInt(), 2);
        for (const KeptClip& clip : {kFirst, kSecond}) {
            SCOPED_TRACE(clip.codigo.toStdString());
            EXPECT_EQ(rowsWith(shared, clip), 1);
            EXPECT_EQ(shared.scalar("select TITULO from clips where CODIGO = ?", {clip.codigo}).toString(),
                      clip.titulo);
            EXPECT_EQ(shared.scalar("select FORMATO from clips where CODIGO = ?", {clip.codigo}).toString(),
                      clip.formato);
        }
        // The desk's own lists show them.
        EXPECT_GE(catalogue_testing::rowOfCode(desk.sql_clips_pesquisa(), kSecond.codigo), 0);
    }
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The server is down when the desk connects: the connect fails as any other (its caller reports it),
// but the desk waits for the server as for one lost while in use. A clip kept meanwhile is in the
// catalogue, and the catalogue open with the same datasets, once the server answers, without a hand on
// the desk.
TEST(KeptClips, ACatalogueWhoseServerIsDownAtConnectOpensOnItsOwnWhenItAnswers) {
    testing_support::PrivateServer server;
    SKIP_WITHOUT_PRIVATE_SERVER(server);
    CatalogueFile shared(data::Backend::Postgres, server.address());
    SKIP_WITHOUT_CATALOGUE(shared);
    shared.exec("insert into tipos (TIPO) values ('CH')");
    testing_support::ScriptedDialogs dialogs;
    QTemporaryDir dataFolder;
    ASSERT_TRUE(server.stop());

    TDM desk;
    desk.setKeptClipsFolder(dataFolder.path());
    QSignalSpy lost(&desk, &TDM::catalogueLost);
    QSignalSpy back(&desk, &TDM::catalogueBack);
    QSignalSpy opened(&desk, &TDM::catalogueOpened);
    EXPECT_THROW(desk.conecta(shared.path(), TDM::OpenOrder::SetupDialog), data::DatabaseError);
    EXPECT_TRUE(desk.waitingForServer());
    EXPECT_TRUE(desk.isShared());
    EXPECT_TRUE(desk.serverLost());
    EXPECT_FALSE(desk.Sql_Clips().isActive());
    EXPECT_EQ(lost.size(), 1);
    desk.keepForLater(kFirst);
    EXPECT_EQ(lost.size(), 1) << "said once";
    EXPECT_EQ(entries(dataFolder.path()).size(), 1) << "the clip outlives the program meanwhile";

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([&] { return opened.size() > 0; }, 90000));
    EXPECT_FALSE(desk.waitingForServer());
    EXPECT_FALSE(desk.serverLost());
    EXPECT_EQ(desk.conexao().backend(), data::Backend::Postgres);
    for (data::Dataset* dataset : {&desk.Sql_Clips(), &desk.sql_tipos(), &desk.sql_clips_pesquisa(),
                                   &desk.sql_clientes(), &desk.sql_log(), &desk.sql_usuarios()})
        EXPECT_TRUE(dataset->isActive());
    EXPECT_EQ(desk.sql_tipos().recordCount(), 1);
    EXPECT_EQ(rowsWith(shared, kFirst), 1);
    EXPECT_GE(catalogue_testing::rowOfCode(desk.sql_clips_pesquisa(), kFirst.codigo), 0);
    EXPECT_TRUE(desk.pendingClips().isEmpty());
    EXPECT_TRUE(entries(dataFolder.path()).isEmpty()) << entries(dataFolder.path()).join(' ').toStdString();
    ASSERT_EQ(back.size(), 1);
    EXPECT_TRUE(back[0][0].toString().contains("1 clipe(s)")) << back[0][0].toString().toStdString();
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The desk writes to it as to any catalogue it opened.
    desk.Sql_Clips().append();
    desk.Sql_Clips().field("CODIGO").setAsString("00000009");
    desk.Sql_Clips().post();
    EXPECT_EQ(shared.scalar("select count(*) from clips").toInt(), 2);
}

// Only a server that does not answer is waited for: an address that is not one, a file, and a
// catalogue chosen while the desk waits end or start no wait.
TEST(KeptClips, OnlyAServerThatDoesNotAnswerIsWaitedFor) {
    CatalogueFile file;
    QTemporaryDir folder;
    const struct Case {
        const char* name;
        QString first;    // connected first
        QString then;     // connected next, when not empty
        bool thenThrows;  // whether that second connect fails
    } cases[] = {
        {"a malformed address", "postgresql://ingest@127.0.0.1:1/catalogo?host=/tmp", "", false},
        {"a file that is not there", folder.filePath("missing.mdb"), "", false},
        {"a catalogue chosen while waiting", "postgresql://ingest@127.0.0.1:1/catalogo", file.path(), false},
        {"a bad address chosen while waiting", "postgresql://ingest@127.0.0.1:1/catalogo",
         "postgresql://ingest@127.0.0.1:1/catalogo#x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDM desk;
        EXPECT_THROW(desk.conecta(c.first, TDM::OpenOrder::MainWindow), data::DatabaseError);
        if (c.then.isEmpty()) {
            EXPECT_FALSE(desk.waitingForServer());
            EXPECT_FALSE(desk.serverLost());
            continue;
        }
        EXPECT_TRUE(desk.waitingForServer()) << "a server that does not answer";
        if (c.thenThrows) {
            EXPECT_THROW(desk.conecta(c.then, TDM::OpenOrder::MainWindow), data::DatabaseError);
        } else {
            desk.conecta(c.then, TDM::OpenOrder::MainWindow);
            EXPECT_TRUE(desk.Sql_Clips().isActive());
        }
        EXPECT_FALSE(desk.waitingForServer());
        EXPECT_FALSE(desk.serverLost());
    }
}

// The desk child: on the catalogue and data folder its environment names, keeps a clip once the
// parent has stopped the server, then waits to be killed.
TEST(KeptClipsChild, KeepsAClipUntilKilled) {
    const QString job = qEnvironmentVariable(kChildEnv);
    if (job.isEmpty()) GTEST_SKIP() << "runs only as the child of AKilledDeskLosesNoKeptClip";
    const QString address = job.section('|', 0, 0);
    const QString dataFolder = job.section('|', 1, 1);
    const QDir markers(job.section('|', 2, 2));
    TDM desk;
    desk.setKeptClipsFolder(dataFolder);
    desk.conecta(address, TDM::OpenOrder::MainWindow);
    touch(markers.filePath("connected"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(markers.filePath("stopped")); }, 120000));
    desk.keepForLater(kFirst);
    touch(markers.filePath("kept"));
    waitUntil([] { return false; }, 60000);
    ADD_FAILURE() << "was not killed";
}

// A desk killed while its clip waits for the server loses nothing: the next start writes it.
TEST(KeptClips, AKilledDeskLosesNoKeptClip) {
    testing_support::PrivateServer server;
    SKIP_WITHOUT_PRIVATE_SERVER(server);
    CatalogueFile shared(data::Backend::Postgres, server.address());
    SKIP_WITHOUT_CATALOGUE(shared);
    QTemporaryDir dataFolder, markers;
    QProcess child;
    struct Killer {  // no child outlives a failed check
        QProcess& child;
        ~Killer() {
            if (child.state() == QProcess::NotRunning) return;
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            child.waitForFinished(5000);
        }
    } killer{child};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildEnv, shared.path() + '|' + dataFolder.path() + '|' + markers.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=KeptClipsChild.KeepsAClipUntilKilled"});
    const QDir marks(markers.path());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(marks.filePath("connected")); }, 60000));
    ASSERT_TRUE(server.stop());
    touch(marks.filePath("stopped"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(marks.filePath("kept")); }, 60000));
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(5000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    ASSERT_TRUE(server.start());
    testing_support::ScriptedDialogs dialogs;
    TDM desk;
    desk.setKeptClipsFolder(dataFolder.path());
    desk.conecta(shared.path(), TDM::OpenOrder::MainWindow);
    EXPECT_EQ(rowsWith(shared, kFirst), 1);
    EXPECT_TRUE(entries(dataFolder.path()).isEmpty()) << entries(dataFolder.path()).join(' ').toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The program stopped after writing a kept clip's row and before updating the file: at the next start
// that clip is not written a second time, and the rest are.
TEST(KeptClips, ARowWrittenBeforeAStopIsNotWrittenAgain) {
    CatalogueFile shared(data::Backend::Postgres);
    SKIP_WITHOUT_CATALOGUE(shared);
    testing_support::ScriptedDialogs dialogs;
    QTemporaryDir dataFolder;
    const KeptClipsFile file(dataFolder.path(), shared.path());
    QString error;
    ASSERT_TRUE(file.save({kFirst, kSecond}, &error)) << error.toStdString();
    shared.addClip(kFirst.codigo, "CH", kFirst.arquivo);
    // Another desk's clip with the same code but its own file is another clip.
    shared.addClip(kSecond.codigo, "CH", "/srv/Storage/other-desk/00000003.avi");

    TDM desk;
    desk.setKeptClipsFolder(dataFolder.path());
    desk.conecta(shared.path(), TDM::OpenOrder::MainWindow);
    EXPECT_EQ(rowsWith(shared, kFirst), 1);
    EXPECT_EQ(rowsWith(shared, kSecond), 1);
    EXPECT_EQ(shared.scalar("select count(*) from clips").toInt(), 3);
    EXPECT_FALSE(QFile::exists(file.path()));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// A kept-clips file that cannot be read is reported once and set aside as it was, never lost; the
// catalogue opens and nothing is written from it.
TEST(KeptClips, ADamagedFileIsReportedOnceAndSetAside) {
    CatalogueFile shared(data::Backend::Postgres);
    SKIP_WITHOUT_CATALOGUE(shared);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* why;
    } cases[] = {
        {"cut short", R"({"catalogue": ")" + shared.path().toUtf8() + R"(", "clips": [{"arquivo": "/srv/a.avi")",
         ""},
        {"another catalogue's", R"({"catalogue": "/home/ingest/ferrow.mdb", "clips": []})", "not this catalogue's"},
        {"a clip without its code",
         R"({"catalogue": ")" + shared.path().toUtf8() +
             R"(", "clips": [{"arquivo": "/srv/a.avi", "titulo": "", "formato": ""}]})",
         "codigo"},
        {"not text", QByteArray("\x00\xff\xfe\x01", 4), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ScriptedDialogs dialogs;
        QTemporaryDir dataFolder;
        const KeptClipsFile file(dataFolder.path(), shared.path());
        {
            QFile damaged(file.path());
            ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
            damaged.write(c.bytes);
        }
        TDM desk;
        desk.setKeptClipsFolder(dataFolder.path());
        desk.conecta(shared.path(), TDM::OpenOrder::MainWindow);
        EXPECT_TRUE(desk.Sql_Clips().isActive());
        EXPECT_TRUE(desk.pendingClips().isEmpty());
        EXPECT_EQ(shared.scalar("select count(*) from clips").toInt(), 0);

        const QStringList left = entries(dataFolder.path());
        ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
        const QString aside = dataFolder.filePath(left[0]);
        EXPECT_TRUE(aside.startsWith(file.path() + ".damaged-")) << aside.toStdString();
        EXPECT_EQ(bytesOf(aside), c.bytes);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages()[0].text.contains(aside)) << dialogs.messages()[0].text.toStdString();
        EXPECT_TRUE(dialogs.messages()[0].text.contains(c.why)) << dialogs.messages()[0].text.toStdString();

        // The next start finds nothing to report.
        TDM next;
        next.setKeptClipsFolder(dataFolder.path());
        next.conecta(shared.path(), TDM::OpenOrder::MainWindow);
        EXPECT_EQ(dialogs.messages().size(), 1);
    }
}

// The file is one per catalogue: two addresses never share one, and a list read back is the list
// written, accents included.
TEST(KeptClips, OneFilePerCatalogueHoldingTheListAsWritten) {
    QTemporaryDir dataFolder;
    const KeptClipsFile a(dataFolder.path(), "postgresql://ingest@arquivo:5432/catalogo");
    const KeptClipsFile b(dataFolder.path(), "postgresql://ingest@arquivo:5432/catalogo2");
    const KeptClipsFile c(dataFolder.path(), "/home/ingest/ferrow.mdb");
    EXPECT_NE(a.path(), b.path());
    EXPECT_NE(a.path(), c.path());
    for (const KeptClipsFile* file : {&a, &b, &c})
        EXPECT_EQ(QFileInfo(file->path()).absolutePath(), QFileInfo(dataFolder.path()).absoluteFilePath());

    QString error;
    ASSERT_TRUE(a.save({kFirst, kSecond}, &error)) << error.toStdString();
    QString problem;
    EXPECT_EQ(a.load(&problem), (QList<KeptClip>{kFirst, kSecond}));
    EXPECT_TRUE(b.load(&problem).isEmpty());
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_TRUE(a.save({kSecond}, &error));
    EXPECT_EQ(a.load(&problem), QList<KeptClip>{kSecond});
    ASSERT_TRUE(a.save({}, &error));
    EXPECT_TRUE(entries(dataFolder.path()).isEmpty());

    // A hundred lists kept and read back leave the open descriptors as they were.
    const auto openDescriptors = [] { return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size(); };
    const qsizetype before = openDescriptors();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(a.save({kFirst, kSecond}, &error));
        ASSERT_EQ(a.load(&problem).size(), 2);
    }
    EXPECT_EQ(openDescriptors(), before);

    // A folder that cannot take the file: the failure names the recordings that are not kept.
    const KeptClipsFile nowhere(dataFolder.filePath("missing"), "postgresql://ingest@arquivo:5432/catalogo");
    EXPECT_FALSE(nowhere.save({kFirst}, &error));
    EXPECT_TRUE(error.contains(kFirst.arquivo)) << error.toStdString();
}

// The clip number `n` recorded by the copy of the program named `who`.
KeptClip clipOf(const QString& who, int n) {
    const QString code = QStringLiteral("%1-%2").arg(who).arg(n, 3, 10, QLatin1Char('0'));
    return {QStringLiteral("/srv/Storage/%1.mxf").arg(code), code, QStringLiteral("Clip %1").arg(code), "HD"};
}

// Another copy of the program on the same data folder and catalogue, as a child process: its
// environment says what it does ("keep": its own clips kept one at a time from the go, then the even
// ones written; "hold": holds the file's lock until it is killed), the folder and a markers folder.
class Rival {
public:
    Rival(const QString& what, const QString& dataFolder, const QString& markers) : marks_(markers) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kRivalEnv, what + '|' + dataFolder + '|' + markers);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        process_.start(QCoreApplication::applicationFilePath(),
                       {"--gtest_filter=KeptClipsChild.ActsAsAnotherCopyOfTheProgram"});
    }
    ~Rival() {  // no child outlives a failed check
        if (process_.state() == QProcess::NotRunning) return;
        kill();
    }
    bool waitFor(const char* marker) {
        return waitUntil([&] { return QFile::exists(marks_.filePath(marker)); }, 60000);
    }
    void mark(const char* marker) { touch(marks_.filePath(marker)); }
    bool kill() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        return process_.waitForFinished(10000);
    }
    bool finishedWell() {
        return process_.waitForFinished(60000) && process_.exitStatus() == QProcess::NormalExit &&
               process_.exitCode() == 0;
    }

private:
    QDir marks_;
    QProcess process_;
};

TEST(KeptClipsChild, ActsAsAnotherCopyOfTheProgram) {
    const QString job = qEnvironmentVariable(kRivalEnv);
    if (job.isEmpty()) GTEST_SKIP() << "runs only as the child of the tests of two copies on one file";
    const KeptClipsFile file(job.section('|', 1, 1), kSharedCatalogue);
    const QDir markers(job.section('|', 2, 2));
    if (job.section('|', 0, 0) == "hold") {
        QLockFile lock(file.lockPath());
        ASSERT_TRUE(lock.tryLock(10000));
        touch(markers.filePath("locked"));
        waitUntil([] { return false; }, 60000);
        ADD_FAILURE() << "was not killed";
        return;
    }
    touch(markers.filePath("ready"));
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(markers.filePath("go")); }, 60000));
    QString error, problem;
    for (int n = 0; n < kClipsEach; ++n)
        ASSERT_TRUE(file.update({clipOf("child", n)}, {}, &error, &problem)) << error.toStdString();
    for (int n = 0; n < kClipsEach; n += 2)
        ASSERT_TRUE(file.update({}, {clipOf("child", n)}, &error, &problem)) << error.toStdString();
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
}

// Two copies of the program on one catalogue keep and write their clips at the same time: each
// change is made on the list the file holds then, so neither loses the other's clips nor brings back
// one the other wrote.
TEST(KeptClips, TwoCopiesOfTheProgramKeepEachOthersClips) {
    QTemporaryDir dataFolder, markers;
    Rival rival("keep", dataFolder.path(), markers.path());
    ASSERT_TRUE(rival.waitFor("ready"));
    rival.mark("go");
    const KeptClipsFile file(dataFolder.path(), kSharedCatalogue);
    QString error, problem;
    for (int n = 0; n < kClipsEach; ++n)
        ASSERT_TRUE(file.update({clipOf("parent", n)}, {}, &error, &problem)) << error.toStdString();
    for (int n = 0; n < kClipsEach; n += 2)
        ASSERT_TRUE(file.update({}, {clipOf("parent", n)}, &error, &problem)) << error.toStdString();
    ASSERT_TRUE(rival.finishedWell());

    const QList<KeptClip> kept = file.load(&problem);
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    QList<KeptClip> expected;
    for (const char* who : {"parent", "child"})
        for (int n = 1; n < kClipsEach; n += 2) expected << clipOf(who, n);
    for (const KeptClip& clip : expected)
        EXPECT_TRUE(kept.contains(clip)) << clip.codigo.toStdString() << " was lost";
    for (const KeptClip& clip : kept)
        EXPECT_TRUE(expected.contains(clip)) << clip.codigo.toStdString() << " was written and came back";
    EXPECT_EQ(entries(dataFolder.path()), QStringList{QFileInfo(file.path()).fileName()})
        << "no lock file is left";
}

// A lock held by a live copy is waited for a bounded time and the change reported, naming the clip;
// one left by a copy that was killed, or by another machine long ago, does not stop a change.
TEST(KeptClips, ALockIsWaitedForOnlyWhileItsHolderLives) {
    QTemporaryDir dataFolder, markers;
    const KeptClipsFile file(dataFolder.path(), kSharedCatalogue);
    QString error, problem;
    {
        Rival holder("hold", dataFolder.path(), markers.path());
        ASSERT_TRUE(holder.waitFor("locked"));
        EXPECT_FALSE(file.update({kFirst}, {}, &error, &problem));
        EXPECT_TRUE(error.contains(kFirst.arquivo)) << error.toStdString();
        EXPECT_TRUE(error.contains(file.lockPath())) << error.toStdString();
        ASSERT_TRUE(holder.kill());
    }
    ASSERT_TRUE(QFile::exists(file.lockPath())) << "the killed copy left its lock";
    error.clear();
    EXPECT_TRUE(file.update({kFirst}, {}, &error, &problem)) << error.toStdString();

    {
        QFile lock(file.lockPath());
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.write("4242\nvarnel\nanother-desk\n");
        ASSERT_TRUE(lock.flush());  // before the time is set, which a later write would change
        const QDateTime anHourAgo = QDateTime::currentDateTime().addSecs(-3600);
        ASSERT_TRUE(lock.setFileTime(anHourAgo, QFileDevice::FileModificationTime));
    }
    EXPECT_TRUE(file.update({kSecond}, {}, &error, &problem)) << error.toStdString();
    EXPECT_EQ(file.load(&problem), (QList<KeptClip>{kFirst, kSecond}));
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    EXPECT_FALSE(QFile::exists(file.lockPath()));
}

}  // namespace
