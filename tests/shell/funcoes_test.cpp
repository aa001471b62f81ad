/*
 * Tests the shell's helper functions: seconds as hours:minutes:seconds:frames, number text read
 * under any locale, spare viewport width shared among grid columns that carry a minimum width, and
 * file sizes cut to 32 bits. Grid builds a real QTableView with known section and viewport widths,
 * so the result of ajustaColunas can be read back from its header. The locale test runs this same
 * binary again as a child process under another system locale.
 */
#include "shell/funcoes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QProcess>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

// The frame field is the fraction of a second times 30, rounded. For example, 0.5 s gives 15 and
// 0.02 s gives 0.6, so 1, while 0.01 s gives 0. For 59.99 s the fraction gives 29.7, which rounds
// to 30 and is not carried into the seconds. Hours do not wrap: 360000 s is 100 hours.
TEST(FormataTempo, Examples) {
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00:00"},
        {65.5, "00:01:05:15"},
        {3600, "01:00:00:00"},
        {59.99, "00:00:59:30"},
        {360000, "100:00:00:00"},
        {-1.5, "00:00:-01:-14"},
        {0.999, "00:00:00:30"},
        {1.0, "00:00:01:00"},
        {0.01, "00:00:00:00"},
        {0.02, "00:00:00:01"},
        {3661.5, "01:01:01:15"},
        {-3600, "-01:00:00:00"},
        {59.0 + 59.0 / 60, "00:00:59:30"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell::formataTempo(c.seconds), c.text) << c.seconds;
}

TEST(FormataTempo, OutOfRangeInputDoesNotOverflow) {
    EXPECT_EQ(shell::formataTempo(std::nan("")), "00:00:00:00");
    // Values too large for an int are expected to clamp to the largest int rather than overflow,
    // and NaN gives all zeros.
    EXPECT_EQ(shell::formataTempo(1e300), shell::formataTempo(2147483647.0));
}

TEST(TextoParaReal, TextsUnderPointAndCommaLocales) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},    {"12.5", 12.5},   {"12,5", 12.5}, {"1.234,5", 1234.5}, {"1,234.5", 1234.5}, {"5,", 5},
        {"5.", 5},  {".5", 0.5},      {",5", 0.5},    {"1.000.000", 0},    {"1,000,000", 0},    {"abc", 0},
        {"42", 42}, {"-3,25", -3.25}, {"0.000", 0},   {"12.5x", 0},
    };
    // The same table passes under every locale, so the result cannot depend on it. A lone
    // separator is decimal, and with both present the last one is. Repeated groups such as
    // "1.000.000", trailing junk and empty text give 0.
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::Portuguese, QLocale::Brazil),
                               QLocale(QLocale::English, QLocale::UnitedStates)};
    for (const QLocale& locale : locales) {
        for (const Case& c : cases) {
            EXPECT_DOUBLE_EQ(shell::textoParaReal(c.text, locale), c.value)
                << '"' << c.text << "\" under " << locale.name().toStdString();
        }
    }
}

// Run in a child process whose system locale is chosen by its environment: the function
// must follow the machine's number format, not a format fixed by the program.
TEST(TextoParaReal, FollowsTheSystemLocale) {
    // Only the child takes this branch. It first checks that its system locale really has the
    // decimal point the parent asked for, then uses the overload without a locale.
    if (qEnvironmentVariableIsSet("VARNEL_CHILD_EXPECT_DECIMAL")) {
        EXPECT_EQ(QLocale::system().decimalPoint(), qEnvironmentVariable("VARNEL_CHILD_EXPECT_DECIMAL"));
        EXPECT_DOUBLE_EQ(shell::textoParaReal("12.5"), 12.5);
        EXPECT_DOUBLE_EQ(shell::textoParaReal("1.234,5"), 1234.5);
        EXPECT_DOUBLE_EQ(shell::textoParaReal("1.000.000"), 0);
        return;
    }
    // The parent starts itself, filtered to this one test, once per LC_ALL value. The child's exit
    // code carries its EXPECT results, since a failing gtest run exits non-zero.
    for (const auto& [locale, decimal] : {std::pair{"de_DE.UTF-8", ","}, std::pair{"en_US.UTF-8", "."}}) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LC_ALL", locale);
        env.insert("VARNEL_CHILD_EXPECT_DECIMAL", decimal);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=TextoParaReal.FollowsTheSystemLocale"});
        ASSERT_TRUE(child.waitForFinished(30000));
        // The child's output is shown so that its failed expectations appear in the parent's
        // report.
        EXPECT_EQ(child.exitCode(), 0) << locale << "\n" << child.readAll().toStdString();
    }
}

namespace {

// A grid whose columns have the given widths and minimum widths (0 = fixed).
struct Grid {
    QStandardItemModel model;
    QTableView view;

    Grid(const std::vector<int>& widths, const std::vector<int>& minimums, int viewportWidth, bool lines,
         bool indicator) {
        // A minimum is stored for each listed column as header data; a 0 marks the column as fixed
        // and gives it no share.
        model.setColumnCount(static_cast<int>(widths.size()));
        for (int i = 0; i < static_cast<int>(minimums.size()); ++i) {
            model.setHeaderData(i, Qt::Horizontal, minimums[i], shell::kColumnMinimumWidthRole);
        }
        view.setModel(&model);
        view.setShowGrid(lines);
        view.verticalHeader()->setVisible(indicator);
        // With no scroll bars, the viewport is exactly the widget width less the frame, so the
        // free width in each case is the one written in its comment.
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The header's own minimum section size would otherwise keep the shrunk widths, such as
        // 25, from being set or measured.
        view.horizontalHeader()->setMinimumSectionSize(1);
        for (int i = 0; i < static_cast<int>(widths.size()); ++i)
            view.horizontalHeader()->resizeSection(i, widths[i]);
        // The frame adds to the widget's width; size it so the viewport has the asked width.
        view.resize(viewportWidth + 2 * view.frameWidth(), 200);
        view.show();
    }
    std::vector<int> widths() const {
        std::vector<int> result;
        for (int i = 0; i < model.columnCount(); ++i)
            result.push_back(view.horizontalHeader()->sectionSize(i));
        return result;
    }
};

}  // namespace

TEST(AjustaColunas, SharesFreeWidthAmongTaggedColumns) {
    struct Case {
        const char* name;
        std::vector<int> widths, minimums;
        int viewport;
        bool lines, indicator;
        std::vector<int> expected;
    } cases[] = {
        // used = 300; free = 200; two tagged columns get 100 each.
        {"widen", {100, 100, 100}, {50, 0, 80}, 500, false, false, {200, 100, 200}},
        // used = 300 + 3 lines + 11 indicator = 314; free = 186; share 93.
        {"lines and indicator", {100, 100, 100}, {50, 0, 80}, 500, true, true, {193, 100, 193}},
        // used = 300; free = -150; share -75; column 2 stops at its minimum.
        {"shrink with minimum", {100, 100, 100}, {20, 0, 60}, 150, false, false, {25, 100, 60}},
        // free = -1 over two columns: integer division truncates toward zero, share 0.
        {"truncates toward zero", {100, 100}, {10, 10}, 199, false, false, {100, 100}},
        {"no tagged columns", {100, 100}, {0, 0}, 500, false, false, {100, 100}},
    };
    for (const Case& c : cases) {
        Grid grid(c.widths, c.minimums, c.viewport, c.lines, c.indicator);
        // Checked first: if the viewport differs from the asked width, the expected widths no
        // longer follow from the case's arithmetic.
        ASSERT_EQ(grid.view.viewport()->width(), c.viewport) << c.name;
        shell::ajustaColunas(&grid.view);
        EXPECT_EQ(grid.widths(), c.expected) << c.name;
    }
}

TEST(TamanhoArquivo, SizesMissingAndLargeSparseFiles) {
    QTemporaryDir dir;
    // A missing file gives 4294967295, all 32 bits set. Real sizes wrap modulo 2^32: 5 GiB + 7
    // gives 1 GiB + 7, and exactly 4 GiB gives 0.
    EXPECT_EQ(shell::tamanhoArquivo(dir.filePath("missing.avi")), 4294967295u);

    struct Case {
        const char* name;
        qint64 size;
        std::uint32_t expected;
    } cases[] = {
        {"empty", 0, 0},
        {"small", 1234, 1234},
        {"5 GiB sparse", 5LL * 1024 * 1024 * 1024 + 7, 1024u * 1024 * 1024 + 7},
        {"exactly 4 GiB", 4LL * 1024 * 1024 * 1024, 0},
    };
    for (const Case& c : cases) {
        QFile file(dir.filePath(c.name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(c.size));  // sparse: no data blocks are written
        file.close();
        EXPECT_EQ(shell::tamanhoArquivo(file.fileName()), c.expected) << c.name;
    }
}
