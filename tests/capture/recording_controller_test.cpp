// REC, STOP, the recording tick and the code edit on a real catalogue, the built-in test sources and a
// real writer into a temporary storage folder: the clip codes and file names, the record appended at
// REC, the controls of both states, and the refusals that keep media files and the folder safe.

#include "capture/recording_controller.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "capture/rec_settings_group.h"
#include "capture/recording_panel.h"
#include "catalogue/catalogue_fixture.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "engine/consumers/writer.h"
#include "engine/core/error.h"
#include "shell/funcoes.h"
#include "shell/level_bar.h"
#include "shell/settings_store.h"
#include "support/media_fixtures.h"
#include "support/scripted_dialogs.h"
#include "support/small_disk.h"
#include "support/test_desk.h"
#include "support/wait.h"

using catalogue::TDM;
using testing_support::waitUntil;

namespace {

// Writes through the same store that the tests read back with the "ler" verb. A value written here
// outlives the test that wrote it, which is why SetUp writes every setting these tests depend on
// again before each test.
void setSetting(const char* name, const QString& value) { shell::acessaRegistro("escrever", name, value); }

// Gives an empty string when the file cannot be opened, so a comparison against the expected text
// fails plainly if the file has gone. The bytes are read as UTF-8.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The desk and its engine objects are made once per test process: building and starting them is the
// slow part. Released by the test suite's tear-down, while the application still exists.
std::unique_ptr<testing_support::TestDesk>& deskSlot() {
    // A function-local static gives one slot for the whole process. It stays empty until
    // sharedDesk fills it, and every Rig in this file then uses that same desk. Anything a test
    // leaves on the desk (the latest file name, the recording flag, the writer's state) therefore
    // reaches the next test unless the Rig resets it.
    static std::unique_ptr<testing_support::TestDesk> slot;
    return slot;
}

app::Desk& sharedDesk() {
    // The desk is built on the first call only. After TearDownTestSuite empties the slot, a later
    // call would build a fresh one.
    if (!deskSlot()) deskSlot() = std::make_unique<testing_support::TestDesk>();
    return deskSlot()->desk;
}

// Everything the main window hands the controller, on a fresh catalogue and storage folder.
class Rig {
public:
    // On a catalogue file, or on a server catalogue (on `server` when given, else the tests' own).
    explicit Rig(data::Backend backend = data::Backend::Sqlite, const QString& server = QString())
        : file(backend, server), storageFolder(root.filePath("Storage")) {
        // The folder is created here, but makeController reads storageFolder only when it is
        // called. A test can therefore point storageFolder at a path that was never made, as the
        // missing-folder case does, before the controller exists.
        QDir().mkpath(storageFolder);
        VUIngest.setMaximum(255);
        // The recording tick runs about thirty times a second while the timer is active. The
        // checks on the duration label and the level bar wait for the ticks this timer drives.
        TimerRec.setInterval(33);
        // Clears the file name a previous test left on the shared desk. Because of this, a REC
        // that is refused leaves the name empty, and the overwrite test checks exactly that.
        desk.setArquivoGravacao(QString());
        desk.setRecording(false);  // the shared desk starts each rig idle
        // If the catalogue could not be made, the rig stops here with no connection and no refresh
        // counter. The tests that can hit this case read skipReason before going on.
        if (!file.skipReason().isEmpty()) return;
        // Connects to the new, empty catalogue. Tests that put rows into the file first call
        // reconnect, so that the data module's list holds those rows.
        dm.conecta(file.path(), TDM::OpenOrder::MainWindow);
        // A member of this rig is the context object, so the connection ends when the rig is
        // destroyed. The desk outlives the rig, and without this a later rig's REC would increment
        // a counter in freed memory.
        QObject::connect(&desk, &app::Desk::storageListRefreshRequested, &TimerRec,
                         [this] { ++storageRefreshes; });
    }
    ~Rig() {
        // A failed check must not leave the shared writer recording into the next rig's folder.
        if (writer.state() != engine::kStateClosed) writer.close();
    }

    // The storage folder as the test has left it becomes the desk's.
    void makeController() {
        // The folder is taken from storageFolder at the moment of the call, so any change the test
        // makes beforehand is what the controller sees.
        desk.setPastaStorage(storageFolder);
        // Each call replaces any earlier controller. Everything it is given lives in this rig,
        // except the desk, which is shared.
        controller = std::make_unique<capture::RecordingController>(
            desk, &panel, capture::RecordingController::WindowParts{&recSettings, &VUIngest, &TimerRec});
    }
    // The catalogue is filled before the data module reads it.
    void reconnect() { dm.conecta(file.path(), TDM::OpenOrder::MainWindow); }

    // Counts rows straight from the catalogue through the fixture. The result therefore includes
    // rows the data module has not listed yet.
    int clipCount() const { return file.scalar("select count(*) from clips").toInt(); }
    // Takes the row with the highest ID, which is the one the latest REC appended. The column name
    // is written into the SQL text, so only the constant names used in these tests go there. On an
    // empty table the QVariant is null and converts to an empty string or zero.
    QVariant lastClip(const char* column) const {
        return file.scalar(QStringLiteral("select %1 from clips order by ID desc limit 1").arg(column));
    }
    // Joined with '/', the same form the tests expect the controller to report as the recording's
    // path.
    QString storagePath(const QString& name) const { return storageFolder + '/' + name; }
    QStringList storageEntries() const { return entries(storageFolder); }
    // What sits beside the storage folder: a name that escaped it would show here.
    QStringList besideStorage() const { return entries(root.path()); }

    // Hidden and system entries are included and only "." and ".." are left out. An empty list
    // therefore means that nothing at all was created, not even a dot-file.
    static QStringList entries(const QString& folder) {
        return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    app::Desk& desk = sharedDesk();
    engine::Writer& writer = desk.recordingWriter();
    catalogue_testing::CatalogueFile file;
    QTemporaryDir root;
    // Initialised from root, which is declared just above it. The temporary directory therefore
    // exists before its path is taken, and swapping these two declarations would read an
    // unconstructed member.
    QString storageFolder;
    TDM& dm = desk.dataModule();
    catalogue::MediaInspector& inspector = desk.inspector();
    capture::RecordingPanel panel;
    capture::RecSettingsGroup recSettings;
    shell::LevelBar VUIngest;
    QTimer TimerRec;
    // Each storageListRefreshRequested adds one. The full REC/STOP test expects one after REC and
    // two after STOP.
    int storageRefreshes = 0;
    // Null until makeController is called.
    std::unique_ptr<capture::RecordingController> controller;
};

class RecordingControllerTest : public ::testing::Test {
protected:
    // Puts back the extension and the settings the controller reads from the shared store, because
    // an earlier test may have changed them. The default client and type are cleared so that only
    // the defaults test sees them.
    void SetUp() override {
        setSetting(shell::settings::kExtensao, "avi");
        setSetting("cliente_padrao", "");
        setSetting("tipo_padrao", "");
        setSetting("interrogar", "0");
    }
    // Runs once after the last test of this fixture. The TEST cases outside the fixture never
    // touch the shared desk.
    static void TearDownTestSuite() { deskSlot().reset(); }
    // A new one comes with each test, so the messages listed are only those raised by the current
    // test's clicks.
    testing_support::ScriptedDialogs dialogs;
};

// The empty and zero defaults are what remain when ffprobe cannot read the file, so the format and
// duration checks fail instead of crashing.
struct Probe {
    QString format;
    int videoStreams = 0;
    int audioStreams = 0;
    double duration = 0;
};

Probe probe(const QString& path) {
    Probe result;
    // Asks ffprobe for JSON describing the container and each stream, and keeps only its errors on
    // the log.
    const auto run = testing_support::runTool(
        "ffprobe", {"-v", "error", "-of", "json", "-show_format", "-show_streams", path});
    // If the tool did not finish or returned non-zero, the caller gets the default, empty Probe.
    if (!run.finished || run.exitCode != 0) return result;
    const QJsonObject root = QJsonDocument::fromJson(run.output).object();
    result.format = root.value("format").toObject().value("format_name").toString();
    // ffprobe writes the duration as a JSON string, so it is read as text and then converted. A
    // missing value gives 0.
    result.duration = root.value("format").toObject().value("duration").toString().toDouble();
    // Counts the streams by codec_type. A file with one picture stream and one sound stream gives
    // 1 and 1, and any other type is ignored.
    for (const QJsonValue& stream : root.value("streams").toArray()) {
        const QString type = stream.toObject().value("codec_type").toString();
        if (type == "video") ++result.videoStreams;
        if (type == "audio") ++result.audioStreams;
    }
    return result;
}

// The colour the label's text is painted in.
QColor textColour(QLabel* label) {
    // The style is applied before the palette is read. Without this, the colour could be the
    // default one rather than the red or grey the controller set.
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

// The room `path` takes on its disk, which may be more than its size.
qint64 allocatedBytes(const QString& path) {
    struct stat file = {};
    // st_blocks is counted in 512-byte units, so a file holding 3 blocks takes 1536 bytes on disk.
    // The function returns -1 when stat fails.
    return ::stat(QFile::encodeName(path).constData(), &file) == 0 ? static_cast<qint64>(file.st_blocks) * 512
                                                                   : -1;
}

double videoTime(const engine::Writer& writer) {
    // The writer reports its recorded length as text, and it reads as 0 before anything has been
    // written.
    return writer.property(engine::kPropStatVideoTime).toDouble();
}

}  // namespace

TEST(ClipCode, EightDigitsAtLeastWithTheSignInFront) {
    struct Case {
        qint64 n;
        const char* text;
    } cases[] = {{1, "00000001"},          {0, "00000000"},   {44, "00000044"},
                 {123456789, "123456789"}, {-5, "-00000005"}, {2147483647, "2147483647"}};
    // The magnitude is padded to eight digits with the sign in front: -5 gives "-00000005". A code
    // that is already longer is left as it is: 123456789 keeps its nine digits.
    for (const Case& c : cases) EXPECT_EQ(capture::clipCodeText(c.n), c.text) << c.n;
}

// In the second case the rows end at ID 41, so the search starts at code 42. Codes 42 and 43 are
// listed and are passed over, which gives 44. Code 50 is never reached.
TEST_F(RecordingControllerTest, CodesAndFileNamesFromTheTypedText) {
    struct Row {
        int id;
        const char* codigo;
    };
    struct Case {
        const char* name;
        std::vector<Row> rows;
        const char* extensao;
        const char* typed;
        const char* codigo;    // CODIGO of the new clip
        const char* shown;     // EdCodigo after REC
        const char* fileName;  // in the storage folder
    } cases[] = {
        {"empty code, empty catalogue", {}, "avi", "", "00000001", "00000001", "00000001.avi"},
        {"empty code skips the listed codes after the last ID",
         {{1, "00000042"}, {2, "00000043"}, {41, "00000050"}},
         "avi",
         "",
         "00000044",
         "00000044",
         "00000044.avi"},
        {"a number is padded", {}, "avi", "12", "00000012", "00000012", "00000012.avi"},
        {"a code already in the catalogue is used again",
         {{5, "00000012"}},
         "avi",
         "12",
         "00000012",
         "00000012",
         "00000012.avi"},
        {"a text is code zero and names the file as typed", {}, "avi", "ABC", "00000000", "ABC", "ABC.avi"},
        {"zero stays as typed", {}, "avi", "0", "00000000", "0", "0.avi"},
        {"a negative number stays as typed", {}, "avi", "-5", "-00000005", "-5", "-5.avi"},
        {"an extension with a dot gives two dots", {}, ".avi", "7", "00000007", "00000007", "00000007..avi"},
    };
    // Each case builds its own rig, so the rows, the extension and the storage folder never carry
    // over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        // The rows are written directly into the file before reconnect, so the data module lists
        // them as if they were already in the catalogue.
        for (const Row& row : c.rows)
            rig.file.exec("insert into clips (ID, CODIGO, TITULO) values (?, ?, ?)",
                          {row.id, row.codigo, "x"});
        rig.reconnect();
        setSetting(shell::settings::kExtensao, c.extensao);
        rig.makeController();
        rig.panel.EdCodigo()->setText(c.typed);

        // One REC does three things: it picks the code, appends the clip's row and starts the
        // writer into the storage folder. The checks below look at all three.
        rig.controller->BtRecClick();

        const QString expectedFile = rig.storagePath(c.fileName);
        EXPECT_EQ(rig.panel.EdCodigo()->text(), c.shown);
        EXPECT_EQ(rig.desk.arquivoGravacao(), expectedFile);
        EXPECT_EQ(rig.writer.state(), engine::kStateRunning);
        EXPECT_EQ(rig.clipCount(), static_cast<int>(c.rows.size()) + 1);
        EXPECT_EQ(rig.lastClip("CODIGO").toString(), c.codigo);
        EXPECT_EQ(rig.lastClip("TITULO").toString(), QString::fromUtf8("video capturado código ") + c.codigo);
        EXPECT_EQ(rig.lastClip("ARQUIVO").toString(), expectedFile);
        // STOP closes the shared writer before the next case's rig takes it over.
        rig.controller->BtStopRecClick();
        EXPECT_TRUE(QFile::exists(expectedFile));
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
}

// An empty code on a catalogue other desks write to: the new code passes over every code a clip of
// the catalogue holds, listed yet or not, and every file already in the storage folder, so a recording
// never takes another desk's code nor lands on its file. On a catalogue file and on a server.
TEST_F(RecordingControllerTest, AnEmptyCodePassesOverCodesRecordedElsewhereAndFilesInTheStorage) {
    struct Case {
        const char* name;
        std::vector<const char*> listed;     // in the catalogue when the desk reads its list
        std::vector<const char*> elsewhere;  // written by another desk after that
        std::vector<const char*> files;      // already in the storage folder
        const char* codigo;
    } cases[] = {
        {"another desk's clip not listed yet", {"00000001"}, {"00000002"}, {}, "00000003"},
        {"another desk's clips on an empty list", {}, {"00000001", "00000002", "00000003"}, {}, "00000004"},
        {"a file of the next code in the storage folder", {}, {}, {"00000001.avi"}, "00000002"},
        {"all three", {"00000001"}, {"00000002"}, {"00000003.avi"}, "00000004"},
    };
    // A server catalogue that cannot be made is skipped only when the server software is missing.
    // When it is installed, that failure fails the test.
    for (const data::Backend backend : {data::Backend::Sqlite, data::Backend::Postgres}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (backend == data::Backend::Sqlite ? " (file)" : " (server)"));
            Rig rig(backend);
            if (!rig.file.skipReason().isEmpty()) {
                if (!testing_support::pgInstalled()) {
                    std::printf("[ SKIPPED CASE ] %s: %s\n", c.name, qPrintable(rig.file.skipReason()));
                    continue;
                }
                FAIL() << rig.file.skipReason().toStdString();
            }
            // The listed codes go in before reconnect and the others go in after it. The second
            // group is in the database but not in the desk's list. In the "all three" case, code 1
            // is listed, code 2 is only in the database and the file of code 3 is in the folder,
            // which gives 4.
            for (const char* code : c.listed) rig.file.addClip(code);
            rig.reconnect();
            for (const char* code : c.elsewhere) rig.file.addClip(code);
            for (const char* name : c.files) {
                // Each file holds known text, so the check after STOP can show that REC neither
                // opened nor replaced it.
                QFile f(rig.storagePath(name));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("another desk's recording");
            }
            rig.makeController();

            rig.controller->BtRecClick();

            const QString expectedFile = rig.storagePath(QString(c.codigo) + ".avi");
            EXPECT_TRUE(dialogs.messages().isEmpty());
            EXPECT_EQ(rig.writer.state(), engine::kStateRunning);
            EXPECT_EQ(rig.lastClip("CODIGO").toString(), c.codigo);
            EXPECT_EQ(rig.lastClip("ARQUIVO").toString(), expectedFile);
            EXPECT_EQ(rig.panel.EdCodigo()->text(), c.codigo);
            EXPECT_EQ(rig.desk.arquivoGravacao(), expectedFile);
            rig.controller->BtStopRecClick();
            for (const char* name : c.files)
                EXPECT_EQ(readAll(rig.storagePath(name)), "another desk's recording");
            // Exactly one row with the new code shows that the code was not taken by a clip
            // already recorded elsewhere.
            EXPECT_EQ(rig.file.scalar("select count(*) from clips where CODIGO = ?", {c.codigo}).toInt(), 1);
        }
    }
}

TEST_F(RecordingControllerTest, RecordAndStopMakeAReadableFileAndACatalogueRecord) {
    Rig rig;
    rig.makeController();
    capture::RecordingPanel& panel = rig.panel;
    QCheckBox* delay = rig.recSettings.CheckBoxDelay();
    const QString expectedFile = rig.storagePath("00000001.avi");

    // The click goes through the real button, so the panel's connection to the controller is
    // tested as well as the handler.
    QTest::mouseClick(panel.BtRec(), Qt::LeftButton);

    EXPECT_EQ(panel.LblStatusRec()->text(), "REC");
    EXPECT_EQ(textColour(panel.LblStatusRec()), QColor(255, 0, 0));
    EXPECT_FALSE(panel.BtRec()->isEnabled());
    EXPECT_TRUE(panel.BtStopRec()->isEnabled());
    EXPECT_FALSE(delay->isEnabled());
    EXPECT_TRUE(rig.TimerRec.isActive());
    EXPECT_EQ(rig.storageRefreshes, 1);
    EXPECT_TRUE(rig.desk.isRecording());
    EXPECT_EQ(rig.desk.arquivoGravacao(), expectedFile);
    EXPECT_EQ(rig.writer.property(engine::kPropPlayWhileRec), "true");
    EXPECT_EQ(rig.writer.property(engine::kPropEmbedCc), "true");
    // After REC the dataset is back in Browse with the new row current, so the operator's list is
    // not left open for editing.
    EXPECT_EQ(rig.dm.Sql_Clips().state(), data::Dataset::State::Browse);
    EXPECT_EQ(rig.dm.Sql_Clips().field("CODIGO").asString(), "00000001") << "the new clip is current";
    EXPECT_FALSE(rig.dm.Sql_Clips().controlsDisabled());
    EXPECT_EQ(rig.lastClip("TITULO").toString(), QString::fromUtf8("video capturado código 00000001"));
    EXPECT_EQ(rig.lastClip("ARQUIVO").toString(), expectedFile);
    EXPECT_EQ(rig.lastClip("CUE_IN").toDouble(), 0.0);
    EXPECT_EQ(rig.lastClip("CUE_OUT").toDouble(), 0.0);
    EXPECT_EQ(rig.lastClip("INFO").toString(), "");
    EXPECT_EQ(rig.lastClip("FORMATO").toString(), "") << "nothing inspected yet in this run";

    // The tick runs with the timer: the duration and the live level follow the recording.
    ASSERT_TRUE(waitUntil([&] { return videoTime(rig.writer) >= 1.0; }, 20000));
    // The label text is fixed-width and zero-padded, so comparing it as text matches comparing
    // times: "00:00:01:05" sorts after "00:00:01:00".
    ASSERT_TRUE(waitUntil([&] { return panel.LabelTempoIngest()->text() >= "00:00:01:00"; }, 5000));
    EXPECT_TRUE(waitUntil([&] { return rig.VUIngest.position() > 0; }, 5000));

    // One tick shows exactly the writer's reading (sampled when it did not move during the tick).
    rig.TimerRec.stop();
    bool sampled = false;
    // The check is tried up to fifty times. An attempt counts only when the writer's reading was
    // the same before and after the tick, so the label must show exactly that reading.
    for (int attempt = 0; attempt < 50 && !sampled; ++attempt) {
        const QString before = rig.writer.property(engine::kPropStatVideoTime);
        rig.controller->TimerRecTimer();
        if (rig.writer.property(engine::kPropStatVideoTime) != before) continue;
        sampled = true;
        EXPECT_EQ(panel.LabelTempoIngest()->text(), shell::formataTempo(shell::textoParaReal(before)));
    }
    EXPECT_TRUE(sampled);
    // The timer is restarted so that STOP finds it running and can be seen to stop it.
    rig.TimerRec.start();

    QTest::mouseClick(panel.BtStopRec(), Qt::LeftButton);

    EXPECT_EQ(panel.LblStatusRec()->text(), "STOP");
    // STOP shows grey, 0x808080, where REC showed pure red.
    EXPECT_EQ(textColour(panel.LblStatusRec()), QColor(0x80, 0x80, 0x80));
    EXPECT_TRUE(panel.BtRec()->isEnabled());
    EXPECT_FALSE(panel.BtStopRec()->isEnabled());
    EXPECT_TRUE(delay->isEnabled());
    EXPECT_FALSE(rig.TimerRec.isActive());
    // STOP empties the code edit, so the next REC with no typed code picks the next code by
    // itself.
    EXPECT_EQ(panel.EdCodigo()->text(), "");
    EXPECT_EQ(rig.storageRefreshes, 2);
    EXPECT_FALSE(rig.desk.isRecording());
    EXPECT_EQ(rig.desk.arquivoGravacao(), expectedFile) << "the latest recording stays known";
    EXPECT_EQ(rig.writer.state(), engine::kStateClosed);
    EXPECT_EQ(rig.clipCount(), 1) << "STOP writes nothing to the catalogue";

    // The tick of a closed writer leaves the last duration shown.
    const QString shown = panel.LabelTempoIngest()->text();
    // A tick with the writer closed must keep the last duration shown rather than reset it.
    rig.controller->TimerRecTimer();
    EXPECT_EQ(panel.LabelTempoIngest()->text(), shown);

    const Probe file = probe(expectedFile);
    EXPECT_EQ(file.format, "avi");
    EXPECT_EQ(file.videoStreams, 1);
    EXPECT_GE(file.duration, 0.9);

    // The next clip takes its class from the list's current row: the file just recorded.
    rig.controller->BtRecClick();
    rig.controller->BtStopRecClick();
    EXPECT_EQ(rig.lastClip("CODIGO").toString(), "00000002");
    // The second clip's format is the class of the first recording's picture size, 320 by 240, as
    // found in the file.
    EXPECT_EQ(rig.lastClip("FORMATO").toString(), catalogue::resolutionClass("320", "240"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(RecordingControllerTest, ThreeSecondsFromAnEmptyCodeBecomeClipOneWithTheDefaults) {
    setSetting(shell::settings::kClientePadrao, "Canal Sete");
    setSetting(shell::settings::kTipoPadrao, "Jornal");
    // The defaults are read back before the rig is built, so a store that did not keep them fails
    // here rather than later in the row's columns.
    ASSERT_EQ(shell::acessaRegistro("ler", shell::settings::kClientePadrao, ""), "Canal Sete");
    ASSERT_EQ(shell::acessaRegistro("ler", shell::settings::kTipoPadrao, ""), "Jornal");
    Rig rig;
    rig.makeController();
    ASSERT_EQ(rig.clipCount(), 0);
    const QString expectedFile = rig.storagePath("00000001.avi");

    rig.controller->BtRecClick();
    ASSERT_TRUE(waitUntil([&] { return videoTime(rig.writer) >= 3.0; }, 30000));
    rig.controller->BtStopRecClick();
    // Read after STOP. The probed length of the file must match it to a tenth of a second, and it
    // must also be near the three seconds waited for.
    const double written = videoTime(rig.writer);

    // The folder holds the one recording and nothing else.
    EXPECT_EQ(rig.storageEntries(), QStringList{"00000001.avi"});
    const Probe file = probe(expectedFile);
    EXPECT_EQ(file.format, "avi");
    EXPECT_EQ(file.videoStreams, 1);
    EXPECT_EQ(file.audioStreams, 1);
    EXPECT_NEAR(file.duration, 3.0, 0.3);
    EXPECT_NEAR(file.duration, written, 0.1);

    ASSERT_EQ(rig.clipCount(), 1);
    EXPECT_EQ(rig.lastClip("CODIGO").toString(), "00000001");
    EXPECT_EQ(rig.lastClip("TITULO").toString(), QString::fromUtf8("video capturado código 00000001"));
    EXPECT_EQ(rig.lastClip("ARQUIVO").toString(), expectedFile);
    EXPECT_EQ(rig.lastClip("CUE_IN").toDouble(), 0.0);
    EXPECT_EQ(rig.lastClip("CUE_OUT").toDouble(), 0.0);
    EXPECT_EQ(rig.lastClip("CLIENTE").toString(), "Canal Sete");
    EXPECT_EQ(rig.lastClip("TIPO").toString(), "Jornal");
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(RecordingControllerTest, RecWhileAClipIsEditedWarnsAndStartsNothing) {
    Rig rig;
    rig.makeController();
    rig.panel.EdCodigo()->setText("12");
    // Puts the clip dataset into insert, as if the operator had begun a new clip by hand.
    rig.dm.Sql_Clips().append();

    rig.controller->BtRecClick();

    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].title, "VARNEL-2020");
    EXPECT_EQ(dialogs.messages()[0].text,
              QString::fromUtf8("Primeiramente Salve ou cancele o clipe em edição!"));
    EXPECT_EQ(rig.writer.state(), engine::kStateClosed);
    EXPECT_TRUE(rig.storageEntries().isEmpty());
    EXPECT_TRUE(rig.panel.BtRec()->isEnabled());
    EXPECT_EQ(rig.panel.LblStatusRec()->text(), "STOP");
    EXPECT_EQ(rig.panel.EdCodigo()->text(), "12");
    // Cancelling the insert started by hand leaves no row, which shows that REC added none of its
    // own.
    rig.dm.Sql_Clips().cancel();
    EXPECT_EQ(rig.clipCount(), 0);
}

TEST_F(RecordingControllerTest, RecNeverOverwritesAnExistingFile) {
    Rig rig;
    rig.makeController();
    // Typing "12" names 00000012.avi, the file made here, so the REC must meet an existing file.
    const QString existing = rig.storagePath("00000012.avi");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an earlier recording");
    }
    rig.panel.EdCodigo()->setText("12");

    rig.controller->BtRecClick();

    ASSERT_EQ(dialogs.messages().size(), 1);
    // The message shows the path in the platform's own separators.
    EXPECT_TRUE(dialogs.messages()[0].text.contains(QDir::toNativeSeparators(existing)))
        << dialogs.messages()[0].text.toStdString();
    EXPECT_EQ(readAll(existing), "an earlier recording");
    EXPECT_EQ(rig.writer.state(), engine::kStateClosed);
    EXPECT_EQ(rig.clipCount(), 0);
    EXPECT_TRUE(rig.panel.BtRec()->isEnabled());
    EXPECT_EQ(rig.panel.EdCodigo()->text(), "12");
    // Stays empty: a refused REC sets no recording file on the desk, and the rig cleared any
    // earlier one.
    EXPECT_EQ(rig.desk.arquivoGravacao(), "");
}

TEST_F(RecordingControllerTest, CodesAndExtensionsThatLeaveTheStorageFolderAreRefused) {
    struct Case {
        const char* name;
        QString typed;
        const char* extensao;
    } cases[] = {
        {"parent folder", "../escape", "avi"},
        {"a slash", "sub/clip", "avi"},
        {"a backslash", "sub\\clip", "avi"},
        {"a dot", ".", "avi"},
        {"two dots", "..", "avi"},
        {"longer than a file name can be", QString(300, 'a'), "avi"},
        {"a tab", "ab\tc", "avi"},
        {"a line feed", "ab\nc", "avi"},
        {"an extension with a separator", "", "avi/../../escape"},
    };
    // Every case would give either a path outside the storage folder or a name the folder cannot
    // hold. Each case gets a new rig and an empty message list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.makeController();
        setSetting(shell::settings::kExtensao, c.extensao);
        rig.panel.EdCodigo()->setText(c.typed);
        dialogs.clear();

        rig.controller->BtRecClick();

        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0].title, "VARNEL-2020");
        EXPECT_EQ(rig.writer.state(), engine::kStateClosed);
        EXPECT_EQ(rig.clipCount(), 0);
        EXPECT_TRUE(rig.storageEntries().isEmpty());
        // The rig's root holds only "Storage". A name that escaped the folder would have left an
        // entry next to it.
        EXPECT_EQ(rig.besideStorage(), QStringList{"Storage"});
        EXPECT_TRUE(rig.panel.BtRec()->isEnabled());
        EXPECT_EQ(rig.panel.LblStatusRec()->text(), "STOP");
    }
}

TEST_F(RecordingControllerTest, AWriterThatCannotStartRaisesAndNoClipIsRecorded) {
    Rig rig;
    // This path is under the rig's root but was never created. It is set before makeController, so
    // the desk gets it.
    rig.storageFolder = rig.root.filePath("missing");
    rig.makeController();

    // The writer's error comes out of the click handler as an engine::Error. A click that returns
    // normally is reported as a failure of its own.
    try {
        rig.controller->BtRecClick();
        ADD_FAILURE() << "REC into a missing folder did not raise";
    } catch (const engine::Error& error) {
        EXPECT_FALSE(error.message().isEmpty());
    }

    // After the error, everything is as it was before the click: no row, no tick, REC available
    // and "Pré REC" still usable.
    EXPECT_EQ(rig.writer.state(), engine::kStateClosed);
    EXPECT_EQ(rig.clipCount(), 0);
    EXPECT_TRUE(rig.panel.BtRec()->isEnabled());
    EXPECT_FALSE(rig.panel.BtStopRec()->isEnabled());
    EXPECT_EQ(rig.panel.LblStatusRec()->text(), "STOP");
    EXPECT_FALSE(rig.TimerRec.isActive());
    EXPECT_TRUE(rig.recSettings.CheckBoxDelay()->isEnabled());
    EXPECT_EQ(rig.dm.Sql_Clips().state(), data::Dataset::State::Browse);
}

TEST_F(RecordingControllerTest, RecWithTheWriterRunningFinishesItsFileAndAppendsTheClip) {
    Rig rig;
    rig.makeController();
    engine::Writer& writer = rig.writer;
    const QString running = rig.storagePath("running.avi");
    // The writer is started outside the controller, on the desk's live source, so REC finds it
    // already running into a file of its own.
    writer.setOutput(running, QString());
    writer.start(&rig.desk.liveSource());
    ASSERT_EQ(writer.state(), engine::kStateRunning);
    rig.panel.EdCodigo()->setText("9");

    rig.controller->BtRecClick();

    // REC closes the running writer and keeps its file. The row for code 9 is still appended, and
    // the buttons switch to the recording state.
    EXPECT_EQ(writer.state(), engine::kStateClosed);
    EXPECT_TRUE(QFile::exists(running));
    EXPECT_EQ(rig.lastClip("CODIGO").toString(), "00000009");
    EXPECT_FALSE(rig.panel.BtRec()->isEnabled());
    EXPECT_TRUE(rig.panel.BtStopRec()->isEnabled());
    // The status, the tick and "Pré REC" are left as they were.
    EXPECT_EQ(rig.panel.LblStatusRec()->text(), "STOP");
    EXPECT_FALSE(rig.TimerRec.isActive());
    EXPECT_TRUE(rig.recSettings.CheckBoxDelay()->isEnabled());
}

TEST_F(RecordingControllerTest, EveryClickInTheCodeEditAndThePlayersRequestClearIt) {
    Rig rig;
    rig.makeController();
    const struct {
        const char* name;
        std::function<void()> clear;
    } ways[] = {
        {"click", [&] { QTest::mouseClick(rig.panel.EdCodigo(), Qt::LeftButton); }},
        {"the desk's request (the player's STOP)", [&] { rig.desk.requestRecordingCodeClear(); }},
    };
    // Each way is tried on a numeric code and on a text code, and both must leave the edit empty.
    for (const auto& way : ways) {
        for (const char* text : {"00000012", "ABC"}) {
            rig.panel.EdCodigo()->setText(text);
            way.clear();
            EXPECT_EQ(rig.panel.EdCodigo()->text(), "") << way.name << ": " << text;
        }
    }
}

// The recording group's idle state: nothing recording, REC ready, STOP off.
void expectIdle(Rig& rig) {
    EXPECT_EQ(rig.writer.state(), engine::kStateClosed);
    EXPECT_FALSE(rig.desk.isRecording());
    EXPECT_TRUE(rig.panel.BtRec()->isEnabled());
    EXPECT_FALSE(rig.panel.BtStopRec()->isEnabled());
    EXPECT_EQ(rig.panel.LblStatusRec()->text(), "STOP");
    EXPECT_FALSE(rig.TimerRec.isActive());
    EXPECT_TRUE(rig.recSettings.CheckBoxDelay()->isEnabled());
    // Browse is not required. A dataset that is closed or empty passes, as long as it is not left
    // in insert.
    EXPECT_EQ(rig.dm.Sql_Clips().state() == data::Dataset::State::Insert, false);
}

TEST_F(RecordingControllerTest, ACatalogueThatCannotTakeTheRowStartsNoWriter) {
    struct Case {
        const char* name;
        QString typed;
        const char* says;  // a word of the message
    } cases[] = {
        {"the clip dataset is closed", "", "não está aberto"},
        {"a code whose file path is longer than ARQUIVO", QString(250, 'a'), "ARQUIVO"},
        {"the catalogue is locked by another program", "", "locked"},
        {"the catalogue file vanished", "", "no longer there"},
        {"the catalogue is on a read-only disk", "", "read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.makeController();
        rig.panel.EdCodigo()->setText(c.typed);
        const QString name = c.name;
        QSqlDatabase locker;
        std::unique_ptr<testing_support::SmallDisk> disk;
        // The setup is chosen by a word in the case's name, so a renamed case would run with no
        // setup at all.
        if (name.contains("closed")) {
            rig.dm.Sql_Clips().close();
        } else if (name.contains("locked")) {
            // A second SQLite connection holds an exclusive transaction on the same file, so the
            // data module cannot write while this connection is open.
            locker = QSqlDatabase::addDatabase("QSQLITE", "locker");
            locker.setDatabaseName(rig.file.path());
            ASSERT_TRUE(locker.open());
            ASSERT_TRUE(QSqlQuery(locker).exec("BEGIN EXCLUSIVE"));
        } else if (name.contains("vanished")) {
            ASSERT_TRUE(QFile::remove(rig.file.path()));
        } else if (name.contains("read-only")) {
            const QString folder = rig.root.filePath("catalogue");
            // A small disk is mounted on a folder inside the rig's root. On a machine that cannot
            // mount it, only this case is skipped.
            disk = std::make_unique<testing_support::SmallDisk>(folder, 4);
            if (!disk->mounted()) {
                std::printf("[ SKIPPED CASE ] %s: %s\n", c.name, qPrintable(disk->why()));
                continue;
            }
            // The catalogue is copied onto the disk, the disk is made read-only, and the desk is
            // connected to the copy. REC then meets a catalogue it can read but cannot write.
            ASSERT_TRUE(QFile::copy(rig.file.path(), folder + "/ferrow.mdb"));
            ASSERT_TRUE(disk->setReadOnly(true));
            rig.dm.conecta(folder + "/ferrow.mdb", TDM::OpenOrder::MainWindow);
        }
        dialogs.clear();

        rig.controller->BtRecClick();

        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_EQ(dialogs.messages()[0].title, "VARNEL-2020");
        EXPECT_TRUE(dialogs.messages()[0].text.contains(QString::fromUtf8(c.says)))
            << dialogs.messages()[0].text.toStdString();
        expectIdle(rig);
        EXPECT_TRUE(rig.storageEntries().isEmpty()) << "no file was started";
        // The exclusive transaction is rolled back and closed. The handle is then emptied before
        // removeDatabase, because Qt warns when a connection is removed while a QSqlDatabase still
        // refers to it.
        if (locker.isOpen()) {
            QSqlQuery(locker).exec("ROLLBACK");
            locker.close();
        }
        locker = QSqlDatabase();
        QSqlDatabase::removeDatabase("locker");
        if (disk) {
            // The data module lets go of the copy before the disk is made writable again and is
            // unmounted.
            rig.dm.conexao().disconnect();
            disk->setReadOnly(false);
        }
        // The vanished file has nothing left to count. Every other case must show that no row was
        // written.
        if (!name.contains("vanished")) {
            EXPECT_EQ(rig.file.scalar("select count(*) from clips").toInt(), 0);
        }
    }
}

TEST_F(RecordingControllerTest, ARowRefusedAfterTheWriterStartedEndsTheRecordingAndKeepsTheFile) {
    Rig rig;
    // The trigger aborts every insert into clips with a known text, so the row fails only after
    // the writer has started the file.
    rig.file.exec(
        "create trigger refuse before insert on clips begin select raise(abort, 'refused here'); end");
    // Reconnects so that the data module works on the file now that the trigger is in it.
    rig.reconnect();
    rig.makeController();
    const QString expectedFile = rig.storagePath("00000001.avi");

    rig.controller->BtRecClick();

    ASSERT_EQ(dialogs.messages().size(), 1);
    const QString text = dialogs.messages()[0].text;
    EXPECT_TRUE(text.contains(expectedFile)) << text.toStdString();
    EXPECT_TRUE(text.contains("refused here")) << text.toStdString();
    expectIdle(rig);
    EXPECT_EQ(rig.dm.Sql_Clips().state(), data::Dataset::State::Browse);
    EXPECT_TRUE(QFile::exists(expectedFile)) << "the file is kept";
    EXPECT_EQ(rig.clipCount(), 0);
    // The desk is ready for the next recording once the catalogue takes rows again.
    rig.file.exec("drop trigger refuse");
    dialogs.clear();
    // After the trigger is dropped, code 2 records and gives the first row, so nothing from the
    // refused REC is left in the way.
    rig.panel.EdCodigo()->setText("2");
    rig.controller->BtRecClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(rig.writer.state(), engine::kStateRunning);
    rig.controller->BtStopRecClick();
    EXPECT_EQ(rig.clipCount(), 1);
}

TEST_F(RecordingControllerTest, AFullDiskEndsTheRecordingWithAPlayableFileAndRefusesTheNext) {
    Rig rig;
    // A minute of recording at the writer's own estimate. The disk holds that amount divided by
    // 1024*1024, plus 24.
    const qint64 minute = 60 * rig.writer.estimatedBytesPerSecond();
    testing_support::SmallDisk disk(rig.storageFolder, static_cast<int>(minute / (1024 * 1024)) + 24);
    if (!disk.mounted()) GTEST_SKIP() << disk.why().toStdString();
    rig.makeController();

    // Less than a minute's room: REC says so and starts nothing.
    ASSERT_TRUE(disk.leaveFree(minute / 2));
    rig.controller->BtRecClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].text.contains(rig.storageFolder))
        << dialogs.messages()[0].text.toStdString();
    expectIdle(rig);
    EXPECT_FALSE(QFile::exists(rig.storagePath("00000001.avi")));
    EXPECT_EQ(rig.clipCount(), 0);

    // Room for a minute; then another program takes nearly all of it while recording, or every
    // byte at once, faster than the writer looks at the free space.
    const struct {
        const char* name;
        qint64 leftFree;
    } cases[] = {{"less than the reserve left", rig.writer.reserveBytes() + 2 * 1024 * 1024},
                 {"not one byte left", 0}};
    // The cases type codes 1 and 2. Each kept row raises the clip count, so the count equals the
    // latest code.
    int code = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a minute plus 4 MiB free. Once half a second has been recorded,
        // the room is taken down to the case's amount.
        ASSERT_TRUE(disk.leaveFree(minute + 4 * 1024 * 1024));
        dialogs.clear();
        rig.panel.EdCodigo()->setText(QString::number(++code));
        rig.controller->BtRecClick();
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages()[0].text.toStdString();
        ASSERT_EQ(rig.writer.state(), engine::kStateRunning);
        const QString file = rig.storagePath(capture::clipCodeText(code) + ".avi");
        ASSERT_TRUE(waitUntil([&] { return videoTime(rig.writer) >= 0.5; }, 20000));
        ASSERT_TRUE(disk.leaveFree(c.leftFree));

        // Up to a minute is allowed for the writer to notice the full disk and end the recording
        // with its one message.
        ASSERT_TRUE(waitUntil([&] { return !dialogs.messages().isEmpty(); }, 60000))
            << "the recording never ended";
        const QString text = dialogs.messages()[0].text;
        EXPECT_TRUE(text.contains(rig.storageFolder)) << text.toStdString();
        EXPECT_TRUE(text.contains("full")) << text.toStdString();
        EXPECT_EQ(dialogs.messages().size(), 1) << "one message";
        expectIdle(rig);
        EXPECT_EQ(rig.clipCount(), code) << "the clip's row is kept";
        const double written = videoTime(rig.writer);
        const Probe recorded = probe(file);
        EXPECT_EQ(recorded.format, "avi");
        EXPECT_EQ(recorded.videoStreams, 1);
        EXPECT_GT(recorded.duration, 0.5) << "the file has its length";
        EXPECT_NEAR(recorded.duration, written, 0.5);
        // Decoding the whole file to the null output checks that it plays to its end, not only
        // that it has a header.
        const auto decoded =
            testing_support::runTool("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
        EXPECT_TRUE(decoded.finished && decoded.exitCode == 0) << "and plays to its end";
        // What the file did not use of the room it held while recording is free again.
        EXPECT_LE(allocatedBytes(file), QFileInfo(file).size() + 64 * 1024);
    }

    // The disk is still full: the next REC is refused.
    dialogs.clear();
    // The disk was left full by the last case, so this REC must be refused without a new row.
    rig.controller->BtRecClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    expectIdle(rig);
    EXPECT_EQ(rig.clipCount(), code);
}

// An encoder that takes its settings when REC starts the writer but refuses them once the first picture
// reaches it (x264's second pass without the first pass's statistics) leaves nothing in the file: the
// empty file goes with its row, and the message names the codec setting as the likely cause. A clip
// recorded before keeps its file and row, and the next REC with a sound setting records.
TEST_F(RecordingControllerTest, AnEncoderThatRefusesOnceFedLeavesNoEmptyFileNorRow) {
    Rig rig;
    rig.makeController();
    rig.panel.EdCodigo()->setText("1");
    rig.controller->BtRecClick();
    ASSERT_TRUE(waitUntil([&] { return videoTime(rig.writer) >= 0.3; }, 20000));
    rig.controller->BtStopRecClick();
    ASSERT_EQ(rig.clipCount(), 1);

    // The stats file lies in a folder that does not exist, so the encoder accepts the setting at
    // start and fails once it is fed.
    const QString refused = QStringLiteral("video::pass=pass2;video::multipass-cache-file=%1")
                                .arg(rig.root.filePath("no such folder/stats.log"));
    rig.desk.setParametrosCodec(refused);
    rig.panel.EdCodigo()->setText("2");
    rig.controller->BtRecClick();
    ASSERT_TRUE(waitUntil([&] { return !dialogs.messages().isEmpty(); }, 30000)) << "the recording never ended";
    const QString text = dialogs.messages()[0].text;
    EXPECT_EQ(dialogs.messages().size(), 1) << "one message";
    // The message names the setting in quotes, the whole text of the setting and the storage
    // folder.
    EXPECT_TRUE(text.contains("\"Parametros_Codec\"")) << text.toStdString();
    EXPECT_TRUE(text.contains(refused)) << text.toStdString();
    EXPECT_TRUE(text.contains(rig.storageFolder)) << text.toStdString();
    expectIdle(rig);
    EXPECT_FALSE(QFile::exists(rig.storagePath("00000002.avi"))) << "the empty file is removed";
    EXPECT_EQ(rig.storageEntries(), QStringList{"00000001.avi"});
    EXPECT_EQ(rig.clipCount(), 1) << "no row for the empty file";
    EXPECT_EQ(rig.lastClip("CODIGO").toString(), "00000001");
    // The dataset's own list also has one row, so the refused clip was removed from the list as
    // well as from the file.
    EXPECT_EQ(rig.dm.Sql_Clips().recordCount(), 1);

    // A text naming the container puts its codecs back to their defaults.
    rig.desk.setParametrosCodec("format=avi");
    dialogs.clear();
    // Code 2 can be used again because neither its row nor its file was left behind.
    rig.panel.EdCodigo()->setText("2");
    rig.controller->BtRecClick();
    ASSERT_TRUE(waitUntil([&] { return videoTime(rig.writer) >= 0.3; }, 20000));
    rig.controller->BtStopRecClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_GT(QFileInfo(rig.storagePath("00000002.avi")).size(), 0);
    EXPECT_EQ(rig.clipCount(), 2);
}

// A desk records all day: twenty REC/STOP cycles leave the process with the descriptors it had.
TEST_F(RecordingControllerTest, TwentyRecordingsLeaveTheOpenDescriptorsAsTheyWere) {
    // Counts the process's open descriptors through /proc/self/fd. The listing's own handle on
    // that folder is counted the same way in both readings.
    const auto openDescriptors = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size();
    };
    // The link targets, sorted, are used only in the failure message, to show which descriptors
    // remained.
    const auto targets = [] {
        QStringList list;
        for (const QFileInfo& fd :
             QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System))
            list << fd.symLinkTarget();
        list.sort();
        return list;
    };
    Rig rig;
    rig.makeController();
    // An ASSERT inside the lambda returns only from the lambda. A failed cycle ends early, but the
    // loop goes on and the final counts show it.
    const auto cycle = [&] {
        rig.controller->BtRecClick();
        ASSERT_EQ(rig.writer.state(), engine::kStateRunning);
        ASSERT_TRUE(waitUntil([&] { return videoTime(rig.writer) >= 0.2; }, 20000));
        rig.controller->BtStopRecClick();
        ASSERT_EQ(rig.writer.state(), engine::kStateClosed);
    };
    // The first recording makes what stays for the run (encoder threads, the file list's watcher).
    cycle();
    const qsizetype before = openDescriptors();
    const QStringList beforeTargets = targets();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        cycle();
    }
    // Waits up to five seconds, because descriptors may be released on other threads a moment
    // after STOP returns.
    EXPECT_TRUE(waitUntil([&] { return openDescriptors() <= before; }, 5000))
        << openDescriptors() << " open, " << before << " before (released objects may go a moment later, "
        << "from the threads that held them last); now open: " << targets().join(' ').toStdString()
        << "; before: " << beforeTargets.join(' ').toStdString();
    // One warm-up recording plus twenty cycles gives 21 rows.
    EXPECT_EQ(rig.clipCount(), 21);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// Two desks on one server catalogue: a REC on this desk shows in the other desk's list within a few
// seconds, without a restart.
TEST_F(RecordingControllerTest, ARecOnOneDeskAppearsInTheOtherDesksListOnAServerCatalogue) {
    Rig rig(data::Backend::Postgres);
    SKIP_WITHOUT_CATALOGUE(rig.file);
    rig.makeController();
    rig.file.addClip("00000100");
    // The other desk logs in as a user of its own, with the rights a station would give it.
    const QString address = rig.file.path();
    // Creating the role again is not an error: the block turns duplicate errors into nothing. An
    // empty result from serverExec means the statement succeeded.
    ASSERT_EQ(testing_support::serverExec(address, "do $$ begin create role varnel_other_desk login; exception "
                                                   "when duplicate_object or unique_violation then null; end $$"),
              "");
    ASSERT_EQ(testing_support::serverExec(
                  address, "grant select, insert, update, delete on all tables in schema public to varnel_other_desk"),
              "");
    TDM other;
    // The other desk connects to the same catalogue with the user in the connection text swapped
    // for the new role.
    other.conecta(QString(rig.file.path()).replace("//postgres@", "//varnel_other_desk@"),
                  TDM::OpenOrder::MainWindow);
    data::Dataset& theirs = other.sql_clips_pesquisa();
    // The other desk's cursor is put on clip 100. After the new clip arrives it must still be
    // there.
    ASSERT_TRUE(theirs.locate("CODIGO", "00000100"));

    rig.controller->BtRecClick();
    ASSERT_EQ(rig.writer.state(), engine::kStateRunning);
    // The code is read from this desk's current row, which REC set to the new clip.
    const QString code = rig.dm.Sql_Clips().field("CODIGO").asString();
    EXPECT_TRUE(waitUntil([&] { return catalogue_testing::rowOfCode(theirs, code) >= 0; }, 20000))
        << code.toStdString();
    EXPECT_EQ(theirs.field("CODIGO").asString(), "00000100") << "the other desk's row stays where it was";
    rig.controller->BtStopRecClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The server goes away during a recording and comes back: the recording goes on to its end, the desk
// says so once, and the clip is in the catalogue once the server is back.
TEST_F(RecordingControllerTest, AServerStoppedAndStartedDuringARecordingKeepsItAndAddsItsClipWhenBack) {
    testing_support::PrivateServer server;
    SKIP_WITHOUT_PRIVATE_SERVER(server);
    Rig rig(data::Backend::Postgres, server.address());
    SKIP_WITHOUT_CATALOGUE(rig.file);
    rig.makeController();
    QSignalSpy lost(&rig.dm, &TDM::catalogueLost);
    QSignalSpy back(&rig.dm, &TDM::catalogueBack);

    // The server is stopped before REC, so the clip's row cannot be written when the recording
    // starts.
    ASSERT_TRUE(server.stop());
    rig.controller->BtRecClick();
    ASSERT_EQ(rig.writer.state(), engine::kStateRunning) << "the desk records without its catalogue";
    EXPECT_TRUE(rig.desk.isRecording());
    EXPECT_FALSE(rig.panel.BtRec()->isEnabled());
    EXPECT_TRUE(rig.panel.BtStopRec()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return videoTime(rig.writer) >= 1.0; }, 20000));
    // The desk's own look every few seconds finds the server still away: still the one message.
    rig.dm.refreshShared();
    EXPECT_EQ(lost.size(), 1);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << "no box stops the operator";
    const QString arquivo = rig.desk.arquivoGravacao();

    ASSERT_TRUE(server.start());
    ASSERT_TRUE(waitUntil([&] { return back.size() > 0; }, 30000));
    EXPECT_EQ(rig.writer.state(), engine::kStateRunning) << "the recording went on throughout";
    // Once the server is back, the single row held through the outage is written with the
    // recording's file and code 1.
    EXPECT_EQ(rig.clipCount(), 1);
    EXPECT_EQ(rig.lastClip("ARQUIVO").toString(), arquivo);
    EXPECT_EQ(rig.lastClip("CODIGO").toString(), "00000001");
    ASSERT_TRUE(waitUntil(
        [&] { return catalogue_testing::rowOfCode(rig.dm.sql_clips_pesquisa(), "00000001") >= 0; }, 10000));
    rig.controller->BtStopRecClick();
    const Probe file = probe(arquivo);
    EXPECT_EQ(file.format, "avi");
    EXPECT_GE(file.duration, 0.9);
}

// A clip recorded while the server is away outlives the program: closed before the server returns
// (here, the desk opens another catalogue, which does not get the clip), the next start on the shared
// catalogue writes the clip's row.
TEST_F(RecordingControllerTest, AClipRecordedWithoutTheServerReachesItAfterTheProgramWasClosed) {
    testing_support::PrivateServer server;
    SKIP_WITHOUT_PRIVATE_SERVER(server);
    Rig rig(data::Backend::Postgres, server.address());
    SKIP_WITHOUT_CATALOGUE(rig.file);
    QTemporaryDir dataFolder;
    rig.dm.setKeptClipsFolder(dataFolder.path());
    // The data module belongs to the shared desk, so the kept-clips folder is reset however the
    // test ends.
    const auto restore = qScopeGuard([&] { rig.dm.setKeptClipsFolder(QString()); });
    rig.makeController();

    ASSERT_TRUE(server.stop());
    rig.controller->BtRecClick();
    ASSERT_EQ(rig.writer.state(), engine::kStateRunning) << "the desk records without its catalogue";
    const QString arquivo = rig.desk.arquivoGravacao();
    ASSERT_TRUE(waitUntil([&] { return videoTime(rig.writer) >= 0.5; }, 20000));
    rig.controller->BtStopRecClick();
    ASSERT_EQ(rig.writer.state(), engine::kStateClosed);
    // The clip that could not be written is held as pending.
    EXPECT_EQ(rig.dm.pendingClips().size(), 1);

    catalogue_testing::CatalogueFile other;
    // Connecting to another catalogue drops the pending clip from this data module without writing
    // it there. Its record stays in the data folder.
    rig.dm.conecta(other.path(), TDM::OpenOrder::MainWindow);
    EXPECT_TRUE(rig.dm.pendingClips().isEmpty());
    EXPECT_EQ(other.scalar("select count(*) from clips").toInt(), 0);
    EXPECT_EQ(Rig::entries(dataFolder.path()).size(), 1) << "the clip is kept in the data folder";

    ASSERT_TRUE(server.start());
    // A new data module on the same folder stands for the next start. Connecting to the server
    // catalogue writes the kept clip's row and empties the folder.
    TDM next;
    next.setKeptClipsFolder(dataFolder.path());
    next.conecta(rig.file.path(), TDM::OpenOrder::MainWindow);
    EXPECT_EQ(rig.clipCount(), 1);
    EXPECT_EQ(rig.lastClip("ARQUIVO").toString(), arquivo);
    EXPECT_EQ(rig.lastClip("CODIGO").toString(), "00000001");
    EXPECT_TRUE(Rig::entries(dataFolder.path()).isEmpty());
    EXPECT_GE(probe(arquivo).duration, 0.4);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}
