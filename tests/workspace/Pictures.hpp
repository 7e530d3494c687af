// Picture checks of views: grabbing a widget over a known background, comparing sampled pixels
// with a tolerance, and keeping the render in <build>/review/ for a person to look at.
#pragma once
#include "tests/support/TestPaths.hpp"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace pictures {

// The widget drawn over `background`, at one pixel per point; saved as review/<name>.png.
inline QImage grab(QWidget& widget, const QColor& background, const std::string& name) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, background);
    widget.setPalette(palette);
    widget.ensurePolished();
    if (!widget.testAttribute(Qt::WA_Resized)) widget.resize(widget.sizeHint());
    QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    image.save(
        QString::fromStdString(tq::testsupport::reviewDir() + "/%1.png").arg(QString::fromStdString(name)));
    return image;
}

// `top` at `opacity` over an opaque `bottom`.
inline QColor over(const QColor& top, double opacity, const QColor& bottom) {
    const double a = top.alphaF() * opacity;
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a),
                            top.greenF() * a + bottom.greenF() * (1 - a),
                            top.blueF() * a + bottom.blueF() * (1 - a));
}

inline ::testing::AssertionResult near(const QColor& actual, const QColor& expected, int tolerance = 2) {
    if (std::abs(actual.red() - expected.red()) <= tolerance &&
        std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not near " << expected.name().toStdString();
}

} // namespace pictures
