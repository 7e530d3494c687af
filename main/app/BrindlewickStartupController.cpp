#include "main/app/BrindlewickStartupController.hpp"

#include "main/app/BrindlewickProductMark.hpp"
#include "main/app/NativeBackdrop.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BrandFooters.hpp"
#include "main/workspace/views/BrandImages.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace tq {

namespace {

constexpr int topStrip = 24 + 68 + 24;
constexpr int bottomStrip = 60;

} // namespace

BrindlewickStartupView::BrindlewickStartupView(QWidget* parent)
    : BrindlewickStartupView(BrandImages::startup(), parent) {}

BrindlewickStartupView::BrindlewickStartupView(std::optional<QImage> picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
    setFixedSize(panelWidth, panelHeight);
    setAccessibleName(QStringLiteral("Lorvane Brindlewick is starting"));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(24, 24, 24, 24);
    top->addWidget(new BrindlewickProductMark(68, this));
    top->addStretch();
    column->addLayout(top);
    column->addStretch();

    auto* bottom = new QHBoxLayout();
    bottom->setContentsMargins(28, 0, 28, 18);
    auto* preparing = new QLabel(QStringLiteral("Preparing your workspace…"), this);
    preparing->setFont(systemFont(11));
    QPalette faint = preparing->palette();
    faint.setColor(QPalette::WindowText, withOpacity(Qt::white, 0.75));
    preparing->setPalette(faint);
    bottom->addWidget(preparing, 0, Qt::AlignBottom);
    bottom->addStretch();
    bottom->addWidget(new LorvaneFooterBrand(this), 0, Qt::AlignBottom);
    column->addLayout(bottom);
}

void BrindlewickStartupView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture_ && !picture_->isNull()) {
        // Scaled to fill the whole frame, the overflow clipped.
        const QSizeF filled = QSizeF(picture_->size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((panelWidth - filled.width()) / 2, (panelHeight - filled.height()) / 2,
                            filled.width(), filled.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(rect());
        painter.drawImage(target, *picture_);
    }
    QLinearGradient fromTop(0, 0, 0, topStrip);
    fromTop.setColorAt(0, withOpacity(Qt::black, 0.85));
    fromTop.setColorAt(1, Qt::transparent);
    painter.fillRect(QRect(0, 0, panelWidth, topStrip), fromTop);
    QLinearGradient toBottom(0, panelHeight - bottomStrip, 0, panelHeight);
    toBottom.setColorAt(0, Qt::transparent);
    toBottom.setColorAt(1, withOpacity(Qt::black, 0.9));
    painter.fillRect(QRect(0, panelHeight - bottomStrip, panelWidth, bottomStrip), toBottom);
}

QImage BrindlewickStartupView::rendered() {
    const qreal ratio = devicePixelRatioF();
    QImage image(QSize(qRound(panelWidth * ratio), qRound(panelHeight * ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    render(&image);
    return image;
}

BrindlewickStartupController::BrindlewickStartupController(QObject* parent) : QObject(parent) {}

BrindlewickStartupController::~BrindlewickStartupController() {
    delete panel_.data();
}

void BrindlewickStartupController::show(QWidget* over) {
    auto* splash = new BrindlewickStartupView();
    splash->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus);
    splash->setAttribute(Qt::WA_ShowWithoutActivating);
    splash->setAttribute(Qt::WA_TransparentForMouseEvents);
    splash->setFocusPolicy(Qt::NoFocus);
    centreOnScreen(splash);
    splash->show();
    splash->raise();
    // Without a compositor the server shows the window as it is until the program draws it (black
    // on a bare server, stale under a plain window manager): the picture is its own background.
    if (!NativeBackdrop::compositingManager(splash))
        NativeBackdrop::setServerBackground(splash, splash->rendered());
    delete panel_.data();
    panel_ = splash;

    QPointer<BrindlewickStartupController> controller(this);
    QPointer<QWidget> window(over);
    QTimer::singleShot(durationMs, this, [controller, window] {
        if (controller && controller->panel_) {
            controller->panel_->hide();
            controller->panel_->deleteLater();
            controller->panel_ = nullptr;
        }
        // The main window comes forward from behind the splash, but not over a window the user
        // opened in the meantime (a floating rack, a tool window).
        const QWidget* active = QApplication::activeWindow();
        if (window && window->isVisible() && (!active || active == window)) {
            window->raise();
            window->activateWindow();
        }
    });
}

} // namespace tq

#include "moc_BrindlewickStartupController.cpp"
