#include "catalogue/data_module.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "catalogue/clip_files.h"
#include "catalogue/schema.h"
#include "data/database_error.h"
#include "data/server_address.h"
#include "shell/dialogs.h"
#include "shell/funcoes.h"
#include "shell/settings_store.h"

namespace catalogue {

TDM* DM = nullptr;

namespace {

QList<data::FieldDef> tableFields(const char* table) { return catalogueTable(QString::fromLatin1(table)).fields; }

constexpr char kKeptOutside[] =
    "O arquivo %1 foi mantido: ele está fora da pasta de gravação e das pastas dos tipos de mídia.";
constexpr char kKeptShared[] = "O arquivo %1 foi mantido: outro clipe usa o mesmo arquivo.";
constexpr char kServerLost[] =
    "O servidor do catálogo não responde. A gravação continua em disco; os clipes gravados enquanto "
    "isso entram no catálogo quando o servidor voltar.";
constexpr char kServerBack[] =
    "O servidor do catálogo voltou; %1 clipe(s) gravado(s) nesse tempo entraram no catálogo.";

// How often a desk looks for the work of the others on a shared catalogue.
constexpr int kSharedRereadMs = 3000;

// A cheap mark of the tables' contents: the row count and the newest row version of each (any
// insert, update or delete by anyone changes one of them).
constexpr char kChangeMark[] =
    "select (select count(*) || ':' || coalesce(max(xmin::text::bigint), 0) from clips) || '/' || "
    "(select count(*) || ':' || coalesce(max(xmin::text::bigint), 0) from tipos) || '/' || "
    "(select count(*) || ':' || coalesce(max(xmin::text::bigint), 0) from clientes)";

// The folder with symbolic links resolved, ending in '/'; empty when it does not exist.
QString realFolder(const QString& folder) {
    if (folder.trimmed().isEmpty()) return QString();
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty()) return QString();
    return real.endsWith(QLatin1Char('/')) ? real : real + QLatin1Char('/');
}

// A question on screen may sit inside a dataset operation (the one before a clip is deleted): its
// rows must not change under it.
bool questionOnScreen() {
    return QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr;
}

QString readSetting(const char* name, const QString& fallback) {
    return shell::acessaRegistro(QString::fromLatin1(shell::settings::kRead), QString::fromLatin1(name),
                               fallback);
}

}  // namespace

QString configuredDatabasePath(const QString& programFolder) {
    const QString configured = readSetting(shell::settings::kDatabase, QString());
    return configured.isEmpty() ? programFolder + QLatin1String(kDefaultDatabaseFile) : configured;
}

TDM::TDM(QObject* parent)
    : QObject(parent),
      Sql_Clips_(&conexao_),
      sql_clips_pesquisa_(&conexao_),
      sql_tipos_(&conexao_),
      sql_clientes_(&conexao_),
      sql_usuarios_(&conexao_),
      sql_log_(&conexao_),
      DsClips_(&Sql_Clips_),
      DsClipsPesquisa_(&sql_clips_pesquisa_),
      DMTipos_(&sql_tipos_),
      DsClientes_(&sql_clientes_),
      Dsusuario_(&sql_usuarios_) {
    if (!DM) DM = this;

    Sql_Clips_.setSql({QStringLiteral("select * from clips"), QStringLiteral("order by id")});
    Sql_Clips_.setFields(tableFields("clips"));

    sql_clips_pesquisa_.setSql({QStringLiteral("select * from clips"), QStringLiteral("order by codigo ")});
    QList<data::FieldDef> listFields = tableFields("clips");
    listFields << data::FieldDef{QStringLiteral("DURACAO"), data::FieldType::Text, 20, true, 0};
    sql_clips_pesquisa_.setFields(listFields);

    sql_tipos_.setSql({QStringLiteral("select * from tipos"), QStringLiteral("order by tipo")});
    sql_tipos_.setFields(tableFields("tipos"));
    sql_clientes_.setSql({QStringLiteral("select * from clientes"), QStringLiteral("order by cliente")});
    sql_clientes_.setFields(tableFields("clientes"));
    sql_usuarios_.setSql({QStringLiteral("select * from usuarios"), QString()});
    sql_usuarios_.setFields(tableFields("usuarios"));
    sql_log_.setSql({QStringLiteral("select * from log"), QStringLiteral("order by id desc")});
    sql_log_.setFields(tableFields("log"));

    Sql_Clips_.setOnNewRecord([this](data::Dataset& ds) { clipNewRecord(ds); });
    Sql_Clips_.setAfterPost([this](data::Dataset& ds) { clipAfterPost(ds); });
    Sql_Clips_.setBeforeDelete([this](data::Dataset& ds) { clipBeforeDelete(ds); });
    Sql_Clips_.setAfterDelete([this](data::Dataset& ds) { clipAfterDelete(ds); });
    Sql_Clips_.setAfterRefresh([this](data::Dataset& ds) { clipAfterRefresh(ds); });
    sql_clips_pesquisa_.setOnCalcFields([this](data::Dataset& ds) { listCalcFields(ds); });
    connect(&DsClips_, &data::DataSource::stateChanged, this, &TDM::clipsStateChange);

    connect(&watch_, &data::ServerWatch::answered, this, &TDM::serverAnswered);
    connect(&watch_, &data::ServerWatch::lost, this, &TDM::serverAway);
    connect(&conexao_, &data::Connection::aboutToDisconnect, this, [this] { watch_.stop(); });
}

TDM::~TDM() {
    if (DM == this) DM = nullptr;
}

void TDM::conecta(const QString& path, OpenOrder order) {
    watch_.stop();
    serverLost_ = false;
    waitingForServer_ = false;
    lastToken_.clear();
    try {
        conexao_.open(path);
    } catch (const data::DatabaseError&) {
        if (data::isServerAddress(path)) awaitServer(path, order);
        throw;
    }
    if (isShared()) watch_.start(path, QString::fromLatin1(kChangeMark), kSharedRereadMs);
    takeKeptClips();
    Sql_Clips_.open();
    sql_tipos_.open();
    sql_clips_pesquisa_.open();
    sql_clientes_.open();
    if (order == OpenOrder::SetupDialog) sql_log_.open();
    sql_usuarios_.open();
    if (!pending_.isEmpty()) {
        // Clips kept by an earlier run (or before a reconnection) go in now the catalogue answers.
        const qsizetype kept = pending_.size();
        writePendingClips();
        if (pending_.size() < kept)
            emit catalogueBack(QString::fromUtf8(kServerBack).arg(kept - pending_.size()));
        if (!pending_.isEmpty() && isShared() && !conexao_.reachable()) noteServerLost();
    }
}

// A server catalogue that does not answer is waited for as one lost while in use: the watch keeps
// looking, a recording keeps its clip meanwhile, and the catalogue opens once the server answers.
// An address that is not one is not waited for.
void TDM::awaitServer(const QString& path, OpenOrder order) {
    try {
        watch_.start(path, QString::fromLatin1(kChangeMark), kSharedRereadMs);
    } catch (const data::DatabaseError&) {
        return;
    }
    waitingForServer_ = true;
    awaitedOrder_ = order;
    takeKeptClips();
    noteServerLost();
}

void TDM::openAwaitedCatalogue() {
    const QString path = conexao_.param(QStringLiteral("Database"));
    const qsizetype kept = pending_.size();
    try {
        conecta(path, awaitedOrder_);
    } catch (const std::exception&) {
        // Still not there (the watch goes on looking), or no catalogue on it: nothing opens.
        return;
    }
    emit catalogueOpened();
    // When clips were written, the connection said so already.
    if (pending_.size() == kept) emit catalogueBack(QString::fromUtf8(kServerBack).arg(0));
}

// The clips kept for the catalogue just connected: those of the file, with those of this run not yet
// written. Those of another catalogue stay in that catalogue's file.
void TDM::takeKeptClips() {
    const QString catalogue = conexao_.param(QStringLiteral("Database"));
    if (catalogue != pendingCatalogue_) {
        saveKeptClips();  // one more try for changes that could not reach the file before
        pending_.clear();
        unsavedKept_.clear();
        unsavedWritten_.clear();
    }
    pendingCatalogue_ = catalogue;
    if (keptClipsFolder_.isEmpty()) return;
    QString problem;
    const QList<PendingClip> stored = KeptClipsFile(keptClipsFolder_, catalogue).load(&problem);
    if (!problem.isEmpty()) shell::mostraAviso(nullptr, problem);
    for (const PendingClip& clip : stored)
        if (!pending_.contains(clip)) pending_ << clip;
}

void TDM::noteKeptClips(const QList<PendingClip>& kept, const QList<PendingClip>& written) {
    if (keptClipsFolder_.isEmpty()) return;
    // Each clip's last change wins: kept, then written, leaves nothing to add.
    for (const PendingClip& clip : kept) {
        unsavedWritten_.removeAll(clip);
        if (!unsavedKept_.contains(clip)) unsavedKept_ << clip;
    }
    for (const PendingClip& clip : written) {
        unsavedKept_.removeAll(clip);
        if (!unsavedWritten_.contains(clip)) unsavedWritten_ << clip;
    }
    saveKeptClips();
}

void TDM::saveKeptClips() {
    if (keptClipsFolder_.isEmpty() || pendingCatalogue_.isEmpty()) return;
    if (unsavedKept_.isEmpty() && unsavedWritten_.isEmpty()) return;
    // Only this desk's changes: another copy of the program on the same catalogue keeps its clips in
    // the same file.
    QString error, problem;
    if (KeptClipsFile(keptClipsFolder_, pendingCatalogue_)
            .update(unsavedKept_, unsavedWritten_, &error, &problem)) {
        unsavedKept_.clear();
        unsavedWritten_.clear();
    }
    if (!problem.isEmpty()) emit statusTextRequested(problem);
    if (!error.isEmpty()) emit statusTextRequested(error);
}

QString TDM::deleteFileQuestion(const QString& arquivo) {
    return QStringLiteral("Gostaria de deletar o arquivo associado \n") + arquivo + QStringLiteral("? ");
}

// A new clip takes the default client and type.
void TDM::clipNewRecord(data::Dataset& clips) {
    clips.field(QStringLiteral("CLIENTE")).setAsString(readSetting(shell::settings::kClientePadrao, QString()));
    clips.field(QStringLiteral("TIPO")).setAsString(readSetting(shell::settings::kTipoPadrao, QString()));
}

// The browser's list shows the change; it starts again from its first row.
void TDM::clipAfterPost(data::Dataset&) {
    sql_clips_pesquisa_.close();
    sql_clips_pesquisa_.open();
}

QString TDM::keptFileReason(const QString& arquivo, const QVariant& id) {
    const QString shown = QDir::toNativeSeparators(arquivo);
    // The folder the file is really in, links resolved: a path through a link or ".." into the
    // recording folders is judged by where it lands.
    const QFileInfo file(arquivo);
    QString folder = realFolder(file.absolutePath());
    if (folder.isEmpty()) folder = QDir::cleanPath(file.absolutePath()) + QLatin1Char('/');
    QStringList ours{realFolder(storageFolder_)};
    QSqlQuery types(conexao_.database());
    if (types.exec(QStringLiteral("select DIRETORIO from tipos")))
        while (types.next()) ours << realFolder(types.value(0).toString());
    const bool inside = std::any_of(ours.cbegin(), ours.cend(), [&](const QString& root) {
        return !root.isEmpty() && folder.startsWith(root);
    });
    if (!inside) return QString::fromUtf8(kKeptOutside).arg(shown);

    QSqlQuery others(conexao_.database());
    others.prepare(
        QStringLiteral("select count(*) from clips where ID <> ? and (ARQUIVO = ? or ARQUIVO = ?)"));
    others.addBindValue(id);
    others.addBindValue(arquivo);
    others.addBindValue(QDir::cleanPath(arquivo));
    // When the catalogue cannot say, the file is taken as shared: a kept file can still be removed by
    // hand, a removed one is gone.
    if (!others.exec() || !others.next() || others.value(0).toInt() > 0)
        return QString::fromUtf8(kKeptShared).arg(shown);
    return QString();
}

// The clip's media file goes with it (after a question when "interrogar" is on), and its
// companion picture too, when the file is the desk's: inside the folders it records into and named
// by no other clip. Otherwise the record goes, the files stay and the status bar says why. Files
// that cannot be removed are left without a word.
void TDM::clipBeforeDelete(data::Dataset& clips) {
    const QString arquivo = clips.field(QStringLiteral("ARQUIVO")).asString();
    // Without a full path there is no file of this clip: a relative name would be resolved
    // against whatever folder the program runs in, and an empty one would aim the companion
    // rule at "JPG/.JPG" there.
    if (arquivo.isEmpty() || !QDir::isAbsolutePath(arquivo)) return;
    const QString kept = keptFileReason(arquivo, clips.field(QStringLiteral("ID")).value());
    if (!kept.isEmpty()) {
        emit statusTextRequested(kept);
        return;
    }
    // A damaged "interrogar" asks: a question too many is better than a file lost.
    bool ask = true;
    try {
        ask = shell::settingFlag(readSetting(shell::settings::kInterrogar, QStringLiteral("0")));
    } catch (const shell::ConversionError&) {
    }
    const bool removeMedia = !ask || shell::confirm(nullptr, deleteFileQuestion(arquivo));
    if (removeMedia) removeFileQuietly(arquivo);
    removeFileQuietly(companionPicturePath(arquivo));
}

// The list follows the clip that took the deleted one's place, and the storage list re-reads.
void TDM::clipAfterDelete(data::Dataset& clips) {
    const QVariant id = clips.field(QStringLiteral("ID")).value();
    sql_clips_pesquisa_.close();
    sql_clips_pesquisa_.open();
    if (!id.isNull()) sql_clips_pesquisa_.locate(QStringLiteral("id"), id);
    emit storageChanged();
}

void TDM::clipAfterRefresh(data::Dataset&) {
    if (quietRefresh_) return;
    sql_clips_pesquisa_.close();
    sql_clips_pesquisa_.open();
}

// The change mark read on the data module's own connection; empty when the server cannot say.
QString TDM::changeToken() {
    QSqlQuery query(conexao_.database());
    if (!query.exec(QString::fromLatin1(kChangeMark)) || !query.next()) return QString();
    return query.value(0).toString();
}

void TDM::noteServerLost() {
    if (serverLost_) return;
    serverLost_ = true;
    // Nothing waits on the old session; the watch finds out from its own thread when it is back.
    conexao_.dropSession();
    watch_.lookNow();
    emit catalogueLost(QString::fromUtf8(kServerLost));
}

void TDM::keepForLater(const PendingClip& clip) {
    pending_ << clip;
    noteServerLost();
    noteKeptClips({clip}, {});  // after the notice of the loss, so that a failure to keep the clip is what shows
}

void TDM::refreshShared(bool force) {
    if (waitingForServer_) {
        watch_.lookNow();
        return;
    }
    if (!conexao_.isConnected() || !isShared() || questionOnScreen()) return;
    if (serverLost_) {
        watch_.lookNow();
        return;
    }
    const QString token = changeToken();
    if (token.isEmpty()) {
        if (!conexao_.reachable()) noteServerLost();
        return;
    }
    if (!force && token == lastToken_) return;
    lastToken_ = token;
    rereadShared();
}

void TDM::serverAnswered(const QString& token) {
    if (waitingForServer_) {
        openAwaitedCatalogue();
        return;
    }
    if (!conexao_.isConnected() || !isShared() || questionOnScreen()) return;
    if (serverLost_) {
        if (!comeBack()) return;
    } else if (token == lastToken_) {
        return;
    }
    lastToken_ = token;
    rereadShared();
}

void TDM::serverAway() {
    if (conexao_.isConnected() && isShared()) noteServerLost();
}

bool TDM::comeBack() {
    // First the clips recorded meanwhile, then everything read again.
    if (Sql_Clips_.state() != data::Dataset::State::Browse) return false;
    // The old session may still be waiting on the server as it was; a new one answers at once.
    conexao_.dropSession();
    if (!conexao_.reachable()) return false;
    const qsizetype written = pending_.size();
    writePendingClips();
    if (!pending_.isEmpty()) return false;
    serverLost_ = false;
    emit catalogueBack(QString::fromUtf8(kServerBack).arg(written));
    return true;
}

void TDM::rereadShared() {
    const auto reread = [](data::Dataset& dataset) {
        if (dataset.state() != data::Dataset::State::Browse) return;
        try {
            dataset.refresh();
        } catch (const std::exception&) {
            // A routine look: the next one tries again.
        }
    };
    reread(sql_clips_pesquisa_);
    quietRefresh_ = true;
    reread(Sql_Clips_);
    quietRefresh_ = false;
    reread(sql_tipos_);
    reread(sql_clientes_);
}

// Whether the catalogue already holds the clip's row: written before the program was stopped between
// the row and the update of the kept-clips file.
bool TDM::alreadyWritten(const PendingClip& clip) {
    QSqlQuery query(conexao_.database());
    query.prepare(QStringLiteral("select count(*) from clips where ARQUIVO = ? and CODIGO = ?"));
    query.addBindValue(clip.arquivo);
    query.addBindValue(clip.codigo);
    if (!query.exec() || !query.next())
        throw data::DatabaseError(query.lastError().text().toStdString());
    return query.value(0).toInt() > 0;
}

void TDM::writePendingClips() {
    while (!pending_.isEmpty()) {
        const PendingClip clip = pending_.first();
        try {
            if (alreadyWritten(clip)) {
                pending_.removeFirst();
                noteKeptClips({}, {clip});
                continue;
            }
            Sql_Clips_.append();
            Sql_Clips_.field(QStringLiteral("ARQUIVO")).setAsString(clip.arquivo);
            Sql_Clips_.field(QStringLiteral("CODIGO")).setAsString(clip.codigo);
            Sql_Clips_.field(QStringLiteral("TITULO")).setAsString(clip.titulo);
            Sql_Clips_.field(QStringLiteral("CUE_IN")).setAsFloat(0);
            Sql_Clips_.field(QStringLiteral("CUE_OUT")).setAsFloat(0);
            Sql_Clips_.field(QStringLiteral("INFO")).setAsString(QString());
            Sql_Clips_.field(QStringLiteral("FORMATO")).setAsString(clip.formato);
            Sql_Clips_.post();
        } catch (const std::exception&) {
            Sql_Clips_.cancel();
            return;
        }
        pending_.removeFirst();
        noteKeptClips({}, {clip});
    }
}

// Playable length between the cue points; an empty cue counts as 0.
void TDM::listCalcFields(data::Dataset& list) {
    const double length =
        list.field(QStringLiteral("CUE_OUT")).asFloat() - list.field(QStringLiteral("CUE_IN")).asFloat();
    list.field(QStringLiteral("DURACAO")).setAsString(shell::formataTempo(length));
}

void TDM::clipsStateChange(data::Dataset::State state) {
    emit saveEnabledChanged(state == data::Dataset::State::Edit || state == data::Dataset::State::Insert);
}

}  // namespace catalogue
