#include "main/WaveView/WaveColours.hpp"

#include "main/workspace/ThemeColors.hpp"

#include <QFontDatabase>

#include <cmath>

namespace tq {

QColor calibratedWhite(double brightness, double opacity) {
    const float b = float(brightness);
    return QColor::fromRgbF(b, b, b, float(opacity));
}

QColor lightGray() {
    return systemColor(SystemColor::lightGray);
}

QPen dashedPen(const QColor& colour, double width, double on, double off) {
    QPen pen(colour, width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setDashPattern({on / width, off / width});
    return pen;
}

QPen tracePen(const QColor& colour, double ratio) {
    QPen pen(colour, ratio);
    pen.setCosmetic(true);
    return pen;
}

QFont monospacedFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

} // namespace tq
