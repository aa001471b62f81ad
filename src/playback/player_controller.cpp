/*
 * Drives the player panel by connecting its buttons, slider, timer and step actions, and the
 * browser's and desk's signals, to handlers that play, pause, stop, seek and mark cues on the
 * engine player. Play takes the current row of the clip search list, loads its file (or, when that
 * file is missing, the latest recording cut to the working cues) and starts the tick timer. Each
 * tick updates the position bar, the time labels and the VU meter; Stop resets all of them.
 * posicionando_ and mouseOnBar_ decide whether a slider change seeks and how. cueIn_, cueOut_ and
 * posicaoAtual_ are shared by play, ticks and cue marking.
 */
#include "playback/player_controller.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "app/desk.h"
// Complete before the browser's header, whose inline accessors need them.
#include "catalogue/catalogue_browser.h"
#include "catalogue/clip_row_delegate.h"
#include "catalogue/data_module.h"
#include "catalogue/media_inspection.h"
#include "data/dataset_table_model.h"
#include "engine/player/player.h"
#include "playback/player_panel.h"
#include "shell/dialogs.h"
#include "shell/funcoes.h"
#include "shell/level_bar.h"
#include "shell/level_meter.h"

namespace playback {

namespace {

constexpr char kStatusPlay[] = "PLAY";
constexpr char kStatusStop[] = "STOP";
constexpr char kZeroTime[] = "00:00:00:00";
constexpr char kTickError[] = " Erro no timer do ingest";
// Type of clips whose ARQUIVO is a source text for the engine rather than a file of their own.
constexpr char kStreamType[] = "ST";

QString name(const char* text) { return QString::fromLatin1(text); }

}  // namespace

// Example: with in=10, out=0 and length=60 the out point is not past the in point, so the total is
// 60; with out=45 it is 45.
double playedTotal(const engine::ItemTimes& times) { return times.out > times.in ? times.out : times.length; }

// Turns a position in seconds into a slider value. A zero, negative or NaN total, or a non-finite
// position, gives the minimum. Example: range 0 to 1000, position 30 of 120 seconds gives 250.
int barPosition(double position, double total, int minimum, int maximum) {
    if (!(total > 0.0) || !std::isfinite(position)) return minimum;
    const double raw = static_cast<double>(maximum - minimum) * position / total;
    // Clamped before the conversion so a position past the total cannot overflow; the default
    // rounding mode takes halves to the even neighbour.
    const double kept = std::clamp(raw, static_cast<double>(minimum), static_cast<double>(maximum));
    // Example: a raw 12.5 becomes 12, and 13.5 becomes 14.
    return static_cast<int>(std::nearbyint(kept));
}

// The reverse of barPosition: the slider fraction is applied to the span from the in point to the
// out point (or to the length when no out point is set). Example: in=10, out=70, bar 500 of 1000
// gives 40 seconds.
double seekTarget(const engine::ItemTimes& times, int bar, int maximum) {
    const double span = times.out > times.in ? times.out - times.in : times.length - times.in;
    return times.in + span * bar / maximum;
}

PlayerController::PlayerController(app::Desk& desk, PlayerPanel* panel, const WindowParts& parts,
                                   catalogue::CatalogueBrowser* browser, QObject* parent)
    : QObject(parent), desk_(desk), panel_(panel), parts_(parts), player_(&desk.player()) {
    connect(panel_->BtPlay(), &QPushButton::clicked, this, [this] { BtPlayClick(); });
    connect(panel_->BtPausa(), &QPushButton::clicked, this, [this] { BtPausaClick(); });
    connect(panel_->BtStop(), &QPushButton::clicked, this, [this] { BtStopClick(); });
    connect(panel_->BtCueIn(), &QPushButton::clicked, this, [this] { MarcaCue(0); });
    connect(panel_->btCueOut(), &QPushButton::clicked, this, [this] { MarcaCue(1); });
    connect(panel_->TBPlay(), &QSlider::valueChanged, this, [this](int position) { TBPlayChange(position); });
    connect(parts_.TimerPlay, &QTimer::timeout, this, [this] { TimerPlayTimer(); });
    if (parts_.Forward) connect(parts_.Forward, &QAction::triggered, this, [this] { ForwardExecute(); });
    if (parts_.Rewind) connect(parts_.Rewind, &QAction::triggered, this, [this] { RewindExecute(); });
    // The desk's end-of-file signal is handled exactly like the STOP button.
    connect(&desk_, &app::Desk::playerEndOfFile, this, [this] { BtStopClick(); });
    // These filters feed eventFilter: the slider for press and release, and the two labels for the
    // click that clears the cues.
    panel_->TBPlay()->installEventFilter(this);
    panel_->LblDuracao()->installEventFilter(this);
    panel_->LblParcial()->installEventFilter(this);
    if (browser) {
        connect(browser, &catalogue::CatalogueBrowser::workingClipChanged, this,
                [this](const QString& arquivo, double in, double out) { setWorkingClip(arquivo, in, out); });
        connect(browser, &catalogue::CatalogueBrowser::playRequested, this,
                [this](const QString& arquivo, double in, double out) { openClip(arquivo, in, out); });
    }
}

PlayerController::~PlayerController() = default;

// These cues are what BtPlayClick applies to the recording that stands in for a missing file, and
// what the partial-time label shows.
void PlayerController::setWorkingClip(const QString& arquivo, double cueIn, double cueOut) {
    arquivoAtual_ = arquivo;
    cueIn_ = cueIn;
    cueOut_ = cueOut;
}

// Returns an empty string when the search list is closed or has no rows.
QString PlayerController::listText(const char* field) {
    data::Dataset& list = desk_.dataModule().sql_clips_pesquisa();
    if (!list.isActive() || list.isEmpty()) return QString();
    return list.field(name(field)).asString();
}

// Moves Sql_Clips to the clip with the list row's ID, so later edits such as cue marks go to the
// clip the operator is looking at.
void PlayerController::followListRow() {
    data::Dataset& list = desk_.dataModule().sql_clips_pesquisa();
    data::Dataset& clips = desk_.dataModule().Sql_Clips();
    if (!list.isActive() || list.isEmpty() || !clips.isActive()) return;
    clips.locate(name("id"), list.field(name("ID")).value());
}

void PlayerController::updateExportForListType() {
    panel_->BtExportar()->setEnabled(listText("TIPO") == QLatin1String(kStreamType));
}

void PlayerController::openClip(const QString& arquivo, double cueIn, double cueOut) {
    // If the file is missing, the request is ignored and nothing changes.
    if (!catalogue::clipFileExists(arquivo)) return;
    setWorkingClip(arquivo, cueIn, cueOut);
    BtPlayClick();
}

void PlayerController::BtPlayClick() {
    desk_.requestExportClose();
    followListRow();
    desk_.showStatus(listText("INFO"));
    arquivoAtual_ = listText("ARQUIVO");
    player_->remove(0, -1);

    // A stream row's ARQUIVO is a source text, not a file, so it is added even though no file by
    // that name exists.
    const bool stream = listText("TIPO") == QLatin1String(kStreamType);
    const QString gravacao = desk_.arquivoGravacao();
    if (catalogue::clipFileExists(arquivoAtual_) || stream) {
        player_->add(arquivoAtual_);
    } else if (catalogue::clipFileExists(gravacao)) {
        // The clip's own file is gone: the latest recording stands in, cut to the working cues.
        player_->add(gravacao);
        if (const auto item = player_->item(0)) item->setInOut(cueIn_, cueOut_);
        player_->setPosition(0, 0.0);
    } else {
        // With neither a file nor a recording, the handler returns here; the status text and the
        // playlist changes made above remain.
        return;
    }

    // The timer starts before play, so the first ticks already see the new item.
    parts_.TimerPlay->start();
    player_->play();
    panel_->LblStatusPlay()->setText(name(kStatusPlay));
    desk_.showStatus(desk_.inspector().verificaIngest(arquivoAtual_));
    // Example: cues 12.0 and 42.5 show the 30.5-second span.
    panel_->LblParcial()->setText(shell::formataTempo(cueOut_ - cueIn_));
    panel_->BtExportar()->setEnabled(stream);
}

void PlayerController::BtPausaClick() {
    // Pause works as a toggle: a paused player resumes, and a player in any other state is paused.
    if (player_->state() == engine::kStatePaused)
        player_->play();
    else
        player_->pause();
}

void PlayerController::BtStopClick() {
    desk_.requestExportClose();
    player_->setBackground(name(engine::kBackgroundColorBars));
    player_->stop();
    player_->setPosition(0, 0.0);
    // Once the operator has picked a file in the storage list, STOP leaves the list as it is.
    if (!desk_.arquivoEscolhido()) desk_.requestStorageListRefresh();
    desk_.requestRecordingCodeClear();
    panel_->LblStatusPlay()->setText(name(kStatusStop));
    updateExportForListType();
    cueIn_ = 0.0;
    cueOut_ = 0.0;
    parts_.TimerPlay->stop();
    if (parts_.VUPlay) parts_.VUPlay->setPosition(0);
    panel_->TempoAtual()->setText(name(kZeroTime));
    panel_->LblDuracao()->setText(name(kZeroTime));
    panel_->LblParcial()->setText(name(kZeroTime));
    panel_->TBPlay()->setValue(0);
}

void PlayerController::TimerPlayTimer() {
    // The position is not read when the playlist is empty.
    if (!player_ || player_->itemCount() <= 0) return;
    try {
        const engine::PlaylistPosition position = player_->currentPosition();
        const auto item = player_->item(position.item);
        // A missing item takes the same path as an engine exception.
        if (!item) throw std::runtime_error("no playing item");
        const double total = playedTotal(item->times());
        posicaoAtual_ = position.seconds;
        QSlider* bar = panel_->TBPlay();
        // While the operator drags or steps, the tick leaves the slider alone so it does not fight
        // the operator's input.
        if (!posicionando_)
            bar->setValue(barPosition(position.seconds, total, bar->minimum(), bar->maximum()));
        panel_->TempoAtual()->setText(shell::formataTempo(position.seconds));
        panel_->LblDuracao()->setText(shell::formataTempo(total));
        shell::controlaVu(parts_.VUPlay, player_);
    } catch (const std::exception&) {
        // Ticks go on while the box is open; one box at a time keeps a lasting failure from
        // stacking boxes 30 times a second.
        if (tickErrorShown_) return;
        tickErrorShown_ = true;
        shell::showMessage(panel_->window(), name(kTickError));
        // The flag is cleared once the box closes, so a later failure can show a box again.
        tickErrorShown_ = false;
    }
}

void PlayerController::TBPlayChange(int position) {
    // Ticks and STOP change the slider while posicionando_ is false, so their valueChanged signals
    // do not cause a seek.
    if (!posicionando_) return;
    const engine::ItemTimes times = player_->inOut();
    // Under the mouse the picture keeps up with the bar by key frames and the player settles on the
    // exact frame by itself; arrow keys and the program land on the exact frame at once.
    player_->seek(seekTarget(times, position, panel_->TBPlay()->maximum()),
                  mouseOnBar_ ? engine::SeekMode::Scrub : engine::SeekMode::Exact);
}

// posicionando_ is set before the step, so the valueChanged that follows seeks; without a mouse
// press the seek is exact.
void PlayerController::ForwardExecute() {
    posicionando_ = true;
    panel_->TBPlay()->setValue(panel_->TBPlay()->value() + 1);
}

void PlayerController::RewindExecute() {
    posicionando_ = true;
    panel_->TBPlay()->setValue(panel_->TBPlay()->value() - 1);
}

// Runs when the mouse is released over the duration or partial-time label.
void PlayerController::LblDuracaoClick() {
    cueIn_ = 0.0;
    cueOut_ = 0.0;
}

// A kind of 0 marks the cue in; any other value marks the cue out.
void PlayerController::MarcaCue(int kind) {
    data::Dataset& list = desk_.dataModule().sql_clips_pesquisa();
    data::Dataset& clips = desk_.dataModule().Sql_Clips();
    // With no current clip there is nothing to mark: editing an empty dataset would make a clip
    // of nothing but a cue point, without a code.
    const bool editing =
        clips.state() == data::Dataset::State::Edit || clips.state() == data::Dataset::State::Insert;
    // An edit or insert already in progress is allowed to go on even when the dataset has no
    // current row.
    if (!editing && (!clips.isActive() || clips.isEmpty())) return;
    catalogue::MediaInspector& inspector = desk_.inspector();
    const QString summary = inspector.verificaIngest(listText("ARQUIVO"));
    // The ID is kept so that the list can be moved back to this clip after both refreshes.
    const QVariant id = clips.field(name("ID")).value();
    clips.edit();
    if (kind == 0) {
        clips.field(name("CUE_IN")).setAsFloat(posicaoAtual_);
        cueIn_ = posicaoAtual_;
    } else {
        clips.field(name("CUE_OUT")).setAsFloat(posicaoAtual_);
        cueOut_ = posicaoAtual_;
    }
    catalogue::storeInspection(clips, summary, inspector.padraoVideo());
    clips.post();
    clips.refresh();
    list.refresh();
    list.locate(name("id"), id);
    // "Salvar" follows the edit state of the clip, which the post has just ended.
    if (cueIn_ > 0.0 && cueOut_ > 0.0) {
        panel_->BtExportar()->setEnabled(true);
        panel_->LblParcial()->setText(shell::formataTempo(cueOut_ - cueIn_));
    }
}

bool PlayerController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_->TBPlay()) {
        // A press turns on both seeking and scrub mode; the release turns both off again.
        if (event->type() == QEvent::MouseButtonPress) posicionando_ = mouseOnBar_ = true;
        if (event->type() == QEvent::MouseButtonRelease) posicionando_ = mouseOnBar_ = false;
    } else if ((watched == panel_->LblDuracao() || watched == panel_->LblParcial()) &&
               event->type() == QEvent::MouseButtonRelease) {
        LblDuracaoClick();
    }
    // The base result is returned, so every event still reaches the watched widget.
    return QObject::eventFilter(watched, event);
}

}  // namespace playback
