#include "capture/recording_panel.h"

#include <QCheckBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "shell/accessibility.h"

namespace capture {

namespace {

constexpr char kCodeCaption[] = "Código / nome do arquivo";
constexpr char kCodeHint[] = "Click completa com zeros à esquerda , duplo click limpa ";
constexpr char kDurationCaption[] = "duração";
constexpr char kZeroTimecode[] = "00:00:00:00";
constexpr char kStopStatus[] = "STOP";

QString utf8(const char* text) { return QString::fromUtf8(text); }

QCheckBox* checkBox(const QString& name, const QString& caption, QWidget* parent) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

RecordingPanel::RecordingPanel(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("RecordingGroup"));
    resize(kDesignSize);

    // Left column: the code and the live picture's switches.
    Label1_ = new QLabel(utf8(kCodeCaption), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->setStyleSheet(QStringLiteral("color: #808080;"));
    Label1_->setGeometry(12, 14, 226, 18);

    EdCodigo_ = new QLineEdit(this);
    EdCodigo_->setObjectName(QStringLiteral("EdCodigo"));
    EdCodigo_->setToolTip(utf8(kCodeHint));
    EdCodigo_->setGeometry(12, 34, 226, 30);
    QFont codeFont = EdCodigo_->font();
    codeFont.setPixelSize(17);
    codeFont.setBold(true);
    EdCodigo_->setFont(codeFont);
    Label1_->setBuddy(EdCodigo_);

    // Right column: the two buttons the operator hits most, big.
    QFont buttonFont = font();
    buttonFont.setPixelSize(18);
    buttonFont.setBold(true);
    BtRec_ = new QPushButton(QStringLiteral("REC"), this);
    BtRec_->setObjectName(QStringLiteral("BtRec"));
    BtRec_->setFont(buttonFont);
    BtRec_->setStyleSheet(
        QStringLiteral("QPushButton { color: #ff0000; } QPushButton:hover { color: #ffff00; }"
                       " QPushButton:disabled { color: #6c737d; }"));
    BtRec_->setGeometry(400, 16, 96, 54);

    BtStopRec_ = new QPushButton(QStringLiteral("STOP"), this);
    BtStopRec_->setObjectName(QStringLiteral("BtStopRec"));
    BtStopRec_->setFont(buttonFont);
    BtStopRec_->setStyleSheet(
        QStringLiteral("QPushButton { color: #ffffff; } QPushButton:hover { color: #00ff00; }"
                       " QPushButton:disabled { color: #6c737d; }"));
    BtStopRec_->setGeometry(504, 16, 96, 54);
    BtStopRec_->setEnabled(false);

    CheckBoxCC_ = checkBox(QStringLiteral("CheckBoxCC"), QStringLiteral("CC"), this);
    CheckBoxCC_->setGeometry(12, 78, 54, 22);
    ChkVUREC_ = checkBox(QStringLiteral("ChkVUREC"), QStringLiteral("VU"), this);
    ChkVUREC_->setGeometry(70, 78, 52, 22);
    CHKAudioRemap_ = checkBox(QStringLiteral("CHKAudioRemap"), QStringLiteral("Audio Remap"), this);
    CHKAudioRemap_->setGeometry(126, 78, 120, 22);

    // Middle column: status and recorded duration.
    LblStatusRec_ = new QLabel(QString::fromLatin1(kStopStatus), this);
    LblStatusRec_->setObjectName(QStringLiteral("LblStatusRec"));
    QFont statusFont = font();
    statusFont.setPixelSize(24);
    statusFont.setBold(true);
    LblStatusRec_->setFont(statusFont);
    LblStatusRec_->setStyleSheet(QStringLiteral("color: #808080;"));
    LblStatusRec_->setAlignment(Qt::AlignCenter);
    LblStatusRec_->setGeometry(258, 16, 130, 32);

    Label9_ = new QLabel(utf8(kDurationCaption), this);
    Label9_->setObjectName(QStringLiteral("Label9"));
    Label9_->setStyleSheet(QStringLiteral("color: #808080;"));
    Label9_->setGeometry(258, 54, 130, 18);

    LabelTempoIngest_ = new QLabel(QString::fromLatin1(kZeroTimecode), this);
    LabelTempoIngest_->setObjectName(QStringLiteral("LabelTempoIngest"));
    QFont timeFont(QStringLiteral("DejaVu Sans Mono"));
    timeFont.setStyleHint(QFont::Monospace);
    timeFont.setPixelSize(17);
    timeFont.setBold(true);
    LabelTempoIngest_->setFont(timeFont);
    LabelTempoIngest_->setStyleSheet(QStringLiteral("color: #808080; background-color: #000000;"));
    LabelTempoIngest_->setAlignment(Qt::AlignCenter);
    LabelTempoIngest_->setGeometry(258, 74, 130, 28);
    Label9_->setBuddy(LabelTempoIngest_);

    horatual_ = new QLCDNumber(8, this);
    horatual_->setObjectName(QStringLiteral("horatual"));
    horatual_->setSegmentStyle(QLCDNumber::Flat);
    horatual_->setFrameShape(QFrame::NoFrame);
    horatual_->setStyleSheet(QStringLiteral("QLCDNumber { color: #00ff00; background-color: #808080; }"));
    horatual_->display(QStringLiteral("00:00:00"));
    horatual_->setGeometry(400, 80, 200, 50);
    horatual_->setAccessibleName(QStringLiteral("Hora"));

    shell::applyAccessibleNames(this);
}

}  // namespace capture
