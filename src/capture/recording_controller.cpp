#include "capture/recording_controller.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTimer>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "app/desk.h"
#include "capture/rec_settings_group.h"
#include "capture/recording_panel.h"
#include "catalogue/code_claim.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "data/connection.h"
#include "engine/consumers/writer.h"
#include "engine/core/object.h"
#include "engine/sources/live_source.h"
#include "shell/dialogs.h"
#include "shell/funcoes.h"
#include "shell/level_meter.h"
#include "shell/settings_store.h"

namespace capture {

namespace {

constexpr char kDefaultExtension[] = "avi";
constexpr char kRecStatus[] = "REC";
constexpr char kStopStatus[] = "STOP";
constexpr char kRecStatusStyle[] = "color: #ff0000;";
constexpr char kStopStatusStyle[] = "color: #808080;";

constexpr char kUnsafeCodeWarning[] =
    "O código \"%1\" não pode ser usado como nome de arquivo: o arquivo ficaria fora da pasta de "
    "gravação. Não use \"/\", \"\\\", \".\", \"..\" nem caracteres de controle.";
constexpr char kUnsafeExtensionWarning[] =
    "A extensão \"%1\" configurada não pode ser usada: o arquivo ficaria fora da pasta de gravação.";
constexpr char kExistingFileWarning[] =
    "O arquivo %1 já existe e não será sobrescrito. Digite outro código para gravar.";
constexpr char kCatalogueClosedWarning[] =
    "O catálogo não está aberto, e a gravação não foi iniciada: o clipe não teria registro. Configure o "
    "banco de dados no Setup.";
constexpr char kFieldTooLongWarning[] =
    "O campo %1 do catálogo aceita no máximo %2 caracteres, e o clipe teria %3:\n%4\nUse um código mais "
    "curto; a gravação não foi iniciada.";
constexpr char kCatalogueRefusesWarning[] =
    "O catálogo não aceita novos clipes agora, e a gravação não foi iniciada.\n%1";
constexpr char kLowSpaceWarning[] =
    "Espaço insuficiente na pasta %1: restam %2 MB, e um minuto de gravação precisa de cerca de %3 MB. "
    "Libere espaço ou escolha outra pasta; a gravação não foi iniciada.";
constexpr char kRowMissingWarning[] =
    "O clipe não pôde ser registrado no catálogo:\n%1\nA gravação foi encerrada. O arquivo %2 foi mantido, "
    "mas não tem registro no catálogo.";
constexpr char kNoDescriptorsWarning[] =
    "O programa chegou ao limite de arquivos abertos (restam %1 de %2 descritores; uma gravação precisa "
    "de cerca de %3), e a gravação não foi iniciada. Feche outros trabalhos do programa, ou reinicie-o "
    "quando nada estiver gravando.";
constexpr char kEmptyRecordingWarning[] =
    "A gravação na pasta %1 parou antes de gravar qualquer imagem.\nMotivo: %2\nProvável causa: o "
    "codificador "
    "recusou o texto de parâmetros do codec \"%3\" (Setup, aba \"Codecs\"): %4\nO arquivo vazio %5 foi "
    "apagado e o clipe não ficou no catálogo.";
constexpr char kRecordingStoppedWarning[] =
    "A gravação na pasta %1 foi encerrada.\nMotivo: %2\nO arquivo %3 foi mantido e o clipe continua no "
    "catálogo.";
// Descriptors a recording opens: the file twice (the writer and its reserve), the catalogue's journal,
// the inspection of the listed clip, the storage list; with room for the engine's own.
constexpr int kDescriptorsForARecording = 16;
// A minute of recording must fit before REC starts one.
constexpr qint64 kMinimumRecordingSeconds = 60;
constexpr double kMegabyte = 1024.0 * 1024.0;

using shell::utf8;

// The code edit's text as an integer the way the code rules read it: `fallback` when it is not one.
// The clip code is a 32-bit integer, so larger numbers count as not a number.
qint64 textAsInteger(const QString& text, qint64 fallback) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : fallback;
}

// How many more descriptors the process can open, counted up to `enough` by taking and giving them
// back: a count of the open ones would itself need a descriptor to list them.
int descriptorsLeft(int enough) {
    std::vector<int> taken;
    while (static_cast<int>(taken.size()) < enough) {
        const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) break;
        taken.push_back(fd);
    }
    for (int fd : taken) ::close(fd);
    return static_cast<int>(taken.size());
}

// Re-enables the clip dataset's controls however the record steps end, so a failed append does
// not leave the edit panel frozen.
class ControlsDisabled {
public:
    explicit ControlsDisabled(data::Dataset& dataset) : dataset_(dataset) { dataset_.disableControls(); }
    ~ControlsDisabled() { dataset_.enableControls(); }
    ControlsDisabled(const ControlsDisabled&) = delete;
    ControlsDisabled& operator=(const ControlsDisabled&) = delete;

private:
    data::Dataset& dataset_;
};

}  // namespace

QString clipCodeText(qint64 n) {
    const QString digits = QStringLiteral("%1").arg(n < 0 ? -n : n, 8, 10, QLatin1Char('0'));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

constexpr int kMaxFileNameBytes = 255;
constexpr char kLongNameWarning[] =
    "O código é longo demais para um nome de arquivo (no máximo %1 bytes com a extensão).";

bool isSafeFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    for (const QChar ch : name) {
        if (ch == QLatin1Char('/') || ch == QLatin1Char('\\')) return false;
        if (ch.category() == QChar::Other_Control) return false;
    }
    return true;
}

RecordingController::RecordingController(app::Desk& desk, RecordingPanel* panel, const WindowParts& parts,
                                         QObject* parent)
    : QObject(parent), desk_(desk), panel_(panel), parts_(parts) {
    connect(panel_->BtRec(), &QPushButton::clicked, this, &RecordingController::BtRecClick);
    connect(panel_->BtStopRec(), &QPushButton::clicked, this, &RecordingController::BtStopRecClick);
    connect(parts_.TimerRec, &QTimer::timeout, this, &RecordingController::TimerRecTimer);
    // The player's STOP clears the code box.
    connect(&desk_, &app::Desk::recordingCodeClearRequested, panel_->EdCodigo(), &QLineEdit::clear);
    connect(&desk_, &app::Desk::recordingFailed, this, &RecordingController::recordingFailed);
    panel_->EdCodigo()->installEventFilter(this);
}

RecordingController::~RecordingController() = default;

bool RecordingController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_->EdCodigo() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        EdCodigoClick();
    return QObject::eventFilter(watched, event);
}

void RecordingController::BtRecClick() {
    data::Dataset& clips = desk_.dataModule().Sql_Clips();
    if (clips.state() == data::Dataset::State::Edit || clips.state() == data::Dataset::State::Insert) {
        shell::mostraAviso(panel_, utf8(kClipInEditWarning));
        return;
    }
    // However REC ends, the code claim goes with it (a row written under it and not kept is undone).
    struct ClaimEnd {
        std::unique_ptr<catalogue::CodeClaim>& claim;
        bool& inRec;
        ~ClaimEnd() {
            claim.reset();
            inRec = false;
        }
    } claimEnd{claim_, inRec_};
    inRec_ = true;

    const QString ext = shell::acessaRegistro(QStringLiteral("ler"), shell::settings::kExtensao,
                                              QString::fromLatin1(kDefaultExtension));

    // The code: the typed number, or a new one.
    QLineEdit* edit = panel_->EdCodigo();
    const QString typed = edit->text();
    qint64 n = 0;
    if (!typed.isEmpty()) {
        n = textAsInteger(typed, 0);
    } else {
        const std::optional<qint64> chosen = newCode(ext);
        if (!chosen) return;
        n = *chosen;
    }
    const QString codigo = clipCodeText(n);

    // Only an empty edit or a positive number is padded; other texts name the file as typed.
    const QString fileCode = (typed.isEmpty() || textAsInteger(typed, -1) > 0) ? codigo : typed;
    const QString titulo = utf8(kRecordedTitlePrefix) + codigo;

    // The typed text becomes a file name: refuse anything that would leave the storage folder.
    if (!isSafeFileName(fileCode)) {
        warn(utf8(kUnsafeCodeWarning).arg(fileCode));
        return;
    }
    const QString fileName = fileCode + QLatin1Char('.') + ext;
    if (!isSafeFileName(fileName)) {
        warn(utf8(kUnsafeExtensionWarning).arg(ext));
        return;
    }
    // A longer name cannot be created on the file systems the storage lives on.
    if (fileName.toUtf8().size() > kMaxFileNameBytes) {
        warn(utf8(kLongNameWarning).arg(kMaxFileNameBytes));
        return;
    }
    const QString arquivo = desk_.pastaStorage() + QLatin1Char('/') + fileName;

    engine::Writer& myWriter = desk_.recordingWriter();
    engine::LiveSource& m_objIngest = desk_.liveSource();
    const int s = myWriter.state();
    const bool resumes = s == engine::kStatePaused || s == engine::kStateRunning;
    if (!resumes) {
        // The writer would overwrite the file, and with it a clip already recorded.
        const QFileInfo existing(arquivo);
        if (existing.exists() || existing.isSymLink()) {
            warn(utf8(kExistingFileWarning).arg(QDir::toNativeSeparators(arquivo)));
            return;
        }
    }

    // Whatever could keep the clip's row from being written is found before the writer starts: a
    // recording without its row, or a writer nobody can stop, must not happen.
    if (!resumes && !descriptorsForARecording()) return;
    if (!catalogueTakes(arquivo, codigo, titulo)) return;
    if (!resumes) {
        // Only the configuration and the name while not recording; a refused text throws here.
        myWriter.setOutput(arquivo, desk_.parametrosCodec());
        if (!roomForAMinute(myWriter)) return;
    }

    if (fileCode != typed) edit->setText(fileCode);
    desk_.setArquivoGravacao(arquivo);

    if (s == engine::kStatePaused) {
        myWriter.start(&m_objIngest);
    } else if (s == engine::kStateRunning) {
        myWriter.setOutput(QString(), QString());
    } else {
        // A writer that cannot start throws here, before anything is shown or recorded.
        myWriter.setProperty(QString::fromLatin1(engine::kPropPlayWhileRec), QStringLiteral("true"));
        myWriter.setProperty(QString::fromLatin1(engine::kPropEmbedCc), QStringLiteral("true"));
        myWriter.start(&m_objIngest);
        panel_->LblStatusRec()->setText(QString::fromLatin1(kRecStatus));
        panel_->LblStatusRec()->setStyleSheet(QString::fromLatin1(kRecStatusStyle));
        desk_.requestStorageListRefresh();
        parts_.TimerRec->start();
        parts_.recSettings->CheckBoxDelay()->setEnabled(false);
    }
    desk_.setRecording(true);
    clipId_ = -1;

    if (desk_.dataModule().waitingForServer()) {
        // The shared catalogue has not opened since its server last failed to answer: the clip waits
        // for it as during any other absence of the server.
        desk_.dataModule().keepForLater({arquivo, codigo, titulo, desk_.inspector().padraoVideo()});
        panel_->BtRec()->setEnabled(false);
        panel_->BtStopRec()->setEnabled(true);
        return;
    }
    try {
        appendClip(arquivo, codigo, titulo);
        if (claim_) claim_->commit();
        clipId_ = clips.field(QStringLiteral("ID")).asInteger();
    } catch (const std::exception& error) {
        data::Dataset& clips = desk_.dataModule().Sql_Clips();
        bool rowMissing =
            clips.state() == data::Dataset::State::Insert || clips.state() == data::Dataset::State::Edit;
        if (!rowMissing && claim_) {
            // The row was posted under the code claim: it is in the catalogue once the claim keeps it.
            try {
                claim_->commit();
            } catch (const std::exception&) {
                rowMissing = true;
                try {
                    clips.refresh();
                } catch (const std::exception&) {
                    // The next look at the catalogue shows it as it is.
                }
            }
        }
        claim_.reset();
        if (!rowMissing) {
            // The row is there and only the lists' reload failed: the recording goes on, with STOP.
            panel_->BtRec()->setEnabled(false);
            panel_->BtStopRec()->setEnabled(true);
            throw;
        }
        catalogue::TDM& dm = desk_.dataModule();
        if (dm.isShared() && (dm.serverLost() || !dm.conexao().reachable())) {
            // The shared catalogue's server went away: the recording goes on, and its clip is written
            // when the server answers again.
            dm.keepForLater({arquivo, codigo, titulo, clips.field(QStringLiteral("FORMATO")).asString()});
            clips.cancel();
            panel_->BtRec()->setEnabled(false);
            panel_->BtStopRec()->setEnabled(true);
            return;
        }
        clips.cancel();
        BtStopRecClick();
        warn(
            utf8(kRowMissingWarning).arg(QString::fromUtf8(error.what()), QDir::toNativeSeparators(arquivo)));
        return;
    }

    panel_->BtRec()->setEnabled(false);
    panel_->BtStopRec()->setEnabled(true);
}

std::optional<qint64> RecordingController::newCode(const QString& ext) {
    catalogue::TDM& dm = desk_.dataModule();
    data::Dataset& list = dm.sql_clips_pesquisa();
    // A catalogue not open yet (its server has not answered since start) lists nothing.
    const bool listOpen = list.isActive();
    if (listOpen) list.last();
    const qint64 afterList = listOpen ? list.field(QStringLiteral("ID")).asInteger() + 1 : 1;
    // A listed code moves the list to its row: the new clip's class comes from the row found last.
    const auto listed = [&list, listOpen](qint64 n) {
        return listOpen && list.locate(QStringLiteral("codigo"), clipCodeText(n));
    };
    // A file of that name would be refused, or be another desk's recording in a shared folder.
    const auto fileThere = [&](qint64 n) {
        const QFileInfo file(desk_.pastaStorage() + QLatin1Char('/') + clipCodeText(n) + QLatin1Char('.') +
                             ext);
        return file.exists() || file.isSymLink();
    };
    qint64 n = afterList;
    while (listed(n)) ++n;

    // Other desks may have recorded since the list was read, or be choosing right now: the catalogue
    // itself is asked, under the claim that makes every other desk wait until this clip's row is in.
    const bool claimable = dm.conexao().isConnected() &&
                           dm.Sql_Clips().state() == data::Dataset::State::Browse &&
                           !(dm.isShared() && dm.serverLost());
    if (claimable) {
        try {
            claim_ = std::make_unique<catalogue::CodeClaim>(dm.conexao());
            return claim_->firstFree(n, clipCodeText, [&](qint64 m) { return listed(m) || fileThere(m); });
        } catch (const std::exception& error) {
            claim_.reset();
            // A file that takes no claim takes no row either, which the catalogue check says in its
            // own words; a server that went away has the clip wait for it under the code the list
            // gives. A server busy beyond reason stops REC here.
            if (dm.isShared() && dm.conexao().reachable()) {
                warn(utf8(kCatalogueRefusesWarning).arg(QString::fromUtf8(error.what())));
                return std::nullopt;
            }
        }
    }
    while (listed(n) || fileThere(n)) ++n;
    return n;
}

void RecordingController::warn(const QString& text) {
    claim_.reset();
    shell::mostraAviso(panel_, text);
}

bool RecordingController::catalogueTakes(const QString& arquivo, const QString& codigo,
                                         const QString& titulo) {
    data::Dataset& clips = desk_.dataModule().Sql_Clips();
    if (clips.state() != data::Dataset::State::Browse && !desk_.dataModule().waitingForServer()) {
        warn(utf8(kCatalogueClosedWarning));
        return false;
    }
    const struct {
        const char* field;
        const QString& value;
    } values[] = {{"ARQUIVO", arquivo}, {"CODIGO", codigo}, {"TITULO", titulo}};
    for (const auto& v : values) {
        const int index = clips.fieldIndex(QString::fromLatin1(v.field));
        if (index < 0) continue;
        const data::FieldDef& def = clips.fieldDef(index);
        if (def.type != data::FieldType::Text || def.size <= 0 || v.value.size() <= def.size) continue;
        warn(utf8(kFieldTooLongWarning)
                 .arg(QString::fromLatin1(v.field))
                 .arg(def.size)
                 .arg(v.value.size())
                 .arg(v.value));
        return false;
    }
    catalogue::TDM& dm = desk_.dataModule();
    if (dm.isShared() && (dm.serverLost() || !dm.conexao().reachable())) {
        // A shared catalogue out of reach does not stop the desk: the clip waits for the server.
        dm.noteServerLost();
        return true;
    }
    try {
        dm.conexao().checkWritable();
    } catch (const std::exception& error) {
        warn(utf8(kCatalogueRefusesWarning).arg(QString::fromUtf8(error.what())));
        return false;
    }
    return true;
}

bool RecordingController::descriptorsForARecording() {
    const int left = descriptorsLeft(kDescriptorsForARecording);
    if (left >= kDescriptorsForARecording) return true;
    rlimit limit{};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    warn(utf8(kNoDescriptorsWarning)
             .arg(left)
             .arg(static_cast<qulonglong>(limit.rlim_cur))
             .arg(kDescriptorsForARecording));
    return false;
}

bool RecordingController::roomForAMinute(const engine::Writer& writer) {
    const QStorageInfo disk(desk_.pastaStorage());
    // A folder that is not there is the writer's to report, with its own words.
    if (!disk.isValid() || !disk.isReady()) return true;
    const qint64 needed = kMinimumRecordingSeconds * writer.estimatedBytesPerSecond();
    const qint64 available = disk.bytesAvailable();
    if (available >= needed) return true;
    warn(utf8(kLowSpaceWarning)
             .arg(QDir::toNativeSeparators(desk_.pastaStorage()),
                  QString::number(available / kMegabyte, 'f', 1),
                  QString::number(needed / kMegabyte, 'f', 0)));
    return false;
}

void RecordingController::recordingFailed(const QString& reason) {
    if (inRec_) {
        // REC's steps (its clip row) end first, should they let events through.
        QMetaObject::invokeMethod(
            this, [this, reason] { recordingFailed(reason); }, Qt::QueuedConnection);
        return;
    }
    // Only a recording this group started and has not stopped yet.
    if (!desk_.isRecording()) return;
    const QString file = desk_.arquivoGravacao();
    BtStopRecClick();
    const QString folder = QDir::toNativeSeparators(QFileInfo(file).absolutePath());
    const QFileInfo written(file);
    if (!written.exists() || written.size() == 0) {
        forgetEmptyRecording(file);
        QString codec = desk_.parametrosCodec().trimmed();
        if (codec.isEmpty()) codec = QStringLiteral("(vazio)");
        warn(utf8(kEmptyRecordingWarning)
                 .arg(folder, reason, QString::fromLatin1(shell::settings::kParametrosCodec), codec,
                      QDir::toNativeSeparators(file)));
        return;
    }
    warn(utf8(kRecordingStoppedWarning).arg(folder, reason, QDir::toNativeSeparators(file)));
}

void RecordingController::forgetEmptyRecording(const QString& arquivo) {
    QFile::remove(arquivo);
    const qint64 id = std::exchange(clipId_, -1);
    catalogue::TDM& dm = desk_.dataModule();
    if (id < 0 || !dm.conexao().isConnected()) return;
    // The row REC wrote, by its ID and file both, so no other clip's row can go with it.
    QSqlQuery query(dm.conexao().database());
    if (!query.prepare(QStringLiteral("delete from clips where ID = ? and ARQUIVO = ?"))) return;
    query.addBindValue(id);
    query.addBindValue(arquivo);
    if (!query.exec()) return;
    try {
        dm.Sql_Clips().refresh();
        dm.sql_clips_pesquisa().refresh();
    } catch (const std::exception&) {
        // The lists show the catalogue as it is at their next reading.
    }
    desk_.requestStorageListRefresh();
}

void RecordingController::appendClip(const QString& arquivo, const QString& codigo, const QString& titulo) {
    data::Dataset& clips = desk_.dataModule().Sql_Clips();
    data::Dataset& list = desk_.dataModule().sql_clips_pesquisa();
    const ControlsDisabled frozen(clips);

    clips.append();
    clips.field(QStringLiteral("ARQUIVO")).setAsString(arquivo);
    clips.field(QStringLiteral("CODIGO")).setAsString(codigo);
    clips.field(QStringLiteral("TITULO")).setAsString(titulo);
    clips.field(QStringLiteral("CUE_IN")).setAsFloat(0);
    clips.field(QStringLiteral("CUE_OUT")).setAsFloat(0);
    clips.field(QStringLiteral("INFO")).setAsString(QString());

    // The class comes from the list's current row (the row the code search stopped on, or the
    // operator's choice); a failed inspection keeps the class of the last good one.
    const QString listed = list.field(QStringLiteral("ARQUIVO")).asString();
    catalogue::MediaInspector& inspector = desk_.inspector();
    if (!listed.isEmpty()) inspector.verificaIngest(listed);
    clips.field(QStringLiteral("FORMATO")).setAsString(inspector.padraoVideo());

    clips.post();
    clips.refresh();
    clips.last();
    list.last();
}

void RecordingController::BtStopRecClick() {
    parts_.TimerRec->stop();
    desk_.recordingWriter().close();
    desk_.setRecording(false);
    panel_->LblStatusRec()->setText(QString::fromLatin1(kStopStatus));
    panel_->LblStatusRec()->setStyleSheet(QString::fromLatin1(kStopStatusStyle));
    desk_.requestStorageListRefresh();
    panel_->BtRec()->setEnabled(true);
    panel_->BtStopRec()->setEnabled(false);
    panel_->EdCodigo()->clear();
    parts_.recSettings->CheckBoxDelay()->setEnabled(true);
}

void RecordingController::TimerRecTimer() {
    engine::Writer& myWriter = desk_.recordingWriter();
    controlaVu(parts_.VUIngest, &desk_.liveSource());
    const int s = myWriter.state();
    const QString seconds = myWriter.property(QString::fromLatin1(engine::kPropStatVideoTime));
    if (s == engine::kStateRunning)
        panel_->LabelTempoIngest()->setText(shell::formataTempo(shell::textoParaReal(seconds)));
}

void RecordingController::EdCodigoClick() { panel_->EdCodigo()->clear(); }

}  // namespace capture
