#pragma once
// The program's type: the system font at the design's sizes, in logical pixels, so Qt's scaling
// serves high-density screens. The platform's named text styles map to one table here.
#include <QFont>

namespace tq {

enum class TextStyle {
    title,       // 22
    title2,      // 17
    title3,      // 15
    headline,    // 13 semibold
    body,        // 13
    callout,     // 12
    subheadline, // 11
    footnote,    // 10
    caption,     // 10
    caption2,    // 10
};

// The system font at `size` logical pixels (rounded to whole pixels) and weight.
QFont systemFont(double size, QFont::Weight weight = QFont::Normal);
// The same with digits of equal width, for changing numbers.
QFont monospacedDigitFont(double size, QFont::Weight weight = QFont::Normal);
QFont textFont(TextStyle style);
// Pixel size of a text style.
double textSize(TextStyle style);

} // namespace tq
