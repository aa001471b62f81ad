// The rules every change of a clip record goes through, run as the data module's dataset events.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <optional>

#include "catalogue/clip_files.h"
#include "catalogue/data_module.h"
#include "catalogue/search_statement.h"
#include "catalogue_fixture.h"
#include "data/database_error.h"
#include "data/folded_search.h"
#include "data/row_writer.h"
#include "shell/settings_store.h"
#include "support/scripted_dialogs.h"

using data::Dataset;
using catalogue::TDM;

namespace {

// Writes one named setting through the shell's settings store; tests write a setting before the
// event that should read it, as in the append loop where the defaults change between cases.
void setSetting(const char* name, const QString& value) { shell::acessaRegistro("escrever", name, value); }

// Makes the parent folders first, then writes one byte so the file exists; a failed open is
// reported with the path.
void touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

// Each test runs once per backend in kBackends, on a catalogue file built for that backend.
class ClipRules : public ::testing::TestWithParam<data::Backend> {
protected:
    // Skips when no catalogue can be made for the backend, then clears the default client and type
    // and turns the delete question off, so no test inherits another's settings.
    void SetUp() override {
        SKIP_WITHOUT_CATALOGUE(file);
        setSetting("cliente_padrao", "");
        setSetting("tipo_padrao", "");
        setSetting("interrogar", "0");
        // The clips' files lie in the folder the desk records into, unless a test says otherwise.
        dm.setStorageFolder(storage());
    }
    // Opens the catalogue as the main window does; rows added through file before this call are
    // loaded, while rows added after it appear only after a refresh.
    void connectDm() { dm.conecta(file.path(), TDM::OpenOrder::MainWindow); }
    Dataset& clips() { return dm.Sql_Clips(); }
    // The search list; the data module reopens it after a post, a refresh or a delete.
    Dataset& list() { return dm.sql_clips_pesquisa(); }
    // Ends in a slash, so a file name is appended directly, as in storage() + "gone.avi".
    QString storage() const { return file.folder() + "/Storage/"; }

    // Declared before dm, so dm is destroyed before the file it was connected to.
    catalogue_testing::CatalogueFile file{GetParam()};
    TDM dm;
};

// The defaults change after connecting, so append reads them when the record is inserted, not when
// the module opened.
TEST_P(ClipRules, ANewClipTakesTheDefaultClientAndType) {
    connectDm();
    struct Case {
        const char* name;
        QString cliente;
        QString tipo;
    } cases[] = {
        {"no defaults chosen", "", ""},
        {"both chosen", "PELMORA", "CH"},
        {"type only", "", "VT"},
    };
    for (const Case& c : cases) {
        setSetting("cliente_padrao", c.cliente);
        setSetting("tipo_padrao", c.tipo);
        clips().append();
        EXPECT_EQ(clips().field("CLIENTE").asString(), c.cliente) << c.name;
        EXPECT_EQ(clips().field("TIPO").asString(), c.tipo) << c.name;
        EXPECT_TRUE(clips().field("CODIGO").isNull()) << c.name << ": every other field starts empty";
        EXPECT_TRUE(clips().field("CUE_IN").isNull()) << c.name;
        // Cancel drops the new row, so nothing is written and the next case starts from browse.
        clips().cancel();
    }
}

// The clip table is empty, so edit has no record to change and switches to Insert, filling TIPO
// from the default set before connecting.
TEST_P(ClipRules, EditingAnEmptyClipTableStartsANewClipWithTheDefaults) {
    setSetting("tipo_padrao", "CH");
    connectDm();
    clips().edit();
    EXPECT_EQ(clips().state(), Dataset::State::Insert);
    EXPECT_EQ(clips().field("TIPO").asString(), "CH");
}

TEST_P(ClipRules, AfterPostTheListIsReopenedOnItsFirstRowAndTheClipStays) {
    // These get IDs 1 and 2, so the appended 00000002 becomes ID 3 although it sorts between them
    // by code.
    file.addClip("00000001");
    file.addClip("00000003");
    connectDm();
    // The list is left on its last row to show that the reopen resets the position to row 1.
    list().last();
    clips().append();
    clips().field("CODIGO").setAsString("00000002");
    clips().post();
    EXPECT_EQ(list().recordCount(), 3) << "the list shows the new clip";
    EXPECT_EQ(list().recNo(), 1);
    EXPECT_EQ(clips().field("CODIGO").asString(), "00000002")
        << "the clip dataset stays on the posted record";
    EXPECT_EQ(clips().field("ID").asInteger(), 3);

    // Its SQL text and filter are kept through the re-opening.
    list().replaceSql("select * from clips where codigo like ? order by codigo", {"%3%"});
    // This post reopens the list with the replaced SQL and its "%3%" parameter, so only 00000003
    // matches, though the posted clip is 00000002.
    clips().edit();
    clips().field("TITULO").setAsString("changed");
    clips().post();
    EXPECT_EQ(list().recordCount(), 1);
    EXPECT_EQ(list().field("CODIGO").asString(), "00000003");
}

TEST_P(ClipRules, AfterRefreshTheListIsReopened) {
    connectDm();
    // Added straight to the file after connecting, so both datasets miss it until refresh reopens
    // them.
    file.addClip("ELSEWHERE");
    EXPECT_EQ(list().recordCount(), 0);
    clips().refresh();
    EXPECT_EQ(list().recordCount(), 1);
    EXPECT_EQ(clips().recordCount(), 1);
}

TEST_P(ClipRules, AfterDeleteTheListFollowsTheNextClipAndStorageReReads) {
    // Codes sort in the opposite order of IDs, so list and clip order differ.
    file.addClip("C");
    // IDs run C 1, B 2, A 3, while the list by code reads A, B, C.
    file.addClip("B");
    file.addClip("A");
    connectDm();
    // Each delete emits storageChanged once: one after the first delete, three by the end.
    QSignalSpy storage(&dm, &TDM::storageChanged);
    ASSERT_TRUE(clips().locate("CODIGO", "B"));
    // Deleting ID 2 moves to the next ID, 3, which is A; the list by code then holds A and C and
    // follows to A on row 1.
    ASSERT_TRUE(clips().deleteRecord());
    EXPECT_EQ(clips().field("CODIGO").asString(), "A") << "the next clip by ID";
    EXPECT_EQ(list().field("CODIGO").asString(), "A") << "the list is on the same clip";
    EXPECT_EQ(list().recNo(), 1);
    EXPECT_EQ(list().recordCount(), 2);
    EXPECT_EQ(storage.count(), 1);

    ASSERT_TRUE(clips().locate("CODIGO", "A"));
    // A has the highest ID, so there is no next clip and the dataset falls back to ID 1, which is
    // C.
    clips().deleteRecord();
    EXPECT_EQ(clips().field("CODIGO").asString(), "C") << "the last one deleted: the one before";
    EXPECT_EQ(list().field("CODIGO").asString(), "C");

    clips().deleteRecord();
    EXPECT_TRUE(clips().isEmpty());
    EXPECT_TRUE(list().isEmpty());
    EXPECT_EQ(storage.count(), 3);
}

TEST_P(ClipRules, DeletingAClipRemovesItsFilesAsTheQuestionSays) {
    struct Case {
        const char* name;
        const char* interrogar;
        std::optional<QMessageBox::StandardButton> answer;  // none: no question expected
        bool mediaRemoved;
    } cases[] = {
        {"interrogar 0 deletes without asking", "0", std::nullopt, true},
        {"interrogar 1, Yes", "1", QMessageBox::Yes, true},
        {"interrogar 1, No keeps the media file", "1", QMessageBox::No, false},
        {"any other number asks too", "2", QMessageBox::No, false},
    };
    // n names the media files: the first case uses 00000001.avi, padded to eight digits, with its
    // picture at JPG/00000001.JPG beside it.
    int n = 0;
    for (const Case& c : cases) {
        const QString media = storage() + QString("%1.avi").arg(++n, 8, 10, QChar('0'));
        const QString picture = catalogue::companionPicturePath(media);
        touch(media);
        touch(picture);
        file.addClip(QString::number(n), "CH", media);
        setSetting("interrogar", c.interrogar);
        // Connecting inside the loop loads the clip just added to the file.
        connectDm();
        ASSERT_TRUE(clips().locate("ARQUIVO", media)) << c.name;

        testing_support::ScriptedDialogs dialogs;
        // An answer is queued only when a question is expected; with interrogar 0 nothing is
        // queued and asked() must stay empty.
        if (c.answer) dialogs.answerButton(*c.answer);
        ASSERT_TRUE(clips().deleteRecord()) << c.name;

        if (c.answer) {
            ASSERT_EQ(dialogs.messages().size(), 1) << c.name;
            const auto asked = dialogs.messages().front();
            EXPECT_EQ(asked.text, "Gostaria de deletar o arquivo associado \n" + media + "? ") << c.name;
            EXPECT_EQ(asked.icon, QMessageBox::Question) << c.name;
            EXPECT_EQ(asked.buttons, QMessageBox::Yes | QMessageBox::No) << c.name;
        } else {
            EXPECT_TRUE(dialogs.asked().isEmpty()) << c.name;
        }
        // Only the media file depends on the answer; the record is removed in every case, as the
        // count below checks.
        EXPECT_EQ(!QFile::exists(media), c.mediaRemoved) << c.name;
        EXPECT_FALSE(QFile::exists(picture)) << c.name << ": the companion picture goes in every case";
        EXPECT_EQ(file.scalar("select count(*) from clips where ARQUIVO = ?", {media}).toInt(), 0) << c.name;
    }
}

TEST_P(ClipRules, FilesThatCannotBeDeletedDoNotStopTheDeletion) {
    struct Case {
        const char* name;
        QString arquivo;
    } cases[] = {
        {"missing file", storage() + "gone.avi"},
        {"a folder, not a file", storage() + "folder.avi"},
        {"empty name", ""},
        {"relative name", "relative.avi"},
    };
    // A folder named like a media file; deleting its clip must leave the folder in place.
    QDir().mkpath(storage() + "folder.avi");
    // Each case name doubles as the clip's code, which the loop below locates.
    for (const Case& c : cases) file.addClip(c.name, "CH", c.arquivo);
    // A companion picture in the current folder must survive the empty and relative names.
    const QString cwdPicture = QDir::current().filePath("JPG/.JPG");
    const bool hadCwdPicture = QFile::exists(cwdPicture);
    connectDm();
    testing_support::ScriptedDialogs dialogs;
    setSetting("interrogar", "1");
    // Two answers for the two clips with a full path, missing and folder; the empty and relative
    // names raise no question.
    dialogs.answerButton(QMessageBox::Yes);
    dialogs.answerButton(QMessageBox::Yes);
    for (const Case& c : cases) {
        ASSERT_TRUE(clips().locate("CODIGO", c.name));
        EXPECT_NO_THROW(clips().deleteRecord()) << c.name;
    }
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 0);
    EXPECT_TRUE(QFileInfo(storage() + "folder.avi").isDir());
    EXPECT_EQ(dialogs.messages().size(), 2) << "only clips with a full path have a file to ask about";
    EXPECT_EQ(QFile::exists(cwdPicture), hadCwdPicture);
}

TEST_P(ClipRules, OnlyFilesInsideTheRecordingFoldersAndOfNoOtherClipAreDeleted) {
    // Registered below as the folder of type CH, so files in it count as recording files like
    // those in the storage folder.
    const QString typeFolder = file.folder() + "/Tipos/CH";
    const QString outside = file.folder() + "/Arquivo externo";
    // The storage folder must exist before the link is made inside it.
    QDir().mkpath(storage());
    QDir().mkpath(typeFolder);
    QDir().mkpath(outside);
    // A link inside the storage folder that leads outside it.
    ASSERT_TRUE(QFile::link(outside, storage() + "atalho"));
    file.exec("insert into tipos (TIPO, DIRETORIO) values ('CH', ?)", {typeFolder});
    struct Case {
        const char* name;
        QString media;
        bool shared;  // another clip names the same file
        bool removed;
        const char* status;  // a word of the status bar's text, or empty when nothing is said
    } cases[] = {
        {"inside the storage folder, of this clip alone", storage() + "00000001.avi", false, true, ""},
        {"inside a media type's folder", typeFolder + "/00000002.avi", false, true, ""},
        {"in a folder below the storage folder", storage() + "sub/00000003.avi", false, true, ""},
        {"outside the recording folders", outside + "/original.mov", false, false, "fora"},
        {"through a link that leads outside", storage() + "atalho/linked.mov", false, false, "fora"},
        {"by way of .. out of the storage folder", storage() + "../escaped.avi", false, false, "fora"},
        {"shared by another clip", storage() + "00000004.avi", true, false, "outro clipe"},
    };
    setSetting("interrogar", "0");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString code = QString::number(++n);
        touch(c.media);
        touch(catalogue::companionPicturePath(c.media));
        file.addClip(code, "CH", c.media);
        // A second clip, its code followed by b, names the same file, which must survive the first
        // clip's deletion.
        if (c.shared) file.addClip(code + "b", "CH", c.media);
        connectDm();
        // The spy starts after connecting, so only text sent by the deletion is counted.
        QSignalSpy status(&dm, &TDM::statusTextRequested);
        ASSERT_TRUE(clips().locate("CODIGO", code));

        ASSERT_TRUE(clips().deleteRecord());

        EXPECT_EQ(file.scalar("select count(*) from clips where CODIGO = ?", {code}).toInt(), 0)
            << "the record goes";
        EXPECT_EQ(!QFile::exists(c.media), c.removed);
        // The companion picture follows the media: both go or both stay.
        EXPECT_EQ(!QFile::exists(catalogue::companionPicturePath(c.media)), c.removed);
        if (c.removed) {
            EXPECT_EQ(status.count(), 0);
        } else {
            ASSERT_EQ(status.count(), 1);
            // The first emission's first argument is the status text; it must hold the reason word
            // and the media path in native separators.
            const QString text = status.first().first().toString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.status))) << text.toStdString();
            EXPECT_TRUE(text.contains(QDir::toNativeSeparators(c.media))) << text.toStdString();
        }
    }
}

// The picture lies in a JPG folder beside the media, named by the file name with its last four
// characters cut and .JPG added: clip.mpeg keeps "clip.", so it becomes clip..JPG, and names of
// four characters or fewer leave only .JPG.
TEST_P(ClipRules, CompanionPicturePath) {
    struct Case {
        const char* media;
        const char* picture;
    } cases[] = {
        {"/srv/Storage/00000012.avi", "/srv/Storage/JPG/00000012.JPG"},
        {"/srv/Storage/clip.mpeg", "/srv/Storage/JPG/clip..JPG"},
        {"/srv/Storage/abcd", "/srv/Storage/JPG/.JPG"},
        {"/srv/Storage/ab", "/srv/Storage/JPG/.JPG"},
    };
    for (const Case& c : cases) EXPECT_EQ(catalogue::companionPicturePath(c.media), c.picture) << c.media;
}

TEST_P(ClipRules, DuracaoIsTheTimecodeOfTheCueDifference) {
    struct Case {
        const char* code;
        QVariant cueIn;
        QVariant cueOut;
        const char* duracao;
    } cases[] = {
        {"fresh", 0.0, 0.0, "00:00:00:00"},
        {"no cues at all", QVariant(), QVariant(), "00:00:00:00"},
        {"only out", QVariant(), 65.5, "00:01:05:15"},
        {"both", 10.0, 3610.0, "01:00:00:00"},
        {"out before in", 5.0, 3.5, "00:00:-01:-14"},
    };
    // Each clip's code is the case name; DURACAO is CUE_OUT minus CUE_IN as hours, minutes,
    // seconds and frames, where half a second shows as 15 frames, null cues count as zero, and a
    // negative difference gives negative seconds and frames rather than zero.
    for (const Case& c : cases) file.addClip(c.code, "CH", QString(), c.cueIn, c.cueOut);
    connectDm();
    for (const Case& c : cases) {
        ASSERT_TRUE(list().locate("CODIGO", c.code));
        EXPECT_EQ(list().field("DURACAO").asString(), c.duracao) << c.code;
    }
    // Grids read it for any row, not only the current one.
    const int duracao = list().fieldIndex("DURACAO");
    // By code, "both" sorts first of the five names, so row 0 holds its 01:00:00:00.
    list().first();
    EXPECT_EQ(list().textAt(0, duracao), "01:00:00:00") << "rows by code: \"both\" is first";
}

TEST_P(ClipRules, CueChangesShowInTheListAfterThePost) {
    file.addClip("A", "CH", QString(), 0.0, 0.0);
    connectDm();
    EXPECT_EQ(list().field("DURACAO").asString(), "00:00:00:00");
    clips().edit();
    // 2.5 seconds of difference shows in the list as 00:00:02:15 once posted.
    clips().field("CUE_OUT").setAsFloat(2.5);
    clips().post();
    EXPECT_EQ(list().field("DURACAO").asString(), "00:00:02:15");
}

TEST_P(ClipRules, SaveFollowsEditAndInsertStates) {
    file.addClip("A");
    // The spy starts before connecting, so the first false comes from the dataset opening in
    // browse.
    QSignalSpy save(&dm, &TDM::saveEnabledChanged);
    connectDm();
    clips().edit();
    clips().cancel();
    clips().append();
    clips().field("CODIGO").setAsString("B");
    clips().post();
    // Disconnecting closes the datasets and sends the last false.
    dm.conexao().disconnect();
    QList<bool> seen;
    for (const auto& args : save) seen << args.at(0).toBool();
    EXPECT_EQ(seen, QList<bool>({false, true, false, true, false, false}))
        << "browse, edit, browse, insert, browse, closed";
}

TEST_P(ClipRules, AFailedPostLeavesTheClipInEditAndSaveOn) {
    connectDm();
    QSignalSpy save(&dm, &TDM::saveEnabledChanged);
    clips().append();
    // A 300-character INFO makes the post throw DatabaseError.
    clips().field("INFO").setAsString(QString(300, 'i'));
    EXPECT_THROW(clips().post(), data::DatabaseError);
    // The failed insert keeps its values in Insert, save stays on and no row reaches the file.
    EXPECT_EQ(clips().state(), Dataset::State::Insert);
    EXPECT_TRUE(save.last().at(0).toBool());
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 0);
}

TEST_P(ClipRules, AccentedSearchFindsTheClipWhateverItsCase) {
    file.addClip("1");
    file.exec("update clips set TITULO = 'reportagem ação social'");
    connectDm();
    // foldedLikeCondition builds the condition on titulo for this backend with a backslash escape,
    // so upper-case accented input matches the lower-case title.
    list().replaceSql("select * from clips where " +
                          data::foldedLikeCondition("titulo", file.backend(), '\\') + " order by codigo",
                      {"%AÇÃO%"});
    EXPECT_EQ(list().recordCount(), 1);
}

TEST_P(ClipRules, TheSearchFoldsSharpSLikeAPersonReadsIt) {
    file.addClip("1");
    file.addClip("2");
    file.exec("update clips set TITULO = 'RUA STRASSE' where CODIGO = '1'");
    file.exec("update clips set TITULO = 'rua straße' where CODIGO = '2'");
    connectDm();
    // The search box forces upper case, which writes "straße" as "STRASSE"; either form finds both.
    for (const QString& typed :
         {QString::fromUtf8("straße"), QString::fromUtf8("STRASSE"), QString::fromUtf8("STRAẞE")}) {
        // searchStatement gives SQL text and parameters for the backend; each of the three
        // spellings must find both titles.
        const catalogue::SqlStatement search = catalogue::searchStatement(typed, file.backend());
        list().replaceSql(search.text, search.params);
        EXPECT_EQ(list().recordCount(), 2) << typed.toStdString();
    }
}

// Two desks on one catalogue post the same clip: the second hears of it, keeps its edit and sees the
// first's change once it cancels; changes to different fields of the clip are both kept.
TEST_P(ClipRules, TwoDesksPostingTheSameClipLoseNothingSilently) {
    file.addClip("1");
    connectDm();
    // A second data module on the same file acts as the other desk, with its own clip dataset.
    TDM other;
    other.conecta(file.path(), TDM::OpenOrder::MainWindow);
    Dataset& theirs = other.Sql_Clips();
    // Reads a column straight from the file, past both desks' datasets.
    const auto inFile = [&](const char* column) {
        return file.scalar(QString("select %1 from clips").arg(column)).toString();
    };
    // This desk starts its edit first, but the other desk posts first, so this desk's post comes
    // second.
    const auto bothEditTheTitle = [&](const char* here, const char* there) {
        clips().edit();
        clips().field("TITULO").setAsString(here);
        theirs.edit();
        theirs.field("TITULO").setAsString(there);
        theirs.post();
    };

    bothEditTheTitle("FROM HERE", "FROM THERE");
    try {
        // The row changed under the edit, so this post must throw RowChangedElsewhere instead of
        // writing.
        clips().post();
        ADD_FAILURE() << "the second post wrote over the first unseen";
    } catch (const data::RowChangedElsewhere& error) {
        EXPECT_NE(std::string(error.what()).find("changed or deleted elsewhere"), std::string::npos);
    }
    EXPECT_EQ(clips().state(), Dataset::State::Edit) << "the operator's typing is kept";
    EXPECT_EQ(clips().field("TITULO").asString(), "FROM HERE");
    EXPECT_EQ(inFile("TITULO"), "FROM THERE");
    // Cancel drops the edit and reads the clip again from the file.
    clips().cancel();
    EXPECT_EQ(clips().field("TITULO").asString(), "FROM THERE") << "the clip was read again";

    // Told once, the operator may write over the other desk's change on purpose.
    bothEditTheTitle("MINE AFTER ALL", "THEIRS AGAIN");
    EXPECT_THROW(clips().post(), data::RowChangedElsewhere);
    clips().post();
    EXPECT_EQ(inFile("TITULO"), "MINE AFTER ALL");

    // Different fields: each desk's change is kept.
    theirs.refresh();
    clips().edit();
    clips().field("DETALHE").setAsString("notes from here");
    theirs.edit();
    theirs.field("CLIENTE").setAsString("ACME");
    theirs.post();
    // Only different fields changed, so this post goes through and both changes stay.
    clips().post();
    EXPECT_EQ(inFile("DETALHE"), "notes from here");
    EXPECT_EQ(inFile("CLIENTE"), "ACME");

    // Deleted by the other desk while edited here: every post is refused, the edit stays until cancelled.
    clips().edit();
    clips().field("TITULO").setAsString("TOO LATE");
    // The other desk reads again before deleting, so its delete is not refused.
    theirs.refresh();
    ASSERT_TRUE(theirs.deleteRecord());
    EXPECT_THROW(clips().post(), data::RowChangedElsewhere);
    // Unlike a changed row, a deleted one refuses every post, not just the first.
    EXPECT_THROW(clips().post(), data::RowChangedElsewhere);
    EXPECT_EQ(clips().state(), Dataset::State::Edit);
    EXPECT_EQ(file.scalar("select count(*) from clips").toInt(), 0);
}

// Runs the suite once per backend, each named by backendName.
INSTANTIATE_TEST_SUITE_P(Backends, ClipRules, catalogue_testing::kBackends, catalogue_testing::backendName);

}  // namespace
