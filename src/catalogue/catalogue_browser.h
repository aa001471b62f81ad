#pragma once
// The catalogue browser: wires the "Ingest" page's controls to the data module. The edit panel
// is bound to the current clip (Sql_Clips); the list (sql_clips_pesquisa) is switched between
// all clips and a text search, filtered by the type tabs, and painted by position, search
// highlight and missing media. Created by the main window, which connects its signals to the
// status bar, the player and the clients register; it lives as long as the page.

#include <QObject>
#include <QPointer>
#include <QString>

#include "data/dataset_table_model.h"

class QTableView;

namespace catalogue {

class CatalogueTab;
class ClipRowDelegate;
class MediaInspector;
class TDM;

class CatalogueBrowser : public QObject {
    Q_OBJECT
public:
    // `tab`, `dm` and `inspector` must outlive the browser.
    CatalogueBrowser(CatalogueTab* tab, TDM* dm, MediaInspector* inspector, QObject* parent = nullptr);
    ~CatalogueBrowser() override;

    // The storage folder (pastaStorage): where "arquivo" starts when the clip's type names no folder.
    void setStorageFolder(const QString& folder) { storageFolder_ = folder; }
    const QString& storageFolder() const { return storageFolder_; }

    // Builds the type tabs from sql_tipos ("TODOS" and one tab per type code) and selects
    // "TODOS"; called once the catalogue is connected.
    void montaFiltro();

    // Called when the main window is first shown: on a screen that is not 1600 pixels wide,
    // every column of the list gets a minimum width of 30 and the columns share the grid's width.
    void fitColumnsToScreen(int screenWidth);

    // --- The handlers (each runs as the operator's action does) ----------------------------
    // Type tab `index` chosen: all clips by code, filtered by the tab's type (none for "TODOS").
    void typeTabChosen(int index);
    // "OK": the text search over the list, within the type filter.
    void runSearch();
    // "Todos": all clips by code, within the type filter.
    void showAll();
    // Search box change: finds the first clip whose code begins with the typed number as an
    // eight-digit code (or with the text as typed) and highlights its row.
    void quickSearch(const QString& text);
    // Search box click: empties the box and drops the highlight.
    void searchBoxClicked();
    // Grid click on list row `row` (0-based): that clip becomes current in the edit panel and
    // the clip of the player, with no working cues.
    void cellClicked(int row);
    // Grid double click on list row `row`: when its file exists, take its cues and ask to play.
    void cellDoubleClicked(int row);
    // "Excluir registros sem video": deletes every clip whose media file is missing.
    void deleteClipsWithoutMedia();
    // "Salvar": posts the clip being edited.
    void save();
    // "arquivo": chooses the clip's media file and records what inspecting it gives.
    void chooseMediaFile();

    // --- State ---------------------------------------------------------------------------------
    // Position in the list highlighted by the quick search; 0 for none.
    int highlightedRow() const;
    // The player's working clip as the list sets it: file, and cue points in seconds (0 = not set).
    const QString& arquivoAtual() const { return arquivoAtual_; }
    double cueIn() const { return cueIn_; }
    double cueOut() const { return cueOut_; }

    data::DatasetTableModel* listModel() const { return model_; }
    ClipRowDelegate* rowDelegate() const { return delegate_; }

signals:
    // The text the main window's status bar shows (the clicked clip's format summary).
    void statusTextRequested(const QString& text);
    // The working clip or cues changed.
    void workingClipChanged(const QString& arquivoAtual, double cueIn, double cueOut);
    // A double click asks the player to play `arquivo` between the cue points.
    void playRequested(const QString& arquivo, double cueIn, double cueOut);
    // "Cliente": the clients register opens in selection mode for the current clip.
    void clientRegisterRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void bindEditPanel();
    void bindNavigator();
    void bindList();
    void updateNavigator();
    void syncGridToList();
    void listRowChosen(int row);
    void setWorkingClip(const QString& arquivo, double cueIn, double cueOut);
    QTableView* grid() const;

    CatalogueTab* tab_;
    TDM* dm_;
    MediaInspector* inspector_;
    QPointer<data::DatasetTableModel> model_;
    QPointer<ClipRowDelegate> delegate_;
    QString storageFolder_;
    QString arquivoAtual_;
    double cueIn_ = 0.0;
    double cueOut_ = 0.0;
    bool syncing_ = false;
};

}  // namespace catalogue
