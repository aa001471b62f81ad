#pragma once
// TDM, the catalogue's data module: the one connection and every dataset and data source the
// windows use, with the record rules of clips as dataset events. Created once at start-up,
// disconnected, and owned by the application; its single instance is DM.

#include <QList>
#include <QObject>
#include <QString>

#include "catalogue/kept_clips.h"
#include "data/connection.h"
#include "data/data_source.h"
#include "data/dataset.h"
#include "data/server_watch.h"

namespace catalogue {

// Default catalogue file name, looked for in the program's folder.
inline constexpr char kDefaultDatabaseFile[] = "ferrow.mdb";

// The catalogue path to connect: the "database" setting, or `programFolder` (with its
// trailing slash) + "ferrow.mdb" when that setting is empty.
QString configuredDatabasePath(const QString& programFolder);

class TDM : public QObject {
    Q_OBJECT
public:
    // Which window connects: they open the datasets in different orders (the setup dialog
    // also opens the play log).
    enum class OpenOrder { MainWindow, SetupDialog };

    explicit TDM(QObject* parent = nullptr);
    ~TDM() override;

    // Disconnects, sets the parameter lines "Database=" + path and "DriverID=MSAcc", connects
    // and opens Sql_Clips, sql_tipos, sql_clips_pesquisa, sql_clientes, then sql_usuarios
    // (main window) or sql_log and sql_usuarios (setup dialog). Stops at the first failing
    // step with DatabaseError; the datasets opened before it stay open. A server catalogue whose
    // server does not answer is then waited for (waitingForServer): it opens on its own, with the
    // same order, once the server answers (catalogueOpened).
    void conecta(const QString& path, OpenOrder order);

    data::Connection& conexao() { return conexao_; }

    data::Dataset& Sql_Clips() { return Sql_Clips_; }
    data::Dataset& sql_clips_pesquisa() { return sql_clips_pesquisa_; }
    data::Dataset& sql_tipos() { return sql_tipos_; }
    data::Dataset& sql_clientes() { return sql_clientes_; }
    data::Dataset& sql_usuarios() { return sql_usuarios_; }
    data::Dataset& sql_log() { return sql_log_; }

    data::DataSource& DsClips() { return DsClips_; }
    data::DataSource& DsClipsPesquisa() { return DsClipsPesquisa_; }
    data::DataSource& DMTipos() { return DMTipos_; }
    data::DataSource& DsClientes() { return DsClientes_; }
    data::DataSource& Dsusuario() { return Dsusuario_; }

    // --- A catalogue shared with other desks (a server catalogue) ------------------------------
    // Reads again what other desks wrote, when anything changed since the last look: the list and
    // the clip (staying on their current rows), the types and the clients; a dataset in edit or
    // insert is left alone. Also notices a lost server (catalogueLost, once) and its return
    // (catalogueBack, after writing the clips kept meanwhile). On a server catalogue a watch looks
    // every few seconds from its own thread and this follows what it finds, so a server that stops
    // answering never holds up the window. Called by hand, it looks now on the data module's own
    // connection; `force` re-reads even when nothing seems changed (the desk's refresh). While the
    // server is away it only asks the watch to look at once.
    void refreshShared(bool force = false);
    bool isShared() const { return waitingForServer_ || conexao_.backend() == data::Backend::Postgres; }
    bool serverLost() const { return serverLost_; }
    // The last connect named a server that did not answer: the datasets are closed, a recording's clip
    // is kept for the server (keepForLater), and the catalogue opens once the server answers.
    bool waitingForServer() const { return waitingForServer_; }

    // A recorded clip whose row the server could not take: written when the server is back, kept
    // meanwhile in a file of the catalogue's own in the kept-clips folder (when there is one), so that
    // the next start on the same catalogue writes it if this run cannot. A clip whose file and code
    // are already in the catalogue is not written again.
    using PendingClip = KeptClip;
    void keepForLater(const PendingClip& clip);
    // The folder of the kept-clips files: the program's data folder. Without one, kept clips live only
    // as long as this data module.
    void setKeptClipsFolder(const QString& folder) { keptClipsFolder_ = folder; }
    const QList<PendingClip>& pendingClips() const { return pending_; }
    // Notes that the server stopped answering (a failed write, say): one message until it is back.
    void noteServerLost();

    // The text of the question asked before a clip's media file is deleted.
    static QString deleteFileQuestion(const QString& arquivo);

    // The folder the desk records into. Deleting a clip removes its files only when they lie in this
    // folder or in a media type's folder (DIRETORIO) and no other clip names the same file.
    void setStorageFolder(const QString& folder) { storageFolder_ = folder; }
    const QString& storageFolder() const { return storageFolder_; }
    // Why the file of the clip `id` named `arquivo` is not the desk's to delete; empty when it is.
    QString keptFileReason(const QString& arquivo, const QVariant& id);

signals:
    // The server of a shared catalogue stopped answering / answers again; `text` is for the operator.
    void catalogueLost(const QString& text);
    void catalogueBack(const QString& text);
    // A catalogue whose server did not answer when it was connected has opened on its own.
    void catalogueOpened();
    // A clip's files may be gone: the storage browser re-reads its folder.
    void storageChanged();
    // A text for the status bar: why a deleted clip's file was left where it is.
    void statusTextRequested(const QString& text);
    // The clip edit panel's "Salvar" follows this: true exactly while Sql_Clips is in edit or insert.
    void saveEnabledChanged(bool enabled);

private:
    void clipNewRecord(data::Dataset& clips);
    void clipAfterPost(data::Dataset& clips);
    void clipBeforeDelete(data::Dataset& clips);
    void clipAfterDelete(data::Dataset& clips);
    void clipAfterRefresh(data::Dataset& clips);
    void listCalcFields(data::Dataset& list);
    void clipsStateChange(data::Dataset::State state);
    void writePendingClips();
    void awaitServer(const QString& path, OpenOrder order);
    void openAwaitedCatalogue();
    bool alreadyWritten(const PendingClip& clip);
    void takeKeptClips();
    // Notes clips kept and written in this desk's list, and brings the file up to date with it.
    void noteKeptClips(const QList<PendingClip>& kept, const QList<PendingClip>& written);
    // Makes in the file the changes of this desk's list that have not reached it yet.
    void saveKeptClips();
    QString changeToken();
    // What the watch found: the server's change mark, or that the server is away.
    void serverAnswered(const QString& token);
    void serverAway();
    // The server answers again: a new session, the clips kept meanwhile written, catalogueBack.
    // False (nothing said) while that cannot be done yet.
    bool comeBack();
    // Reads every browsing dataset again (after a change elsewhere).
    void rereadShared();

    data::Connection conexao_;
    data::Dataset Sql_Clips_;
    data::Dataset sql_clips_pesquisa_;
    data::Dataset sql_tipos_;
    data::Dataset sql_clientes_;
    data::Dataset sql_usuarios_;
    data::Dataset sql_log_;
    data::DataSource DsClips_;
    data::DataSource DsClipsPesquisa_;
    data::DataSource DMTipos_;
    data::DataSource DsClientes_;
    data::DataSource Dsusuario_;
    QString storageFolder_;
    data::ServerWatch watch_;
    QString lastToken_;
    bool serverLost_ = false;
    bool waitingForServer_ = false;
    OpenOrder awaitedOrder_ = OpenOrder::MainWindow;
    bool quietRefresh_ = false;
    QList<PendingClip> pending_;
    // The catalogue pending_ belongs to, and where its file is kept.
    QString pendingCatalogue_;
    // Clips this desk kept or wrote that the file does not show yet (it could not be changed).
    QList<PendingClip> unsavedKept_, unsavedWritten_;
    QString keptClipsFolder_;
};

// The data module of the running program (the first TDM made); nullptr before start-up.
extern TDM* DM;

}  // namespace catalogue
