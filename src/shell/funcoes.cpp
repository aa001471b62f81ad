#include "shell/funcoes.h"

#include <QFile>
#include <QHeaderView>
#include <QLocale>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace shell {

QString formataTempo(double segundos) {
    // Beyond 32 bits of seconds (or not a number) the text would be meaningless; clamp
    // instead of letting the conversion overflow.
    if (!std::isfinite(segundos)) segundos = 0.0;
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    segundos = std::clamp(segundos, kMin, kMax);
    const double whole = std::trunc(segundos);
    const auto s = static_cast<std::int32_t>(whole);
    const std::int32_t hours = s / 3600;
    const std::int32_t minutes = s / 60 - 60 * hours;
    const std::int32_t secs = s - 3600 * hours - 60 * minutes;
    // The fraction keeps the sign of the seconds; 59/60 of a second or more gives frame 30.
    const auto frames = static_cast<std::int32_t>(std::trunc((segundos - whole) * 30.0 + 0.5));
    char text[64];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d:%.2d", hours, minutes, secs, frames);
    return QString::fromLatin1(text);
}

double textoParaReal(const QString& texto, const QLocale& sistema) {
    if (texto.isEmpty()) return 0.0;
    QString text = texto;
    QChar separator;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (text[i] == u'.' || text[i] == u',') {
            separator = text[i];
            break;
        }
    }
    const QString decimal = sistema.decimalPoint();
    if (separator == u'.') {
        text.remove(u',');
        if (decimal == QLatin1String(",")) text.replace(u'.', u',');
    } else if (separator == u',') {
        text.remove(u'.');
        if (decimal == QLatin1String(".")) text.replace(u',', u'.');
    }
    QLocale locale = sistema;
    // The conversion knows decimal separators only; a group separator left in the text
    // (as in 1.000.000) makes it fail.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    double value = locale.toDouble(text, &ok);
    if (!ok && text.endsWith(decimal)) {
        // "5," is five: a trailing separator with no decimals still names a number.
        text.chop(decimal.size());
        value = locale.toDouble(text, &ok);
    }
    return ok ? value : 0.0;
}

double textoParaReal(const QString& texto) { return textoParaReal(texto, QLocale::system()); }

void ajustaColunas(QTableView* grade) {
    if (grade == nullptr || grade->model() == nullptr) return;
    QHeaderView* header = grade->horizontalHeader();
    const int count = header->count();
    int used = 0;
    int visible = 0;
    int tagged = 0;
    for (int i = 0; i < count; ++i) {
        if (header->isSectionHidden(i)) continue;
        ++visible;
        used += header->sectionSize(i);
        if (grade->model()->headerData(i, Qt::Horizontal, kColumnMinimumWidthRole).toInt() != 0) ++tagged;
    }
    if (grade->showGrid()) used += visible;
    if (grade->verticalHeader()->isVisible()) used += 11;
    if (tagged == 0) return;
    const int share = (grade->viewport()->width() - used) / tagged;
    for (int i = 0; i < count; ++i) {
        if (header->isSectionHidden(i)) continue;
        const int minimum = grade->model()->headerData(i, Qt::Horizontal, kColumnMinimumWidthRole).toInt();
        if (minimum == 0) continue;
        header->resizeSection(i, std::max(header->sectionSize(i) + share, minimum));
    }
}

std::uint32_t tamanhoArquivo(const QString& caminho) {
    QFile file(caminho);
    if (!file.open(QIODevice::ReadOnly)) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(file.size()) & 0xFFFFFFFFu);
}

}  // namespace shell
