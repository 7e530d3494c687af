#include "main/app/TonquillLogo.hpp"

#include "main/workspace/views/BrandImages.hpp"

#include <QPainter>

#include <cmath>

namespace tq {

TonquillLogo::TonquillLogo(double size, QWidget* parent) : QWidget(parent), size_(size) {
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    if (BrandImages::brindlewick()) setAccessibleName(QStringLiteral("Lorvane Brindlewick waveform logo"));
}

void TonquillLogo::paintEvent(QPaintEvent*) {
    const auto& logo = BrandImages::brindlewick();
    if (!logo) return;
    QPainter painter(this);
    const QRectF frame((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    BrandImages::drawFitted(painter, *logo, frame);
}

} // namespace tq

#include "moc_TonquillLogo.cpp"
