/*
 * Exercises start-up pieces one at a time. The floating-point mode must mask exceptions while
 * keeping rounding. Two instances sharing one key must let a later copy raise the first one's
 * window. The splash window chooses between its built-in picture and a logo file, and must be
 * painted before showing returns. An exception escaping a guarded handler becomes one critical
 * message, and running continues.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/floating_point.h"
#include "app/single_instance.h"
#include "app/splash_window.h"
#include "app/varnel_application.h"
#include "support/scripted_dialogs.h"
#include "support/wait.h"

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>

TEST(FloatingPointMode, MasksEveryExceptionAndKeepsOtherBits) {
    // Unmask divide-by-zero and pick round-toward-zero first; only the masks may change.
    const unsigned roundTowardZero = 0x6000u;
    // Clears one mask bit and sets the rounding field in MXCSR, so that applyFloatingPointMode has
    // both something to change and something to keep.
    _mm_setcsr((_mm_getcsr() & ~0x0200u) | roundTowardZero);
    app::applyFloatingPointMode();
    EXPECT_EQ(app::sseControlRegister() & 0x1F80u, 0x1F80u);
    EXPECT_EQ(app::sseControlRegister() & 0x6000u, roundTowardZero);
    EXPECT_EQ(app::x87ControlWord() & 0x3Fu, 0x3Fu);
    // volatile keeps the division from being folded at compile time, so it really runs under the
    // new mode.
    volatile double zero = 0.0;
    EXPECT_TRUE(std::isinf(1.0 / zero));  // no trap
}
#endif

TEST(SingleInstance, ALaterCopyRaisesTheFirstOne) {
    // The process id in the key keeps test runs side by side from finding each other.
    const QString key = QStringLiteral("VarnelTest-%1").arg(QCoreApplication::applicationPid());
    app::SingleInstance first(key);
    app::SingleInstance second(key);
    // Until first.listen() is called, the second copy neither sees a running copy nor can raise
    // it.
    EXPECT_FALSE(second.runningCopyExists());  // the first has no window yet: not refused
    EXPECT_FALSE(second.raiseRunningCopy());

    QWidget window;
    window.showMinimized();
    ASSERT_TRUE(first.listen(&window));
    QSignalSpy raised(&first, &app::SingleInstance::raiseRequested);
    EXPECT_TRUE(second.runningCopyExists());
    EXPECT_TRUE(second.raiseRunningCopy());
    EXPECT_TRUE(testing_support::waitUntil([&] { return raised.count() == 1; }));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
}

TEST(SplashWindow, BuiltInPictureOrLogoFileAndClickHides) {
    QTemporaryDir folder;
    {
        app::TFrmSplash splash(folder.path());
        EXPECT_EQ(splash.size(), QSize(632, 394));
        EXPECT_EQ(splash.windowTitle(), "FERROW");
        EXPECT_EQ(splash.lblModelo()->text(), "VARNEL");
        EXPECT_EQ(splash.lblModelo()->pos(), QPoint(224, 176));
        EXPECT_EQ(splash.LblVersao()->text(), "release  Vs. 10.0.01.04");
        EXPECT_TRUE(splash.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
        splash.show();
        QTest::mouseClick(splash.SplashImage(), Qt::LeftButton);
        EXPECT_FALSE(splash.isVisible());
    }
    QImage logo(300, 200, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    ASSERT_TRUE(logo.save(folder.filePath("logo.bmp"), "BMP"));
    app::TFrmSplash splash(folder.path());
    // The window takes the logo's size plus 8 pixels each way: 300x200 gives 308x208.
    EXPECT_EQ(splash.size(), QSize(308, 208));
    EXPECT_EQ(splash.SplashImage()->pixmap().toImage().pixelColor(150, 100), QColor(200, 30, 30));
}

TEST(SplashWindow, IsOnTheScreenAndPaintedWhenShowingReturns) {
    QTemporaryDir folder;
    app::TFrmSplash splash(folder.path());
    EXPECT_FALSE(splash.paintedOnScreen());
    // What start-up does next (building the main window) runs no event loop: the picture must be
    // on the screen already.
    ASSERT_TRUE(splash.showPainted());
    ASSERT_NE(splash.windowHandle(), nullptr);
    EXPECT_TRUE(splash.windowHandle()->isExposed());
    EXPECT_TRUE(splash.paintedOnScreen());
    const QImage shown = splash.grab().toImage();
    EXPECT_NE(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::black))
        << "the picture, not a black area";
}

// runGuarded returns false when the call throws and true when it returns true. Only the throw
// records a message, with the exception's text and the critical icon.
TEST(VarnelApplication, AnErrorEscapingAHandlerIsShownAndTheProgramGoesOn) {
    testing_support::ScriptedDialogs dialogs;
    EXPECT_FALSE(
        app::VarnelApplication::runGuarded([]() -> bool { throw std::runtime_error("Disco cheio"); }));
    EXPECT_TRUE(app::VarnelApplication::runGuarded([] { return true; }));
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_EQ(dialogs.messages()[0].text, "Disco cheio");
    EXPECT_EQ(dialogs.messages()[0].icon, QMessageBox::Critical);
}
