#include "main/workspace/views/Fonts.hpp"

#include <QFontDatabase>

#include <algorithm>
#include <cmath>

namespace tq {

QFont systemFont(double size, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(weight);
    return font;
}

QFont monospacedDigitFont(double size, QFont::Weight weight) {
    // The system fonts of the desktop (DejaVu Sans, Cantarell, Noto Sans) set digits of one width
    // by default; Qt 6.4 offers no switch for tabular figures.
    QFont font = systemFont(size, weight);
    font.setStyleHint(QFont::SansSerif, QFont::PreferDefault);
    return font;
}

double textSize(TextStyle style) {
    switch (style) {
    case TextStyle::title:
        return 22;
    case TextStyle::title2:
        return 17;
    case TextStyle::title3:
        return 15;
    case TextStyle::headline:
        return 13;
    case TextStyle::body:
        return 13;
    case TextStyle::callout:
        return 12;
    case TextStyle::subheadline:
        return 11;
    case TextStyle::footnote:
    case TextStyle::caption:
    case TextStyle::caption2:
        return 10;
    }
    return 13;
}

QFont textFont(TextStyle style) {
    return systemFont(textSize(style), style == TextStyle::headline ? QFont::DemiBold : QFont::Normal);
}

} // namespace tq
