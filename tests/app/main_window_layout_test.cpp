// The main window's widgets: every documented control with its name, caption and design state,
// unique names, placement on the design surface, accessible names, tab order, menu and timers,
// and the MulDiv stretch to other client sizes.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLCDNumber>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <climits>
#include <memory>

#include "app/carbon_style.h"
#include "app/main_window.h"
#include "shell/led.h"
#include "shell/level_bar.h"
#include "shell/radio_group.h"
#include "shell/stretch.h"
#include "app/title_strip.h"
#include "capture/rec_settings_group.h"
#include "capture/recording_panel.h"
#include "catalogue/catalogue_tab.h"
#include "export/storage_tab.h"
#include "playback/player_panel.h"
#include "playback/player_settings_group.h"

namespace {

using app::TFrmPrincipal;

// Builds a fresh main window and pins down its design with GoogleTest and QtTest. Each control in
// the kControls table is found by object name and checked for its class, caption, enabled state
// and tick. Further tests cover ranges, grid columns, pages, colours, unique names, geometry,
// accessible names, focus order, the menu and the arrow-key shortcuts. The MainWindowLayout
// fixture makes a new TFrmPrincipal before every test, and its control<T>() lookup depends on
// object names being unique, which one test checks. The geometry and rendering tests apply the
// carbon style and show the window first, because the page control only places its pages once
// shown. Free-standing tests check the shell pieces on their own: mulDiv rounding,
// stretchChildren, LevelBar peaks and segment colours, and Led and RadioGroup signals.
enum class Tick { Any, Ticked, Unticked };

// One row per control: the test looks the control up by name, then checks its class, its caption
// when given, its enabled state and its tick.
struct ControlRow {
    const char* name;
    const char* kind;     // class the control is (or derives from)
    const char* caption;  // text shown, nullptr when it has none to check
    // Expected isEnabled() right after construction; the rows with false are controls that start
    // greyed out, such as BtStopRec, BtExportar and btsalvar.
    bool enabled;
    // Any skips the tick check; Ticked or Unticked also requires the control to be a
    // QAbstractButton, or the test stops at the ASSERT.
    Tick tick;
};

// Every documented control of the window with its design-time state.
const ControlRow kControls[] = {
    {"panelPreviewRec", "QFrame", nullptr, true, Tick::Any},
    {"panelPreviewPlay", "QFrame", nullptr, true, Tick::Any},
    {"VUIngest", "shell::LevelBar", nullptr, true, Tick::Any},
    {"VUPlay", "shell::LevelBar", nullptr, true, Tick::Any},
    {"LedPlay", "shell::Led", nullptr, true, Tick::Any},
    {"PageControlSetup", "QTabWidget", nullptr, true, Tick::Any},
    {"TbMonitor", "QWidget", nullptr, true, Tick::Any},
    // recording group
    {"Label1", "QLabel", "Código / nome do arquivo", true, Tick::Any},
    {"EdCodigo", "QLineEdit", "", true, Tick::Any},
    {"BtRec", "QPushButton", "REC", true, Tick::Any},
    {"BtStopRec", "QPushButton", "STOP", false, Tick::Any},
    {"LblStatusRec", "QLabel", "STOP", true, Tick::Any},
    {"horatual", "QLCDNumber", nullptr, true, Tick::Any},
    {"Label9", "QLabel", "duração", true, Tick::Any},
    {"LabelTempoIngest", "QLabel", "00:00:00:00", true, Tick::Any},
    {"CheckBoxCC", "QCheckBox", "CC", true, Tick::Unticked},
    {"ChkVUREC", "QCheckBox", "VU", true, Tick::Unticked},
    {"CHKAudioRemap", "QCheckBox", "Audio Remap", true, Tick::Unticked},
    // "Rec Settings"
    {"GBRec", "QGroupBox", "Rec Settings", true, Tick::Any},
    {"CheckBoxAR", "QCheckBox", "AR", true, Tick::Ticked},
    {"CheckBoxDeinterlace", "QCheckBox", "Deinterlace", true, Tick::Unticked},
    {"checkBoxVideo", "QCheckBox", "Video Preview", true, Tick::Ticked},
    {"checkBoxAudio", "QCheckBox", "Audio Preview", true, Tick::Unticked},
    {"CheckBoxDelay", "QCheckBox", "Pré REC", true, Tick::Unticked},
    {"numericDelayQuality", "QSpinBox", nullptr, true, Tick::Any},
    {"trackBarSeek", "QSlider", nullptr, true, Tick::Any},
    {"RgDelayPreview", "shell::RadioGroup", "Time Delay Preview", true, Tick::Any},
    {"TempoAtualRec", "QLabel", "00:00:00", true, Tick::Any},
    {"LblStartDelay", "QLabel", "00:00:00", true, Tick::Any},
    {"LbLDelayAtual", "QLabel", "00:00:00", true, Tick::Any},
    // player group
    {"GBPlay", "QGroupBox", nullptr, true, Tick::Any},
    {"BtCueIn", "QPushButton", "iN", true, Tick::Any},
    {"BtPlay", "QPushButton", "PLAY", true, Tick::Any},
    {"BtPausa", "QPushButton", "PAUSE", true, Tick::Any},
    {"BtStop", "QPushButton", "STOP", true, Tick::Any},
    {"btCueOut", "QPushButton", "OUT", true, Tick::Any},
    {"BtExportar", "QPushButton", "EXPORT", false, Tick::Any},
    {"LblStatusPlay", "QLabel", "STOP", true, Tick::Any},
    {"TempoAtual", "QLabel", "00:00:00:00", true, Tick::Any},
    {"LblParcial", "QLabel", "00:00:00:00", true, Tick::Any},
    {"LblDuracao", "QLabel", "00:00:00:00", true, Tick::Any},
    {"TBPlay", "QSlider", nullptr, true, Tick::Any},
    {"CheckBoxCCPLAY", "QCheckBox", "CC", true, Tick::Unticked},
    {"ChkVUPLAY", "QCheckBox", "VU", true, Tick::Unticked},
    // "Player Settings"
    {"GBPlayer", "QGroupBox", "Player Settings", true, Tick::Any},
    {"checkBoxVideoPlay", "QCheckBox", "Video Preview", true, Tick::Ticked},
    {"checkBoxAudioPlay", "QCheckBox", "Audio Preview", true, Tick::Unticked},
    {"CheckBoxARPlay", "QCheckBox", "AR", true, Tick::Ticked},
    {"CheckBoxDeinterlacePlay", "QCheckBox", "Deinterlace", true, Tick::Unticked},
    {"ChKWavePlay", "QCheckBox", "Audio WaveForm", true, Tick::Unticked},
    {"checkBoxOutput", "QCheckBox", "Output to device:", true, Tick::Unticked},
    {"ComboBoxRenderer", "QComboBox", nullptr, true, Tick::Any},
    {"RGDeviceInput", "shell::RadioGroup", "Device Output", true, Tick::Any},
    // tab "Ingest"
    {"DBEdit1", "QLineEdit", "", true, Tick::Any},
    {"DBLookupTIPO", "QComboBox", nullptr, true, Tick::Any},
    {"DBEdit6", "QLineEdit", "", true, Tick::Any},
    {"DBLookupCliente", "QComboBox", nullptr, true, Tick::Any},
    {"btcliente", "QPushButton", "Cliente", true, Tick::Any},
    {"DBEditArquivo", "QLineEdit", "", true, Tick::Any},
    {"btarquivo", "QPushButton", "arquivo", true, Tick::Any},
    {"DBMemo1", "QPlainTextEdit", nullptr, true, Tick::Any},
    {"BtDeletarAusentes", "QPushButton", "Excluir registros sem video", true, Tick::Any},
    {"ChKInterrogar", "QCheckBox", "Interrogar", true, Tick::Unticked},
    {"DBNavigator4", "QWidget", nullptr, true, Tick::Any},
    {"btsalvar", "QPushButton", "Salvar", false, Tick::Any},
    {"TabTipos", "QTabBar", nullptr, true, Tick::Any},
    {"Edpesquisa", "QLineEdit", "", true, Tick::Any},
    {"DBGrid1", "QTableView", nullptr, true, Tick::Any},
    // tab "Exportação"
    {"Label3", "QLabel", "Ingest:", true, Tick::Any},
    {"LabelStorage", "QLabel", "Arquivos", true, Tick::Any},
    {"DriveComboBox1", "QComboBox", nullptr, true, Tick::Any},
    {"DirectoryListBox1", "QTreeView", nullptr, true, Tick::Any},
    {"FileListBoxIngest", "QListView", nullptr, true, Tick::Any},
    {"BtLocalDefault", "QPushButton", "Local Ingest default", true, Tick::Any},
    {"BtDeletarIngest", "QPushButton", "Deletar arquivo", true, Tick::Any},
    {"BtCopiar", "QPushButton", "Copiar >>", true, Tick::Any},
    {"BtSelecionardestino", "QPushButton", "Selecionar destino", true, Tick::Any},
    {"LabelDestino", "QLabel", "Destino Cópia", true, Tick::Any},
    {"ShellListViewIngest", "QTreeView", nullptr, true, Tick::Any},
    {"ProgressCopy", "QProgressBar", nullptr, true, Tick::Any},
};

// Tries QAbstractButton first, so check boxes, radio buttons and push buttons all give text(). A
// widget that is not a button, label, group box or line edit gives an empty string, so a row
// expecting a non-empty caption fails for it.
QString captionOf(const QWidget* widget) {
    if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (auto* group = qobject_cast<const QGroupBox*>(widget)) return group->title();
    if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
    return {};
}

// Parts of composite controls (a spin box's edit, a table's headers and scroll bars, a combo's
// popup list) and Qt's own pieces are not controls of the window.
bool isInnerPart(const QWidget* widget, const QWidget* surface) {
    // Object names starting with qt_ mark widgets Qt builds inside its own controls, so these are
    // skipped whatever their parents are.
    if (widget->objectName().startsWith(QLatin1String("qt_"))) return true;
    // Walks the parents up to the surface but does not examine it. A widget below any scroll area
    // (table, tree, list, plain text edit), spin box, combo box or tab bar counts as an inner
    // part. A widget with no such ancestor gives false.
    for (const QWidget* up = widget->parentWidget(); up != nullptr && up != surface;
         up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(up) || qobject_cast<const QAbstractSpinBox*>(up) ||
            qobject_cast<const QComboBox*>(up) || qobject_cast<const QTabBar*>(up)) {
            return true;
        }
    }
    return false;
}

// Lists the classes the operator can focus or act on, which therefore need an accessible name.
// Labels, frames, progress bars and LCD numbers match none of these casts and are left out.
bool isInteractive(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
           qobject_cast<const QTabBar*>(widget) || qobject_cast<const QTabWidget*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

// Each test gets its own window from SetUp, and unique_ptr destroys it with the fixture, so page
// switches, focus and stretching in one test never carry into another.
class MainWindowLayout : public ::testing::Test {
protected:
    void SetUp() override { window = std::make_unique<TFrmPrincipal>(); }

    template <typename T = QWidget>
    T* control(const char* name) const {
        // findChild searches at any depth and returns the first object with this name that is a T.
        // It returns nullptr when none exists, which is why the names must be unique.
        return window->findChild<T*>(QString::fromUtf8(name));
    }

    // Lays out the window the way the screen will see it (the page control places its pages).
    void showOffscreen() const {
        window->show();
        // qWaitForWindowExposed waits until the window system reports the window as shown, so
        // geometry read afterwards reflects the placed pages.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    std::unique_ptr<TFrmPrincipal> window;
};

TEST_F(MainWindowLayout, EveryDocumentedControlHasItsNameCaptionAndDesignState) {
    // SCOPED_TRACE tags each failure with the control's name, so a failing row can be found in the
    // table.
    for (const ControlRow& row : kControls) {
        SCOPED_TRACE(row.name);
        const QWidget* widget = control(row.name);
        // A missing control ends this test here, because the checks below would dereference null.
        ASSERT_NE(widget, nullptr);
        // inherits() accepts subclasses, so a row naming QWidget or QFrame matches any control
        // derived from them; the real class name is printed on failure.
        EXPECT_TRUE(widget->inherits(row.kind)) << widget->metaObject()->className();
        // A nullptr caption skips the text check. An empty string instead requires empty text, as
        // the line edits have at design time.
        if (row.caption != nullptr) {
            EXPECT_EQ(captionOf(widget), QString::fromUtf8(row.caption));
        }
        EXPECT_EQ(widget->isEnabled(), row.enabled);
        // A tick check needs a button; a Ticked or Unticked row on any other control stops the
        // test at the ASSERT.
        if (row.tick != Tick::Any) {
            auto* button = qobject_cast<const QAbstractButton*>(widget);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->isChecked(), row.tick == Tick::Ticked);
        }
    }
}

TEST_F(MainWindowLayout, RangesHintsAndChoicesHaveTheirDesignValues) {
    // The quality spin box runs from 20 to 100 and starts at its maximum.
    auto* quality = control<QSpinBox>("numericDelayQuality");
    EXPECT_EQ(quality->minimum(), 20);
    EXPECT_EQ(quality->maximum(), 100);
    EXPECT_EQ(quality->value(), 100);

    // Compared exactly, including the leading space and the double space before "moves", so any
    // change to the tool tip text breaks this check.
    const QString shuttleHint = " Arrow keys left and Right  moves shuttle bar";
    for (const char* name : {"trackBarSeek", "TBPlay"}) {
        SCOPED_TRACE(name);
        auto* bar = control<QSlider>(name);
        EXPECT_EQ(bar->orientation(), Qt::Horizontal);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 1000);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_EQ(bar->toolTip(), shuttleHint);
    }
    // Only TBPlay's tick position is checked; trackBarSeek may have marks.
    EXPECT_EQ(control<QSlider>("TBPlay")->tickPosition(), QSlider::NoTicks);

    for (const char* name : {"VUIngest", "VUPlay"}) {
        SCOPED_TRACE(name);
        auto* bar = control<shell::LevelBar>(name);
        EXPECT_EQ(bar->minimum(), 0);
        EXPECT_EQ(bar->maximum(), 255);
        EXPECT_EQ(bar->position(), 0);
        // EXPECT_DOUBLE_EQ allows a few units of floating-point rounding, so 0.2 stored as a
        // double still compares equal.
        EXPECT_DOUBLE_EQ(bar->decayFactor(), 0.2);
    }

    // A RadioGroup built directly starts at index -1 (see the RadioGroup test), so both window
    // groups must be set to their first choice explicitly.
    auto* delayPreview = control<shell::RadioGroup>("RgDelayPreview");
    EXPECT_EQ(delayPreview->items(), (QStringList{"Delayed", "Real Time"}));
    EXPECT_EQ(delayPreview->itemIndex(), 0);
    auto* deviceOutput = control<shell::RadioGroup>("RGDeviceInput");
    EXPECT_EQ(deviceOutput->items(), (QStringList{"Input", "PlayOut"}));
    EXPECT_EQ(deviceOutput->itemIndex(), 0);

    EXPECT_FALSE(control<QComboBox>("ComboBoxRenderer")->isEditable());
    // Right-to-left places the Pré REC box on the right of its caption.
    EXPECT_EQ(control<QCheckBox>("CheckBoxDelay")->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(control("EdCodigo")->toolTip(), "Click completa com zeros à esquerda , duplo click limpa ");
    EXPECT_EQ(control("Edpesquisa")->toolTip(), "Duplo clique limpa o filtro");
    EXPECT_EQ(control("DBGrid1")->toolTip(), "Duplo clique para incluir no playlist");
    EXPECT_EQ(control("DBNavigator4")->toolTip(), "Navega pelos clipes cadastrados");
    EXPECT_EQ(control<QProgressBar>("ProgressCopy")->value(), 0);

    // The catalogue tab's inner buttons have no rows in kControls, so they are reached through the
    // tab's accessors.
    catalogue::CatalogueTab* ingest = window->catalogueTab();
    EXPECT_EQ(ingest->searchButton()->text(), "OK");
    EXPECT_EQ(ingest->showAllButton()->text(), "Todos");
    // Pairs each navigator tool button with its expected tool tip; the loop also requires each one
    // to be a direct child of DBNavigator4.
    const struct {
        QToolButton* button;
        const char* hint;
    } navigator[] = {{ingest->navigatorPrior(), "Clip anterior"},
                     {ingest->navigatorNext(), "Próximo Clip"},
                     {ingest->navigatorDelete(), "Deletar clip"},
                     {ingest->navigatorCancel(), "Cancelar edição"}};
    for (const auto& entry : navigator) {
        SCOPED_TRACE(entry.hint);
        EXPECT_EQ(entry.button->parentWidget(), ingest->DBNavigator4());
        EXPECT_EQ(entry.button->toolTip(), QString::fromUtf8(entry.hint));
    }
    EXPECT_EQ(ingest->TabTipos()->count(), 1);
    EXPECT_EQ(ingest->TabTipos()->tabText(0), "TODOS");
}

TEST_F(MainWindowLayout, TheClipGridShowsItsColumnsAtTheirDesignWidths) {
    auto* grid = control<QTableView>("DBGrid1");
    // With no edit triggers and whole-row selection, the grid is read-only in place and selections
    // always cover full rows.
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_TRUE(grid->showGrid());
    // Only the first column's resize mode is checked.
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    const struct {
        const char* title;
        int width;
    } columns[] = {{"Cód. midia", 65}, {"Tipo", 32},    {"Arquivo", 200},
                   {"Padrão", 44},     {"Título", 194}, {"Duração", 61}};
    // Asserted before the loop because the loop indexes both the model and the six-entry table
    // with i from 0 to 5.
    ASSERT_EQ(grid->model()->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(columns[i].title);
        EXPECT_EQ(grid->model()->headerData(i, Qt::Horizontal).toString(),
                  QString::fromUtf8(columns[i].title));
        // columnWidth reads the view rather than the model, so this checks the widths the window
        // itself set.
        EXPECT_EQ(grid->columnWidth(i), columns[i].width);
    }
}

TEST_F(MainWindowLayout, PageControlHasItsThreeTabsWithTheMonitorGroups) {
    QTabWidget* pages = window->PageControlSetup();
    // Exactly three pages in this order, each holding the named widget, with Ingest current at
    // start.
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(0), "Ingest");
    EXPECT_EQ(pages->tabText(1), "Exportação");
    EXPECT_EQ(pages->tabText(2), "Pré-Rec");
    EXPECT_EQ(pages->widget(0), window->catalogueTab());
    EXPECT_EQ(pages->widget(1), window->storageTab());
    EXPECT_EQ(pages->widget(2), control("TbMonitor"));
    EXPECT_EQ(pages->currentIndex(), 0);
    // Both settings groups sit directly on the Pré-Rec page. isAncestorOf accepts any depth for
    // the other four controls.
    EXPECT_EQ(control("GBRec")->parentWidget(), control("TbMonitor"));
    EXPECT_EQ(control("GBPlayer")->parentWidget(), control("TbMonitor"));
    EXPECT_TRUE(window->catalogueTab()->isAncestorOf(control("DBGrid1")));
    EXPECT_TRUE(window->storageTab()->isAncestorOf(control("ShellListViewIngest")));
    EXPECT_TRUE(window->recordingPanel()->isAncestorOf(control("EdCodigo")));
    EXPECT_TRUE(window->playerPanel()->isAncestorOf(control("TBPlay")));
}

TEST_F(MainWindowLayout, WindowHasItsBackgroundFontTimersAndActions) {
    // The rendering test samples this same background colour beside the pictures.
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(36, 41, 48));
    EXPECT_EQ(window->font().family(), "Verdana");
    EXPECT_EQ(window->font().pixelSize(), 13);
    // 1594 by 871 is the design client size; the pixel coordinates in the geometry, stretch and
    // rendering tests are in these units.
    EXPECT_EQ(window->designSurface()->size(), QSize(1594, 871));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);

    const struct {
        const char* name;
        int interval;
        bool active;
    } timers[] = {{"TimerAgenda", 800, true},
                  {"TimerPlay", 33, true},
                  {"TimerRec", 33, false},
                  {"TimerDelay", 500, false}};
    // Interval is in milliseconds. active tells whether the timer already runs when the window is
    // built; TimerRec and TimerDelay start stopped.
    for (const auto& row : timers) {
        SCOPED_TRACE(row.name);
        // Looked up by name among the window's QTimer descendants, so a timer not parented under
        // the window fails the ASSERT.
        auto* timer = window->findChild<QTimer*>(QString::fromLatin1(row.name));
        ASSERT_NE(timer, nullptr);
        EXPECT_EQ(timer->interval(), row.interval);
        EXPECT_EQ(timer->isActive(), row.active);
    }

    const struct {
        const char* name;
        Qt::Key key;
    } actions[] = {{"Forward", Qt::Key_Right}, {"Rewind", Qt::Key_Left}};
    for (const auto& row : actions) {
        SCOPED_TRACE(row.name);
        auto* action = window->findChild<QAction*>(QString::fromLatin1(row.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), QKeySequence(row.key));
        // An action's shortcut fires only while the action belongs to a shown widget, so both
        // actions must be in the window's own action list.
        EXPECT_TRUE(window->actions().contains(action));
    }
}

TEST_F(MainWindowLayout, ColoursGivenForReadingsAndStatusTexts) {
    const struct {
        const char* name;
        QColor text;
        QColor background;  // invalid: not checked
    } rows[] = {
        {"LblStatusRec", QColor(0x80, 0x80, 0x80), QColor()},
        {"LabelTempoIngest", QColor(0x80, 0x80, 0x80), QColor(Qt::black)},
        {"Label1", QColor(0x80, 0x80, 0x80), QColor()},
        {"TempoAtualRec", QColor(0x00, 0xff, 0x00), QColor(Qt::black)},
        {"LblStartDelay", QColor(0x00, 0xff, 0x00), QColor(Qt::black)},
        {"LbLDelayAtual", QColor(0x00, 0xff, 0x00), QColor(Qt::black)},
        {"horatual", QColor(0x00, 0xff, 0x00), QColor(0x80, 0x80, 0x80)},
        {"BtRec", QColor(0xff, 0x00, 0x00), QColor()},
        {"BtStopRec", QColor(0xff, 0xff, 0xff), QColor()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = control(row.name);
        // ensurePolished applies the style and any style sheet before the palette is read; without
        // it the colours could still be the unpolished defaults.
        widget->ensurePolished();
        // Buttons draw their caption with ButtonText and other widgets use WindowText, so the role
        // read depends on the class. Only the Active group is checked for text.
        const QPalette::ColorRole textRole =
            qobject_cast<QAbstractButton*>(widget) ? QPalette::ButtonText : QPalette::WindowText;
        EXPECT_EQ(widget->palette().color(QPalette::Active, textRole), row.text);
        // An invalid QColor in a row skips the background check; BtRec, for example, checks only
        // its red caption.
        if (row.background.isValid()) {
            EXPECT_EQ(widget->palette().color(QPalette::Window), row.background);
        }
    }
}

TEST_F(MainWindowLayout, NoTwoControlsShareAnObjectName) {
    QSet<QString> seen;
    QStringList repeated;
    // findChildren is recursive and also returns non-widget objects, so timers and actions join
    // the check. The QWidget cast fails for them, so they are never dropped as inner parts.
    const QList<QObject*> objects = window->findChildren<QObject*>();
    for (const QObject* object : objects) {
        const QString name = object->objectName();
        // Unnamed objects cannot clash, so they are skipped.
        if (name.isEmpty()) continue;
        if (auto* widget = qobject_cast<const QWidget*>(object);
            widget != nullptr && isInnerPart(widget, window->designSurface())) {
            continue;
        }
        // A name met n times is listed n-1 times, so the failure message shows how often it
        // repeats.
        if (seen.contains(name)) repeated << name;
        seen.insert(name);
    }
    EXPECT_TRUE(repeated.isEmpty()) << repeated.join(", ").toStdString();
}

TEST_F(MainWindowLayout, ControlsLieInsideTheirParentsAndTheDesignSurface) {
    // Measured with the program's own look, whose tab buttons decide how tall the pages are.
    ASSERT_TRUE(app::applyCarbonStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())));
    // Shown so the pages get their real sizes under the carbon style.
    showOffscreen();
    QWidget* surface = window->designSurface();
    const QRect surfaceRect = surface->rect();
    // Visits one page at a time because controls on hidden pages are not visible and are skipped.
    // processEvents lets the switch finish before any geometry is read.
    for (int page = 0; page < window->PageControlSetup()->count(); ++page) {
        window->PageControlSetup()->setCurrentIndex(page);
        QCoreApplication::processEvents();
        for (const ControlRow& row : kControls) {
            QWidget* widget = control(row.name);
            if (!widget->isVisible()) continue;  // on another page
            SCOPED_TRACE(row.name);
            // The control's rectangle in surface coordinates: mapTo gives its top-left corner and
            // the size is unchanged. The whole rectangle must fit inside the surface.
            const QRect onSurface(widget->mapTo(surface, QPoint(0, 0)), widget->size());
            EXPECT_TRUE(surfaceRect.contains(onSurface));
            // geometry() is relative to the parent, so it is checked against the parent's rect(),
            // which starts at 0,0.
            EXPECT_TRUE(widget->parentWidget()->rect().contains(widget->geometry()))
                << "parent " << widget->parentWidget()->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowLayout, AreasOfTheSurfaceDoNotOverlapAndPicturesSitSideBySide) {
    // QRect::right() is left + width - 1, so the recording picture's right() is 775, and the play
    // picture must start at 776 or later.
    EXPECT_EQ(window->panelPreviewRec()->geometry(), QRect(165, 44, 611, 351));
    const QRect play = window->panelPreviewPlay()->geometry();
    EXPECT_EQ(play.size(), QSize(611, 351));
    EXPECT_EQ(play.top(), 44);
    const QRect rec = window->panelPreviewRec()->geometry();
    EXPECT_GT(play.left(), rec.right());

    // Level bars right under their pictures, the groups under the bars.
    EXPECT_GT(window->VUIngest()->y(), rec.bottom());
    EXPECT_EQ(window->VUIngest()->x(), rec.x());
    EXPECT_EQ(window->VUPlay()->x(), play.x());
    EXPECT_GT(window->recordingPanel()->y(), window->VUIngest()->geometry().bottom());
    EXPECT_EQ(window->recordingPanel()->x(), rec.x());
    EXPECT_EQ(window->playerPanel()->x(), play.x());
    EXPECT_GT(window->PageControlSetup()->y(), window->recordingPanel()->geometry().bottom());
    // Row 870 is the last pixel row of the 871-high surface, so the status line reaches the
    // surface's lower edge.
    EXPECT_EQ(window->statusLine()->geometry().bottom(), 870);

    const QList<QWidget*> areas = {
        window->titleStrip(),  window->panelPreviewRec(),  window->panelPreviewPlay(),
        window->VUIngest(),    window->VUPlay(),           window->recordingPanel(),
        window->playerPanel(), window->PageControlSetup(), window->statusLine(),
    };
    // Each pair of the nine areas is tested once, 36 pairs in all. Since right() and bottom() are
    // inclusive, rectangles placed edge to edge do not count as intersecting.
    for (int i = 0; i < areas.size(); ++i) {
        for (int j = i + 1; j < areas.size(); ++j) {
            EXPECT_FALSE(areas[i]->geometry().intersects(areas[j]->geometry()))
                << areas[i]->objectName().toStdString() << " / " << areas[j]->objectName().toStdString();
        }
    }
}

TEST_F(MainWindowLayout, ControlsOfOneGroupDoNotOverlap) {
    // Each name is a container whose hand-placed children are compared pairwise. The ASSERT below
    // requires every name to exist in the window.
    for (const char* name : {"DesignSurface", "TitleStrip", "RecordingGroup", "GBPlay", "GBRec", "GBPlayer",
                             "ClipEditGroup", "ClipSearchGroup", "DBNavigator4", "ExportPage", "TbMonitor"}) {
        SCOPED_TRACE(name);
        QWidget* group = control(name);
        ASSERT_NE(group, nullptr);
        QList<QWidget*> parts;
        // Direct children only; deeper controls are compared when their own container is in this
        // list.
        for (QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The logo is two labels on purpose: the orange one is the silver one's shadow.
            if (child->isWindow() || child->objectName() == "LabelLogoSombra") continue;
            // Children managed by the group's layout are left to that layout; only hand-placed
            // children are compared.
            if (group->layout() != nullptr && group->layout()->indexOf(child) >= 0) continue;
            parts << child;
        }
        // At least two loose parts are required, so the pairwise check cannot pass vacuously for a
        // group.
        EXPECT_GE(parts.size(), 2);
        for (int i = 0; i < parts.size(); ++i) {
            for (int j = i + 1; j < parts.size(); ++j) {
                EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                    << parts[i]->objectName().toStdString() << " '" << captionOf(parts[i]).toStdString()
                    << "' / " << parts[j]->objectName().toStdString() << " '"
                    << captionOf(parts[j]).toStdString() << "'";
            }
        }
    }
}

TEST_F(MainWindowLayout, EveryInteractiveControlHasAnAccessibleName) {
    QWidget* surface = window->designSurface();
    QStringList unnamed;
    int checked = 0;
    // findChildren reaches every descendant of the surface at any depth.
    for (QWidget* widget : surface->findChildren<QWidget*>()) {
        // Only operator-facing controls are counted; inner parts are skipped by the same rule as
        // in the unique-name test.
        if (!isInteractive(widget) || isInnerPart(widget, surface)) continue;
        ++checked;
        // Trimmed first, so a name of only spaces counts as missing.
        if (widget->accessibleName().trimmed().isEmpty()) {
            // Falls back to the class name so unnamed widgets still show in the failure message.
            unnamed << (widget->objectName().isEmpty()
                            ? QString::fromLatin1(widget->metaObject()->className())
                            : widget->objectName());
        }
    }
    // Requiring more than 60 checked controls guards against the filters excluding so much that an
    // empty unnamed list proves nothing.
    EXPECT_GT(checked, 60);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(", ").toStdString();

    // A labelled control carries its label's text, a button its caption.
    const struct {
        const char* name;
        const char* accessible;
    } rows[] = {{"EdCodigo", "Código / nome do arquivo"},
                {"numericDelayQuality", "Quality"},
                {"Edpesquisa", "Pesquisa"},
                {"DBEdit1", "Cód. midia"},
                {"DBMemo1", "Informações"},
                {"BtRec", "REC"},
                {"CheckBoxDelay", "Pré REC"}};
    // Spot-checks the exact texts: the line edits, memo and spin box carry their label's text, and
    // the button and check box carry their caption.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(control(row.name)->accessibleName(), QString::fromUtf8(row.accessible));
    }
}

TEST_F(MainWindowLayout, TabOrderFollowsEachGroupsWorkingOrder) {
    // Each list is one group's focus order. Other widgets may come between the listed ones, but
    // the listed ones must be met in this order.
    const QList<QStringList> chains = {
        {"EdCodigo", "BtRec", "BtStopRec", "CheckBoxCC", "ChkVUREC", "CHKAudioRemap"},
        {"BtCueIn", "BtPlay", "BtPausa", "BtStop", "btCueOut", "BtExportar", "TBPlay", "CheckBoxCCPLAY",
         "ChkVUPLAY"},
        {"DBEdit1", "DBLookupTIPO", "DBEdit6", "DBLookupCliente", "btcliente", "DBEditArquivo", "btarquivo",
         "DBMemo1", "btsalvar", "BtDeletarAusentes", "ChKInterrogar", "TabTipos", "Edpesquisa", "DBGrid1"},
        {"CheckBoxAR", "CheckBoxDeinterlace", "checkBoxVideo", "checkBoxAudio", "CheckBoxDelay",
         "numericDelayQuality", "RgDelayPreview", "trackBarSeek"},
        {"checkBoxVideoPlay", "checkBoxAudioPlay", "CheckBoxARPlay", "CheckBoxDeinterlacePlay", "ChKWavePlay",
         "checkBoxOutput", "ComboBoxRenderer", "RGDeviceInput"},
    };
    for (const QStringList& chain : chains) {
        SCOPED_TRACE(chain.first().toStdString());
        // Walk the window's focus chain from the first control and note where each listed control
        // comes; they must come in the listed order.
        QWidget* start = window->findChild<QWidget*>(chain.first());
        ASSERT_NE(start, nullptr);
        QStringList met;
        QWidget* widget = start;
        // Follows nextInFocusChain from the first name, noting each listed name once in the order
        // met. The walk stops when all are met or the chain wraps to the start. If BtStopRec came
        // before BtRec, met would read EdCodigo, BtStopRec, BtRec and differ from the chain.
        do {
            if (chain.contains(widget->objectName()) && !met.contains(widget->objectName())) {
                met << widget->objectName();
            }
            widget = widget->nextInFocusChain();
        } while (widget != start && met.size() < chain.size());
        EXPECT_EQ(met, chain);
    }
}

TEST_F(MainWindowLayout, MenuBarIsAbsentUntilAttached) {
    // The window has no menu bar at construction, even though the bar object already exists.
    EXPECT_EQ(window->menuWidget(), nullptr);
    QMenuBar* menu = window->MenuPrincipal();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->objectName(), "MenuPrincipal");
    EXPECT_FALSE(window->isMainMenuAttached());

    // Three top entries: a Cadastros submenu holding two actions, then Setup and Sair as plain
    // actions.
    const QList<QAction*> top = menu->actions();
    ASSERT_EQ(top.size(), 3);
    EXPECT_EQ(top[0]->text(), "Cadastros");
    ASSERT_NE(top[0]->menu(), nullptr);
    const QList<QAction*> registers = top[0]->menu()->actions();
    ASSERT_EQ(registers.size(), 2);
    EXPECT_EQ(registers[0], window->Clientes1());
    EXPECT_EQ(registers[0]->text(), "Clientes");
    EXPECT_EQ(registers[1], window->TipoMidia());
    EXPECT_EQ(registers[1]->text(), "Tipos de mídia");
    EXPECT_EQ(top[1], window->Setup1());
    EXPECT_EQ(top[1]->text(), "Setup");
    EXPECT_EQ(top[2], window->Sair1());
    EXPECT_EQ(top[2]->text(), "Sair");
    // Sair1 is found by name, so it is a named descendant of the window.
    EXPECT_EQ(window->findChild<QAction*>("Sair1"), window->Sair1());

    // Showing alone does not attach the bar; attachMainMenu does, and a second call keeps the same
    // bar.
    showOffscreen();
    EXPECT_EQ(window->menuWidget(), nullptr);
    window->attachMainMenu();
    EXPECT_EQ(window->menuWidget(), menu);
    EXPECT_TRUE(window->isMainMenuAttached());
    window->attachMainMenu();  // a second show changes nothing
    EXPECT_EQ(window->menuWidget(), menu);
}

// mulDiv(a, b, c) is a·b/c rounded to the nearest integer, with halves going away from zero, and
// the product is taken in 64 bits. So 2000000000·3 overflows int yet gives 1500000000. For
// example, 165·1920/1594 = 316800/1594 ≈ 198.75 gives 199, and -5·1/2 = -2.5 gives -3. A zero
// divisor, or a result beyond int, gives -1.
TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZero) {
    const struct {
        const char* name;
        int a, b, c, expected;
    } rows[] = {
        {"exact", 10, 3, 5, 6},
        {"below half rounds down", 10, 1, 3, 3},
        {"above half rounds up", 20, 1, 3, 7},
        {"half rounds up", 5, 1, 2, 3},
        {"negative half rounds away from zero", -5, 1, 2, -3},
        {"negative divisor half", 5, 1, -2, -3},
        {"both negative half", -5, 1, -2, 3},
        {"negative below half", -10, 1, 3, -3},
        {"picture left to full hd", 165, 1920, 1594, 199},
        {"picture right to full hd", 776, 1920, 1594, 935},
        {"64-bit product", 2000000000, 3, 4, 1500000000},
        {"64-bit product both large", INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {"large negative product", INT_MIN, 2, 4, INT_MIN / 2},
        {"zero", 0, 1000, 7, 0},
        {"zero divisor", 5, 5, 0, -1},
        {"result beyond int", INT_MAX, 4, 2, -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(shell::mulDiv(row.a, row.b, row.c), row.expected);
    }
}

TEST_F(MainWindowLayout, StretchMovesEveryEdgeByMulDivOfTheClientRatio) {
    // The row named design size uses the surface's 1594 by 871, where mulDiv(x, 1594, 1594) is x,
    // so nothing may move.
    const QSize design = TFrmPrincipal::kDesignClientSize;
    const struct {
        const char* name;
        QSize client;
    } rows[] = {
        {"full hd less frame", {1920, 1050}},
        {"small laptop", {1366, 738}},
        {"design size", {1594, 871}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A new window per row, so each stretch starts from the design geometry and not from the
        // previous row's result.
        TFrmPrincipal stretched;
        // Design bounds of a nested control, relative to its group, before stretching.
        QWidget* rec = stretched.findChild<QWidget*>("BtRec");
        // Recorded before stretching. geometry() is relative to the parent, so nested controls are
        // scaled in their parent's coordinates by the same whole-client ratio.
        const QRect recDesign = rec->geometry();
        QWidget* grid = stretched.findChild<QWidget*>("DBGrid1");
        const QRect gridDesign = grid->geometry();
        const QFont recFont = rec->font();

        stretched.stretchToScreen(row.client);

        const int w = row.client.width();
        const int h = row.client.height();
        const QRect picture = stretched.panelPreviewRec()->geometry();
        // Edges are scaled, not sizes: the left edge 165 and the right edge 776 (165 + 611) each
        // go through mulDiv, and the width is their difference. At 1920 wide they become 199 and
        // 935, a width of 736.
        EXPECT_EQ(picture.x(), shell::mulDiv(165, w, design.width()));
        EXPECT_EQ(picture.x() + picture.width(), shell::mulDiv(776, w, design.width()));
        // The same holds for the top edge 44 and the bottom edge 395 (44 + 351). At 1050 high,
        // 44·1050/871 ≈ 53.04 gives 53, and 395·1050/871 ≈ 476.18 gives 476.
        EXPECT_EQ(picture.y(), shell::mulDiv(44, h, design.height()));
        EXPECT_EQ(picture.y() + picture.height(), shell::mulDiv(395, h, design.height()));

        // Checks all four edges of a rectangle against mulDiv of its design edges, the same rule
        // the picture follows.
        const auto expectScaled = [&](const QRect& actual, const QRect& before) {
            EXPECT_EQ(actual.x(), shell::mulDiv(before.x(), w, design.width()));
            EXPECT_EQ(actual.y(), shell::mulDiv(before.y(), h, design.height()));
            EXPECT_EQ(actual.x() + actual.width(),
                      shell::mulDiv(before.x() + before.width(), w, design.width()));
            EXPECT_EQ(actual.y() + actual.height(),
                      shell::mulDiv(before.y() + before.height(), h, design.height()));
        };
        expectScaled(rec->geometry(), recDesign);
        expectScaled(grid->geometry(), gridDesign);
        // Stretching moves and resizes only; the font stays as designed.
        EXPECT_EQ(rec->font(), recFont);
        // The surface takes the client size exactly.
        EXPECT_EQ(stretched.designSurface()->size(), row.client);
    }
}

TEST(Stretch, LeavesLayoutPlacedWidgetsAndEmptySizesAlone) {
    QWidget root;
    root.resize(100, 100);
    // A hand-placed child is scaled. The radio group is scaled too, but its buttons are placed by
    // its own layout and must stay put.
    auto* placed = new QWidget(&root);
    placed->setGeometry(10, 20, 30, 40);
    auto* group = new shell::RadioGroup("G", {"a", "b"}, 2, &root);
    group->setGeometry(50, 50, 40, 40);
    const QRect radioBefore = group->button(0)->geometry();

    shell::stretchChildren(&root, {100, 100}, {0, 100});  // an empty size changes nothing
    EXPECT_EQ(placed->geometry(), QRect(10, 20, 30, 40));

    // Going from 100×100 to 200×50 doubles x and halves y, so (10, 20, 30, 40) becomes (20, 10,
    // 60, 20) and the group's (50, 50, 40, 40) becomes (100, 25, 80, 20).
    shell::stretchChildren(&root, {100, 100}, {200, 50});
    EXPECT_EQ(placed->geometry(), QRect(20, 10, 60, 20));
    EXPECT_EQ(group->geometry(), QRect(100, 25, 80, 20));
    EXPECT_EQ(group->button(0)->geometry(), radioBefore);  // the group's layout places it
}

TEST(LevelBar, PositionStaysInRangeAndThePeakFallsByTheDecay) {
    shell::LevelBar bar;
    // With decay 0.2, when the position falls the peak drops by a fifth of the gap between the
    // peak and the new position.
    bar.setDecayFactor(0.2);
    // positionChanged fires for 200, 100, 255 and 0; the second 100 leaves the position unchanged.
    QSignalSpy moved(&bar, &shell::LevelBar::positionChanged);
    const struct {
        const char* name;
        int set;
        int position;
        int peak;
    } steps[] = {
        {"rises", 200, 200, 200},
        {"falls: peak gives up a fifth of the gap", 100, 100, 180},
        {"again", 100, 100, 164},
        {"above range held at maximum", 400, 255, 255},
        {"below range held at minimum", -5, 0, 204},
    };
    // Trace: 200 sets both to 200. Then 100 gives a peak of 200 - 0.2·100 = 180, and 100 again
    // gives 180 - 0.2·80 = 164. Then 400 is clamped to 255 and lifts the peak to 255. Finally -5
    // is clamped to 0 and the peak falls to 255 - 0.2·255 = 204.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        bar.setPosition(step.set);
        EXPECT_EQ(bar.position(), step.position);
        EXPECT_EQ(bar.peak(), step.peak);
    }
    EXPECT_EQ(moved.count(), 4);  // the repeated 100 is no change
}

TEST(LevelBar, SegmentsLightInThreeBandsUpToThePosition) {
    shell::LevelBar bar;
    bar.setDecayFactor(1.0);  // no peak mark beyond the position
    bar.resize(258, 14);      // 256 usable pixels: one level per pixel; segments of 4 with gaps of 1
    const struct {
        const char* name;
        int position;
        int x;  // pixel column inside the bar
        QColor expected;
    } rows[] = {
        {"low band lit", 255, 1 + 20, QColor(0x00, 0xff, 0x00)},
        {"middle band lit", 255, 1 + 200, QColor(0xff, 0xff, 0x00)},
        {"top band lit", 255, 1 + 240, QColor(0xff, 0x00, 0x00)},
        {"low band dark above position", 50, 1 + 120, QColor(0x00, 0x80, 0x00)},
        {"middle band dark", 50, 1 + 200, QColor(0x80, 0x80, 0x00)},
        {"top band dark", 50, 1 + 240, QColor(0x80, 0x00, 0x00)},
        {"silent bar is dark", 0, 1 + 2, QColor(0x00, 0x80, 0x00)},
    };
    // Each row sets a position, renders the bar to an image and samples row 7, the middle of the
    // 14-pixel height; the 1 + offset counts x from the first usable pixel. Lit segments show
    // full-intensity green, yellow or red by band, and unlit ones show the same hue at 0x80.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        bar.setPosition(row.position);
        const QImage image = bar.grab().toImage();
        EXPECT_EQ(image.pixelColor(row.x, 7), row.expected);
    }
}

TEST(Led, ShowsItsColourWhenLitAndADimShadeWhenDark) {
    shell::Led led;
    QSignalSpy changed(&led, &shell::Led::litChanged);
    EXPECT_FALSE(led.isLit());
    // The colour shown while dark, captured before any change.
    const QColor dark = led.shownColor();
    led.toggle();
    EXPECT_TRUE(led.isLit());
    EXPECT_EQ(led.shownColor(), led.color());
    // The dark shade must have a lower HSV value than the lit colour.
    EXPECT_LT(dark.value(), led.color().value());
    led.setLit(true);  // no change, no signal
    led.toggle();
    EXPECT_FALSE(led.isLit());
    // Each of the two toggles emits litChanged, while setLit(true) on an already lit LED emits
    // nothing, so the count is 2.
    EXPECT_EQ(changed.count(), 2);
}

TEST(RadioGroup, AnnouncesEachChangeOfChoiceOnce) {
    shell::RadioGroup group("Time Delay Preview", {"Delayed", "Real Time"}, 2);
    QSignalSpy changed(&group, &shell::RadioGroup::itemIndexChanged);
    // A group built directly has no choice selected, so its index is -1.
    EXPECT_EQ(group.itemIndex(), -1);
    group.setItemIndex(0);
    group.setItemIndex(0);
    group.button(1)->click();  // as the operator does
    group.button(1)->click();
    group.setItemIndex(-1);
    // Six calls give three signals: repeating setItemIndex(0) and clicking the already chosen
    // button emit nothing, and clearing to -1 is announced like any other change. Asserted first
    // so at(2) exists.
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(0).toInt(), 0);
    EXPECT_EQ(changed.at(1).at(0).toInt(), 1);
    EXPECT_EQ(changed.at(2).at(0).toInt(), -1);
    EXPECT_EQ(group.itemIndex(), -1);
}

TEST_F(MainWindowLayout, CatalogueFieldsShowTextInTheirLetterCase) {
    const struct {
        const char* name;
        const char* entered;
        const char* shown;
    } rows[] = {
        {"DBEdit1", "abc12", "ABC12"},
        {"DBEdit6", "Jornal da noite ção", "JORNAL DA NOITE ÇÃO"},
        {"Edpesquisa", "ab'c", "AB'C"},
        // File names on this system are case-sensitive: the file field keeps what it is given.
        {"DBEditArquivo", "/home/op/Storage/Clip.MXF", "/home/op/Storage/Clip.MXF"},
    };
    // Both paths must convert: insert() as typing does and setText() as the program does. Accented
    // letters are uppercased too, and the apostrophe in Edpesquisa stays as it is.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* edit = control<QLineEdit>(row.name);
        edit->insert(QString::fromUtf8(row.entered));  // what typing or pasting puts in
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.shown));
        edit->clear();
        edit->setText(QString::fromUtf8(row.entered));  // a value shown by the program
        EXPECT_EQ(edit->text(), QString::fromUtf8(row.shown));
    }
}

TEST_F(MainWindowLayout, RendersAsADarkDeskWithBlackPictures) {
    // The program runs with its dark look; render the window the way the operator sees it.
    ASSERT_TRUE(app::applyCarbonStyle(*qobject_cast<QApplication*>(QCoreApplication::instance())));
    showOffscreen();
    // When VARNEL_LAYOUT_SCREENSHOT holds a file path, each page's image is also saved; when it is
    // empty or unset, no files are written.
    const QString path = qEnvironmentVariable("VARNEL_LAYOUT_SCREENSHOT");
    for (int page = 0; page < window->PageControlSetup()->count(); ++page) {
        SCOPED_TRACE(page);
        window->PageControlSetup()->setCurrentIndex(page);
        // grab() renders the surface into a pixmap of its own size, which must still be the 1594
        // by 871 design size.
        const QImage shot = window->designSurface()->grab().toImage();
        ASSERT_EQ(shot.size(), QSize(1594, 871));
        // Left margin beside the live picture: window background; inside the pictures: black.
        EXPECT_EQ(shot.pixelColor(60, 300), QColor(36, 41, 48));
        EXPECT_EQ(shot.pixelColor(165 + 300, 44 + 170), QColor(Qt::black));
        EXPECT_EQ(shot.pixelColor(818 + 300, 44 + 170), QColor(Qt::black));
        // Screenshots for looking at the layout by eye, one per page, when asked for.
        if (!path.isEmpty()) {
            QString pagePath = path;
            // Page 0 uses the path as given; later pages get -n inserted before the last dot, so
            // shot.png becomes shot-1.png and shot-2.png.
            if (page > 0) pagePath.insert(pagePath.lastIndexOf(u'.'), QStringLiteral("-%1").arg(page));
            EXPECT_TRUE(shot.save(pagePath));
        }
    }
}

}  // namespace

TEST_F(MainWindowLayout, ArrowKeysStepThePlayerExceptInATextFieldWhereTheyMoveTheCaret) {
    // Shown and activated because key events and window shortcuts need an active window; the
    // ASSERT waits until the window system reports it active.
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QSignalSpy forward(window->Forward(), &QAction::triggered);
    QSignalSpy rewind(window->Rewind(), &QAction::triggered);

    const struct {
        const char* name;
        bool textField;
    } rows[] = {{"EdCodigo", true},
                {"Edpesquisa", true},
                {"DBEdit1", true},
                {"DBMemo1", true},
                {"numericDelayQuality", true},
                {"DBGrid1", false},
                {"BtRec", false},
                {"TBPlay", false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = control(row.name);
        ASSERT_NE(widget, nullptr);
        // The page holding the control is shown so that it can take the focus.
        for (QWidget* up = widget; up != nullptr; up = up->parentWidget())
            if (window->PageControlSetup()->indexOf(up) >= 0)
                window->PageControlSetup()->setCurrentWidget(up);
        // A spin box hands focus to its inner line edit, so focus anywhere inside the control is
        // accepted.
        widget->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget()));
        auto* edit = qobject_cast<QLineEdit*>(widget);
        auto* memo = qobject_cast<QPlainTextEdit*>(widget);
        auto* spin = qobject_cast<QSpinBox*>(widget);
        // Text fields get five characters with the caret at the end, so left, left, right must
        // leave the caret at 4 when the keys move it.
        if (edit != nullptr) {
            edit->setText("12345");
            edit->setCursorPosition(5);
        }
        if (memo != nullptr) {
            memo->setPlainText("12345");
            memo->moveCursor(QTextCursor::End);
        }
        // The spin box's inner line edit holds the caret, which is placed at the end of whatever
        // text the value shows.
        QLineEdit* spinEdit = spin != nullptr ? spin->findChild<QLineEdit*>() : nullptr;
        if (spinEdit != nullptr) spinEdit->setCursorPosition(spinEdit->text().size());
        // The spies count across all rows, so each row compares against the counts it started
        // with.
        const int forwardBefore = forward.count();
        const int rewindBefore = rewind.count();
        // Keys go to the widget that really holds focus, such as the spin box's inner edit rather
        // than the spin box.
        QWidget* target = QApplication::focusWidget();

        // Two lefts and one right: in a text field the caret nets one step back; elsewhere Rewind
        // fires twice and Forward once.
        QTest::keyClick(target, Qt::Key_Left);
        QTest::keyClick(target, Qt::Key_Left);
        QTest::keyClick(target, Qt::Key_Right);

        if (row.textField) {
            EXPECT_EQ(forward.count(), forwardBefore) << "the player stays while the operator types";
            EXPECT_EQ(rewind.count(), rewindBefore);
            if (edit != nullptr) {
                EXPECT_EQ(edit->cursorPosition(), 4);
            }
            if (memo != nullptr) {
                EXPECT_EQ(memo->textCursor().position(), 4);
            }
            if (spinEdit != nullptr) {
                EXPECT_EQ(spinEdit->cursorPosition(), spinEdit->text().size() - 1);
            }
        } else {
            EXPECT_EQ(rewind.count(), rewindBefore + 2);
            EXPECT_EQ(forward.count(), forwardBefore + 1);
        }
    }
}
