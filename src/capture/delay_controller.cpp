#include "capture/delay_controller.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/desk.h"
#include "capture/rec_settings_group.h"
#include "engine/sources/live_source.h"
#include "shell/dialogs.h"
#include "shell/funcoes.h"
#include "shell/radio_group.h"
#include "shell/settings_store.h"

namespace capture {

namespace {

constexpr const char* kBufferFile = "/TimeDelay/live.sbe";
constexpr const char* kZeroTime = "00:00:00";
constexpr int kRealTimeItem = 1;

// Nearest integer, halves to the even neighbour (the default rounding mode of nearbyint).
int nearestEven(double value) {
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(value, -2.0e9, 2.0e9)));
}

QString longTime(const QTime& time) { return QLocale::system().toString(time, QLocale::LongFormat); }

constexpr char kDiskNearlyFull[] =
    "Pré REC: o disco da pasta %1 está quase cheio, e o buffer de atraso não pode crescer: o atraso fica "
    "limitado ao que ele já guarda. Libere espaço nesse disco para um atraso maior.";
constexpr char kFolderUnusable[] =
    "Pré REC: o buffer de atraso não pode usar a pasta %1: %2. Ele guarda só o que cabe na memória (poucos "
    "segundos).";
constexpr char kFileInTheWay[] = "há um arquivo com esse nome no caminho da pasta";
constexpr char kNoPermission[] = "sem permissão de escrita";
constexpr char kReadOnlyDisk[] = "o disco é somente leitura";
constexpr char kInUse[] = "o arquivo do buffer está em uso por outra cópia do programa";
constexpr char kQuotaExceeded[] = "a cota de disco acabou";
constexpr char kSystemError[] = "erro do sistema %1 (%2)";

using shell::utf8;

}  // namespace

QString delayBufferPath(const QString& pastaStorage, const QString& pastaPrograma) {
    const QString base =
        !pastaStorage.isEmpty() && QDir(pastaStorage).exists() ? pastaStorage : pastaPrograma;
    return base + QLatin1String(kBufferFile);
}

int delayBufferSeconds(const QString& available) { return nearestEven(shell::textoParaReal(available)); }

QString droppedPicturesText(qint64 pictures, qint64 seconds) {
    return QStringLiteral(
               "Pré REC: %1 %2 let go in the last %3 s, the buffer could not keep up; "
               "a lower \"Quality\" lightens its work.")
        .arg(pictures)
        .arg(pictures == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"))
        .arg(seconds);
}

QString delayFileProblemText(const QString& path, int error) {
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absolutePath()));
    if (error == ENOSPC) return utf8(kDiskNearlyFull).arg(folder);
    QString reason;
    switch (error) {
        case ENOTDIR:
        case EEXIST:
            reason = utf8(kFileInTheWay);
            break;
        case EACCES:
        case EPERM:
            reason = utf8(kNoPermission);
            break;
        case EROFS:
            reason = utf8(kReadOnlyDisk);
            break;
        case EBUSY:
            reason = utf8(kInUse);
            break;
        case EDQUOT:
            reason = utf8(kQuotaExceeded);
            break;
        default:
            reason = utf8(kSystemError).arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
    return utf8(kFolderUnusable).arg(folder, reason);
}

DelayController::DelayController(app::Desk& desk, engine::Object& m_objIngest, RecSettingsGroup* group,
                                 QTimer* TimerDelay, QObject* parent)
    : QObject(parent), desk_(desk), m_objIngest_(m_objIngest), g_(group), TimerDelay_(TimerDelay) {
    // toggled and valueChanged, not clicks: a change made by the program acts as the operator's.
    connect(g_->CheckBoxDelay(), &QCheckBox::toggled, this, &DelayController::CheckBoxDelayClick);
    connect(g_->trackBarSeek(), &QSlider::valueChanged, this, &DelayController::trackBarSeekChange);
    connect(g_->RgDelayPreview(), &shell::RadioGroup::itemIndexChanged, this,
            &DelayController::RgDelayPreviewClick);
    // The edit's own text: the spin box announces only values within its range, and the quality is
    // sent as typed, digit by digit.
    if (auto* edit = g_->numericDelayQuality()->findChild<QLineEdit*>())
        connect(edit, &QLineEdit::textChanged, this, &DelayController::numericDelayQualityChange);
    connect(TimerDelay_, &QTimer::timeout, this, &DelayController::TimerDelayTimer);
    dropsSince_.start();
    // A program that was killed left its buffer file; the storage folder is known once the settings
    // are read, and may change in the setup.
    connect(&desk_, &app::Desk::storageFolderChanged, this, &DelayController::removeLeftBufferFiles);
    removeLeftBufferFiles();
}

void DelayController::removeLeftBufferFiles() {
    // Only the buffer's own file: its folder and whatever else the folder holds stay. A file in use by
    // this program's buffer, or another running copy's, stays too.
    for (const QString& folder : {desk_.pastaPrograma(), desk_.pastaStorage()})
        if (!folder.isEmpty()) engine::removeLeftDelayBufferFile(folder + QLatin1String(kBufferFile));
}

void DelayController::warnOfFileProblem() {
    if (fileProblemTold_) return;
    bool ok = false;
    const int error = m_objIngest_.property(engine::kPropStatDelayFileError).toInt(&ok);
    if (!ok || error == 0) return;
    // Told before the box shows: the tick goes on while it is open.
    fileProblemTold_ = true;
    shell::mostraAviso(g_, delayFileProblemText(bufferPath_, error));
}

DelayController::~DelayController() = default;

void DelayController::CheckBoxDelayClick() {
    engine::Object& ingest = m_objIngest_;
    const QString path = delayBufferPath(desk_.pastaStorage(), desk_.pastaPrograma());
    if (g_->CheckBoxDelay()->isChecked()) {
        ingest.setProperty(engine::kPropDelayEnabled, QStringLiteral("true"));
        const bool realTime = g_->RgDelayPreview()->itemIndex() == kRealTimeItem;
        ingest.setProperty(engine::kPropDelayLivePreview,
                           realTime ? QStringLiteral("true") : QStringLiteral("false"));
        ingest.setProperty(engine::kPropDelayBufferPath, path);
        ingest.setProperty(engine::kPropDelayBufferSizeMem, QString::fromLatin1(kDelayMemorySize));
        bufferPath_ = path;
        fileProblemTold_ = false;
        g_->trackBarSeek()->setEnabled(true);
        TimerDelay_->start();
        inicioDelay_ = QTime::currentTime();
        g_->LblStartDelay()->setText(longTime(inicioDelay_));
        // The engine counts afresh from switch-on.
        dropsTold_ = 0;
        dropsSince_.start();
        lastWarning_.invalidate();
        // A buffer just switched on holds nothing yet: the delay point starts at real time.
        g_->trackBarSeek()->setValue(0);
        warnOfFileProblem();
    } else {
        ingest.setProperty(engine::kPropDelayEnabled, QStringLiteral("false"));
        TimerDelay_->stop();
        g_->LbLDelayAtual()->setText(QString::fromLatin1(kZeroTime));
        g_->LblStartDelay()->setText(QString::fromLatin1(kZeroTime));
    }
}

void DelayController::TimerDelayTimer() {
    // A routine tick: whatever fails leaves the readings as they were.
    try {
        const int a = delayBufferSeconds(m_objIngest_.property(engine::kPropDelayAvailable));
        // A position below the new minimum is raised to it, which runs the change handler; any other
        // position is the operator's delay point and holds.
        g_->trackBarSeek()->setMinimum(-a);
        g_->TempoAtualRec()->setText(shell::formataTempo(a).left(8));
        bool ok = false;
        const double delay = QLocale::system().toDouble(m_objIngest_.property(engine::kPropDelayTime), &ok);
        const int t = ok ? nearestEven(delay) : 0;
        g_->LbLDelayAtual()->setText(longTime(QTime::currentTime().addSecs(-t)));
        warnOfDroppedPictures();
        warnOfFileProblem();
    } catch (...) {
    }
}

void DelayController::warnOfDroppedPictures() {
    bool ok = false;
    const qint64 dropped = m_objIngest_.property(engine::kPropStatDelayDropped).toLongLong(&ok);
    if (!ok) return;
    if (dropped <= dropsTold_) {
        // Nothing new, or a count started afresh: the next warning's interval begins here.
        dropsTold_ = dropped;
        dropsSince_.start();
        return;
    }
    // A status-bar line, never a message box: the tick must not stop the operator.
    if (lastWarning_.isValid() && lastWarning_.elapsed() < dropWarningQuietMs_) return;
    const qint64 seconds = std::max<qint64>(1, (dropsSince_.elapsed() + 500) / 1000);
    desk_.showStatus(droppedPicturesText(dropped - dropsTold_, seconds));
    dropsTold_ = dropped;
    dropsSince_.start();
    lastWarning_.start();
}

void DelayController::trackBarSeekChange() {
    try {
        m_objIngest_.setProperty(engine::kPropDelayTime, QString::number(-g_->trackBarSeek()->value()));
    } catch (...) {
    }
}

void DelayController::RgDelayPreviewClick() {
    const bool realTime = g_->RgDelayPreview()->itemIndex() == kRealTimeItem;
    m_objIngest_.setProperty(engine::kPropDelayLivePreview,
                             realTime ? QStringLiteral("true") : QStringLiteral("false"));
}

void DelayController::numericDelayQualityChange(const QString& text) {
    try {
        m_objIngest_.setProperty(engine::kPropDelayQuality, text);
        shell::acessaRegistro(shell::settings::kWrite, shell::settings::kDelayQuality, text);
    } catch (...) {
    }
}

}  // namespace capture
