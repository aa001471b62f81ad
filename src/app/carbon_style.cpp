/*
 * Switches the application to Qt's Fusion style, then lays a dark palette and a style sheet over
 * it. Fusion is a prerequisite: without it nothing else is applied. The palette colours every
 * widget Fusion draws. The style sheet then refines only the widget types it names.
 */
#include "app/carbon_style.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace app {

namespace {

// Only the listed widget types are restyled here; every other widget is painted by Fusion from the
// palette set below.
constexpr char kStyleSheet[] = R"(
QToolTip { color: #e6e6e6; background-color: #2b313a; border: 1px solid #56606e; }
QGroupBox { border: 1px solid #4a525e; border-radius: 3px; margin-top: 8px; }
QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 3px; color: #c8ccd2; }
QPushButton { background-color: #3a414c; border: 1px solid #56606e; border-radius: 3px; padding: 3px 8px; }
QPushButton:hover { background-color: #465060; }
QPushButton:pressed { background-color: #2a3039; }
QPushButton:disabled { color: #6c737d; }
QTabBar::tab { background: #2e343d; border: 1px solid #4a525e; padding: 4px 14px; }
QTabBar::tab:selected { background: #465060; }
QLineEdit, QPlainTextEdit, QComboBox, QSpinBox { background-color: #1c2026; border: 1px solid #4a525e; }
QHeaderView::section { background-color: #2e343d; border: 1px solid #4a525e; padding: 2px; }
)";

}  // namespace

bool applyCarbonStyle(QApplication& application) {
    QStyle* fusion = QStyleFactory::create("Fusion");
    // Returns before touching the application, so when Fusion is missing the palette and style
    // sheet are skipped as well and the current look stays intact.
    if (fusion == nullptr) return false;
    application.setStyle(fusion);
    QPalette palette;
    const QColor window(36, 41, 48);
    const QColor base(28, 32, 38);
    const QColor text(230, 230, 230);
    const QColor disabled(110, 116, 125);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(58, 65, 76));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::red);
    palette.setColor(QPalette::Link, QColor(90, 160, 230));
    palette.setColor(QPalette::Highlight, QColor(60, 110, 170));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // The earlier setColor calls without a group fill every colour group; this loop then overrides
    // only the Disabled group for the three text roles, so disabled labels, fields and buttons
    // turn grey while other roles look the same in every state.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    application.setPalette(palette);
    application.setStyleSheet(QString::fromLatin1(kStyleSheet));
    return true;
}

}  // namespace app
