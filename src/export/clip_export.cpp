#include "export/clip_export.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "app/desk.h"
#include "catalogue/data_module.h"
#include "data/database_error.h"
#include "engine/consumers/writer.h"
#include "engine/consumers/writer_config.h"
#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/core/main_thread.h"
#include "engine/player/player.h"
#include "export/export_target.h"
#include "shell/dialogs.h"
#include "shell/funcoes.h"
#include "shell/settings_store.h"

namespace exporting {

namespace {

// Properties the export sets, in this order, on the player and on the export writer.
constexpr const char* kPropRateControl = "rate_control";
constexpr const char* kPropPullMode = "pull_mode";

constexpr char kUnwritableKind[] =
    "Esta máquina não grava arquivos do tipo \"%1\".\r\nEscolha um nome de arquivo terminado em %2.";
constexpr char kCannotStart[] = "Não foi possível exportar para \"%1\":\r\n%2";
constexpr char kStopped[] = "A exportação para \"%1\" parou em %2:\r\n%3";
constexpr char kUnplayable[] = "O player não consegue reproduzir o clipe.";
constexpr char kOf[] = " de ";
// What became of the file of an export cut short, after "Exportação interrompida em <time>: ".
constexpr char kCutKept[] = "o trecho exportado ficou em %1";
constexpr char kCutEarlierKept[] = "%1 ficou como estava";
constexpr char kCutNothing[] = "nada foi gravado em %1";
constexpr char kNotNamed[] = "A exportação terminou, mas o arquivo não pôde receber o nome \"%1\": %2";
// Targets an export never replaces.
constexpr char kClipFile[] =
    "O arquivo \"%1\" é a mídia do clipe %2 do catálogo e não pode ser substituído por uma exportação.\r\n"
    "Escolha outro nome.";
constexpr char kRecordingFile[] =
    "O arquivo \"%1\" está sendo gravado agora e não pode ser substituído por uma exportação.\r\n"
    "Escolha outro nome.";
constexpr char kCatalogueUnanswered[] =
    "Não foi possível consultar o catálogo para saber se \"%1\" é a mídia de um clipe (%2).\r\n"
    "Escolha um nome de arquivo novo.";

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

QString exportParameters(const QString& parametrosCodec, const QString& extension) {
    engine::WriterConfig config;
    config.applyText(parametrosCodec);
    config.followExtension(extension);
    return config.configText();
}

// The export's own receiver of the writer's events, beside the desk's (which acts on none): a
// failure is handed to the user-interface thread.
class ClipExport::WriterEvents : public engine::EventSink {
public:
    explicit WriterEvents(ClipExport* owner) : owner_(owner) {}
    void onEvent(std::int64_t, const QString&, const QString& event, const QString& detail) override {
        if (event != QLatin1String(engine::kEventError)) return;
        engine::postToUiThread([owner = owner_, detail] {
            if (owner) owner->writerFailed(detail);
        });
    }

private:
    QPointer<ClipExport> owner_;
};

ClipExport::ClipExport(app::Desk& desk, QPushButton* BtExportar, std::function<WorkingCues()> cues,
                       QWidget* dialogOwner, QObject* parent)
    : QObject(parent),
      desk_(desk),
      BtExportar_(BtExportar),
      cues_(std::move(cues)),
      dialogOwner_(dialogOwner),
      progress_(new QTimer(this)),
      events_(std::make_shared<WriterEvents>(this)) {
    progress_->setInterval(kProgressIntervalMs);
    connect(progress_, &QTimer::timeout, this, &ClipExport::showProgress);
    // PLAY and STOP (also the player's end of file) ask the desk to close the export writer. Whether
    // the desk's own slot has closed it already or not, the export ends here, once, with the outcome
    // what was written makes it.
    connect(&desk_, &app::Desk::exportCloseRequested, this, [this] { finishExport(); });
    if (BtExportar_ != nullptr)
        connect(BtExportar_, &QPushButton::clicked, this, &ClipExport::BtExportarClick);
    if (desk_.hasEngineObjects()) {
        engine::Writer& writer = desk_.exportWriter();
        // The file's names are this object's: the writer writes under the temporary one it is given.
        writer.setProperty(engine::kPropReplaceWhenComplete, "false");
        // A paused or stopped player sends no picture: an export cut at its start must not hold the
        // window waiting for one (its outcome says what was written).
        writer.setProperty(engine::kPropWaitFirstMedia, "false");
        writer.addEventSink(events_, 0);
    }
    // What a killed program left while exporting into the storage folder goes.
    removeLeftoverExports(desk_.pastaStorage());
    connect(&desk_, &app::Desk::storageFolderChanged, this,
            [](const QString& folder) { removeLeftoverExports(folder); });
}

ClipExport::~ClipExport() {
    if (!desk_.hasEngineObjects()) return;
    // The program ends during an export: it is cut short like any other, never left half-named.
    finishExport();
    desk_.exportWriter().removeEventSink(events_.get());
}

void ClipExport::BtExportarClick() {
    using namespace shell::settings;
    engine::Writer& writer = desk_.exportWriter();
    engine::Player& player = desk_.player();
    const WorkingCues cues = cues_ ? cues_() : WorkingCues{};

    // The file's formats at the stored positions; a position the list lacks leaves the format as it is.
    const int video = desk_.indiceFormatoVideo();
    if (video >= 0 && video < writer.videoFormatCount(engine::kSideOutput))
        writer.setVideoFormat(engine::kSideOutput, writer.videoFormatAt(engine::kSideOutput, video));
    const int audio = desk_.indiceFormatoAudio();
    if (audio >= 0 && audio < writer.audioFormatCount(engine::kSideOutput))
        writer.setAudioFormat(engine::kSideOutput, writer.audioFormatAt(engine::kSideOutput, audio));

    // The segment: both points 0 stand for the whole item.
    if (player.itemCount() > 0) {
        if (std::shared_ptr<engine::PlaylistItem> item = player.item(0)) item->setInOut(cues.in, cues.out);
    }

    // A running export ends here, before the next one is chosen.
    switch (writer.state()) {
        case engine::kStatePaused:
            try {
                writer.start(&player);
            } catch (const engine::Error&) {
                // Goes on as the engine leaves it; the new output below is what counts.
            }
            break;
        case engine::kStateRunning:
            writer.setOutput(QString(), QString());
            finishExport();
            break;
        default:
            break;
    }

    // The colour bars of STOP must not reach the file.
    player.setBackground(QString());
    player.setProperty(engine::kPropLoop, "false");
    player.setProperty(engine::kPropActiveFrc, "false");
    player.setProperty(engine::kPropPreviewDropFrames, "true");
    writer.setProperty(kPropRateControl, "true");
    writer.setProperty(kPropPullMode, "false");

    const QString extension = shell::acessaRegistro(kRead, kExtensao, kDefaultExtension);
    if (player.itemCount() < 1) return;

    QString folder = desk_.pastaStorage();
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    shell::Dialogs::SaveRequest request;
    request.caption = text(kSaveCaption);
    request.dir = folder;
    request.defaultExtension = QStringLiteral(".") + extension;
    request.filter = text(kFilterText) + extension + QStringLiteral(" |*.") + extension;
    request.confirmOverwrite = false;
    QString file = shell::Dialogs::instance().saveFile(dialogOwner_, request);
    if (file.isEmpty()) return;
    // The chooser completes a bare name; a name that still has no extension takes the stored one.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".") + extension;

    // The file's form follows its extension: a kind this machine cannot write is refused before
    // anything plays.
    const QString suffix = QFileInfo(file).suffix();
    if (!engine::writerWritesExtension(suffix)) {
        QStringList offered;
        for (const QString& e : engine::writerExtensions()) offered << QStringLiteral(".") + e;
        refuse(text(kUnwritableKind).arg(suffix, offered.join(QStringLiteral(", "))));
        return;
    }

    const QString refusal = refusalFor(file);
    if (!refusal.isEmpty()) {
        refuse(refusal);
        return;
    }
    // A writer that went on above with a paused player still runs into the earlier export's file:
    // that export ends here, before the new one takes the writer.
    finishExport();
    removeLeftoverExports(QFileInfo(file).absolutePath());
    const QString temporary = temporaryExportName(file);

    try {
        // The parameters name the container, so the temporary name's ending does not choose it.
        writer.setOutput(temporary, exportParameters(desk_.parametrosCodec(), suffix));
        // The player waits on the in point while the writer joins, so the first picture the writer
        // takes is the one at the in point, whatever came before it on the player's output.
        if (!player.pause()) {
            // A clip the player cannot open: the writer would take its background for good.
            refuse(text(kCannotStart).arg(file, text(kUnplayable)));
            return;
        }
        player.setPosition(0, 0.0);
        writer.start(&player);
    } catch (const engine::Error& error) {
        QFile::remove(temporary);
        refuse(text(kCannotStart).arg(file, error.message()));
        return;
    }
    exportFile_ = file;
    temporaryFile_ = temporary;
    const engine::VideoFormat picture = player.currentVideoFormat(engine::kSideOutput);
    pictureSeconds_ = picture.rateNumerator > 0
                          ? static_cast<double>(picture.rateDenominator) / picture.rateNumerator
                          : 1.0 / 24.0;
    const engine::ItemTimes times = player.inOut();
    segmentLength_ = times.out > times.in ? times.out - times.in : std::max(0.0, times.length - times.in);
    if (!player.play()) {
        // Only the player's end stops the writer; a clip it cannot play has none.
        finishExport(true, text(kUnplayable));
        return;
    }
    if (BtExportar_ != nullptr) BtExportar_->setEnabled(false);
    progress_->start();
    showProgress();
}

void ClipExport::showProgress() {
    if (exportFile_.isEmpty()) return;
    const engine::Writer& writer = desk_.exportWriter();
    // A writer that stopped on its own reports why; that report ends the export.
    if (writer.state() == engine::kStateClosed) return;
    QString status =
        text(kProgressText) + shell::formataTempo(writer.property(engine::kPropStatVideoTime).toDouble());
    if (segmentLength_ > 0.0) status += text(kOf) + shell::formataTempo(segmentLength_);
    desk_.showStatus(status);
}

void ClipExport::writerFailed(const QString& detail) { finishExport(true, detail); }

void ClipExport::finishExport(bool failed, const QString& failure) {
    if (exportFile_.isEmpty()) return;
    const QString file = std::exchange(exportFile_, QString());
    const QString temporary = std::exchange(temporaryFile_, QString());
    progress_->stop();
    engine::Writer& writer = desk_.exportWriter();
    if (writer.state() != engine::kStateClosed) writer.close();

    // Read once the writer is closed: the same figure whoever closed it. The player is still where
    // it stopped delivering: the desk and this object hear a close before the player is stopped or
    // given another clip. A segment of unknown length (a stream) ends where the operator ends it.
    const double written = writer.property(engine::kPropStatVideoTime).toDouble();
    const double missing = segmentLength_ - written;
    const bool whole = !failed && (missing <= kWholeTolerancePictures * pictureSeconds_ ||
                                   (desk_.player().atEnd() && missing <= kEndSlackSeconds));
    const bool writtenSomething = QFileInfo(temporary).isFile();
    const bool earlier = QFileInfo::exists(file);
    QString outcome;
    if (whole && writtenSomething) {
        // rename() replaces the earlier file in one step: there is never a moment without either.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(file).constData()) == 0) {
            desk_.showStatus(text(kDoneText) + file);
            return;
        }
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporary);
        desk_.showStatus(text(kCutText) + shell::formataTempo(written) + QStringLiteral(": ") +
                         text(kCutEarlierKept).arg(file));
        shell::mostraAviso(dialogOwner_, text(kNotNamed).arg(file, reason));
        return;
    }
    // Cut short: what was written takes the name only where no file stood, and never replaces one.
    if (!writtenSomething) {
        outcome = earlier ? text(kCutEarlierKept).arg(file) : text(kCutNothing).arg(file);
    } else if (!earlier && QFile::rename(temporary, file)) {
        outcome = text(kCutKept).arg(file);
    } else {
        QFile::remove(temporary);
        outcome = QFileInfo::exists(file) ? text(kCutEarlierKept).arg(file) : text(kCutNothing).arg(file);
    }
    QString at = shell::formataTempo(written);
    if (segmentLength_ > 0.0) at += text(kOf) + shell::formataTempo(segmentLength_);
    desk_.showStatus(text(kCutText) + at + QStringLiteral(": ") + outcome);
    if (failed) shell::mostraAviso(dialogOwner_, text(kStopped).arg(file, at, failure));
}

QString ClipExport::refusalFor(const QString& file) {
    const QString target = canonicalTarget(file);
    if (desk_.isRecording() && !desk_.arquivoGravacao().isEmpty() &&
        canonicalTarget(desk_.arquivoGravacao()) == target)
        return text(kRecordingFile).arg(file);
    data::Connection& catalogue = desk_.dataModule().conexao();
    // With no catalogue open there is no clip to protect; one that cannot answer protects every file
    // that exists.
    if (!catalogue.isConnected()) return QString();
    try {
        const QString codigo = clipCodeOfFile(catalogue, file);
        if (!codigo.isEmpty()) return text(kClipFile).arg(file, codigo);
    } catch (const data::DatabaseError& error) {
        if (QFileInfo::exists(file))
            return text(kCatalogueUnanswered).arg(file, QString::fromUtf8(error.what()));
    }
    return QString();
}

void ClipExport::refuse(const QString& message) { shell::mostraAviso(dialogOwner_, message); }

}  // namespace exporting
