/*
 * Builds the text and resolution class that describe a media file in the catalogue.
 * MediaInspector::verificaIngest probes a file through engine::readMediaInfo, and formatSummary
 * joins its property texts into one line, with rateText giving the bit rate. resolutionClass turns
 * the width and height into a class. storeInspection then writes both results into the current
 * clip row, cutting the summary to fit INFO.
 */
#include "catalogue/media_inspection.h"

#include <QFile>
#include <cmath>
#include <cstdint>

#include "data/dataset.h"
#include "data/field.h"
#include "engine/media/media_info.h"

namespace catalogue {

namespace {

// Pixel counts where the classes begin: 640x480, 720x486, 1280x720.
constexpr std::int64_t kStandardPixels = 307200;
constexpr std::int64_t kNtscPalPixels = 349920;
constexpr std::int64_t kHighPixels = 921600;

// Any text toInt rejects, including an empty one, gives 1; "0" gives 0, which makes the product 0
// and so "LR".
std::int64_t wholeNumberOrOne(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 1;
}

// A missing key gives an empty QString, so a file without video leaves its fields in the summary
// blank.
QString property(const std::map<std::string, std::string>& properties, const char* name) {
    const auto found = properties.find(name);
    return found == properties.end() ? QString() : QString::fromStdString(found->second);
}

// `text` cut to at most `size` characters, never in the middle of a character.
QString cutToSize(QString text, int size) {
    // A size of zero or less leaves the text whole. A cut that would end on a high surrogate drops
    // it too, so a 256-character text for a 255 column whose 255th unit starts a pair becomes 254.
    if (size <= 0 || text.size() <= size) return text;
    text.truncate(size);
    if (text.back().isHighSurrogate()) text.chop(1);
    return text;
}

}  // namespace

void storeInspection(data::Dataset& clips, const QString& summary, const QString& padrao) {
    data::Field info = clips.field(QStringLiteral("INFO"));
    // The limit comes from the column's own definition, so it follows the schema's VARCHAR size
    // (255 for INFO).
    info.setAsString(cutToSize(summary, info.def().size));
    clips.field(QStringLiteral("FORMATO")).setAsString(padrao);
}

QString resolutionClass(const QString& widthText, const QString& heightText) {
    // 64 bits: a 32-bit product of two large dimensions would wrap negative and class a huge picture "LR".
    const std::int64_t pixels = wholeNumberOrOne(widthText) * wholeNumberOrOne(heightText);
    // The checks run in this order, so 1920x1080 (2073600) gives HD, 720x576 (414720) gives ND,
    // 720x480 (345600) gives SD, and 640x360 (230400) gives LR.
    if (pixels < kStandardPixels) return kClassLow;
    if (pixels < kNtscPalPixels) return kClassStandard;
    if (pixels >= kHighPixels) return kClassHigh;
    return kClassNtscPal;
}

QString rateText(const QString& bitrateText, const QLocale& locale) {
    bool ok = false;
    // An unreadable text, NaN or infinity shows as 0,00 or 0.00 in the locale's form.
    double kilobits = locale.toDouble(bitrateText, &ok);
    if (!ok || !std::isfinite(kilobits)) kilobits = 0;
    // The rate always shows the group separator, even in locales (such as C) that omit it by default.
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(kilobits / 1000.0, 'f', 2);
}

QString formatSummary(const std::map<std::string, std::string>& properties, const QLocale& locale) {
    return QStringLiteral("Formato: ") + property(properties, engine::kInfoFormat) +
           QStringLiteral(" Tipo: ") + property(properties, engine::kInfoVideoCodec) +
           QStringLiteral(" Codec: ") + property(properties, engine::kInfoVideoCodecName) +
           QStringLiteral(" Tag: ") + property(properties, engine::kInfoVideoCodecTag) +
           QStringLiteral(" Tamanho: ") + property(properties, engine::kInfoVideoWidth) +
           QStringLiteral("X") + property(properties, engine::kInfoVideoHeight) + QStringLiteral(" R.A: ") +
           property(properties, engine::kInfoVideoDisplayAr) + QStringLiteral(" Dur: ") +
           property(properties, engine::kInfoVideoDuration) + QStringLiteral(" Taxa: ") +
           rateText(property(properties, engine::kInfoBitrate), locale) + QStringLiteral(" Mb/s") +
           QStringLiteral(" Size: ") + property(properties, engine::kInfoSize);
}

QString MediaInspector::verificaIngest(const QString& path) {
    // The path goes through the local 8-bit file name encoding, so names outside ASCII reach the
    // engine as the file system spells them.
    const auto info = engine::readMediaInfo(QFile::encodeName(path).toStdString());
    if (!info) return QString();
    // The summary is built before the class is stored, and an empty result returns above without
    // touching padraoVideo_.
    const QString summary = formatSummary(*info, QLocale::system());
    padraoVideo_ =
        resolutionClass(property(*info, engine::kInfoVideoWidth), property(*info, engine::kInfoVideoHeight));
    return summary;
}

}  // namespace catalogue
