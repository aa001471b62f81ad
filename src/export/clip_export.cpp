#include "export/clip_export.h"

#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "app/desk.h"
#include "engine/consumers/writer.h"
#include "engine/consumers/writer_config.h"
#include "engine/core/error.h"
#include "engine/core/event_sink.h"
#include "engine/core/main_thread.h"
#include "engine/player/player.h"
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
constexpr char kStopped[] = "A exportação para \"%1\" parou e não foi gravada:\r\n%2";
constexpr char kOf[] = " de ";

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
    // PLAY and STOP (also the player's end of file) ask the desk, which closes the writer first: the
    // end of the export shows at once.
    connect(&desk_, &app::Desk::exportCloseRequested, this, &ClipExport::showProgress);
    if (BtExportar_ != nullptr)
        connect(BtExportar_, &QPushButton::clicked, this, &ClipExport::BtExportarClick);
    if (desk_.hasEngineObjects()) {
        engine::Writer& writer = desk_.exportWriter();
        // A failed export must not cost the operator an earlier file of the same name.
        writer.setProperty(engine::kPropReplaceWhenComplete, "true");
        writer.addEventSink(events_, 0);
    }
}

ClipExport::~ClipExport() {
    if (desk_.hasEngineObjects()) desk_.exportWriter().removeEventSink(events_.get());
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

    // A running export ends here, whole, before the next one is chosen.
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

    try {
        writer.setOutput(file, exportParameters(desk_.parametrosCodec(), suffix));
        // The player waits on the in point while the writer joins, so the first picture the writer
        // takes is the one at the in point, whatever came before it on the player's output.
        player.pause();
        player.setPosition(0, 0.0);
        writer.start(&player);
    } catch (const engine::Error& error) {
        refuse(text(kCannotStart).arg(file, error.message()));
        return;
    }
    exportFile_ = file;
    const engine::ItemTimes times = player.inOut();
    segmentLength_ = times.out > times.in ? times.out - times.in : std::max(0.0, times.length - times.in);
    player.play();
    if (BtExportar_ != nullptr) BtExportar_->setEnabled(false);
    progress_->start();
    showProgress();
}

void ClipExport::showProgress() {
    if (exportFile_.isEmpty()) return;
    const engine::Writer& writer = desk_.exportWriter();
    if (writer.state() == engine::kStateClosed) {
        progress_->stop();
        desk_.showStatus(text(kDoneText) + exportFile_);
        exportFile_.clear();
        return;
    }
    QString status =
        text(kProgressText) + shell::formataTempo(writer.property(engine::kPropStatVideoTime).toDouble());
    if (segmentLength_ > 0.0) status += text(kOf) + shell::formataTempo(segmentLength_);
    desk_.showStatus(status);
}

void ClipExport::writerFailed(const QString& detail) {
    if (exportFile_.isEmpty()) return;
    const QString file = std::exchange(exportFile_, QString());
    progress_->stop();
    // What was written goes; an earlier file of that name stays as it was.
    desk_.exportWriter().close();
    desk_.showStatus(text(kFailedText) + file);
    shell::mostraAviso(dialogOwner_, text(kStopped).arg(file, detail));
}

void ClipExport::refuse(const QString& message) { shell::mostraAviso(dialogOwner_, message); }

}  // namespace exporting
