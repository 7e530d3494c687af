#include "main/studio/views/ListeningControls.hpp"

#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "platform/icons/SymbolTable.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace tq {
namespace {

constexpr int kSymbolSize = 14;

// "forward.end" is "backward.end" seen in a mirror, for a symbol table that lacks it.
QIcon symbolIcon(const QString& name, const QColor& tint) {
    if (SymbolTable::has(name)) return SymbolTable::icon(name, tint, kSymbolSize);
    QPixmap mirrored = SymbolTable::pixmap(QStringLiteral("backward.end"), tint, kSymbolSize)
                           .transformed(QTransform::fromScale(-1, 1));
    return QIcon(mirrored);
}

QToolButton* symbolButton(const QString& symbol, const QString& hover, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(symbolIcon(symbol, textColor()));
    button->setIconSize(QSize(kSymbolSize, kSymbolSize));
    button->setAccessibleName(hover);
    button->setProperty("symbol", symbol);
    definition(button, hover);
    return button;
}

} // namespace

QString ListeningControls::speedTitle(double speed) {
    return QString::asprintf("Speed %.3g×", speed);
}

QString ListeningControls::volumeSymbol(double volume) {
    return volume == 0 ? QStringLiteral("speaker.slash") : QStringLiteral("speaker.wave.2");
}

ListeningControls::ListeningControls(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setFixedHeight(25);
    setFont(systemFont(10));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(10);

    start_ =
        symbolButton(QStringLiteral("backward.end"), QStringLiteral("Go to selection start (Ctrl+←)"), this);
    end_ = symbolButton(QStringLiteral("forward.end"), QStringLiteral("Go to selection end (Ctrl+→)"), this);
    connect(start_, &QToolButton::clicked, this, [this] { studio_.seek(studio_.range().lower, false); });
    connect(end_, &QToolButton::clicked, this, [this] { studio_.seek(studio_.range().upper, false); });

    follow_ = new QCheckBox(QStringLiteral("Follow"), this);
    follow_->setAccessibleName(QStringLiteral("Follow"));
    defined(follow_, "Follow");
    definition(follow_, QStringLiteral("Keep the playhead visible during playback"));
    connect(follow_, &QCheckBox::toggled, this, [this](bool on) { studio_.setFollowPlayhead(on); });

    speed_ = new QToolButton(this);
    speed_->setPopupMode(QToolButton::InstantPopup);
    speed_->setAutoRaise(true);
    auto* menu = new QMenu(speed_);
    for (double speed : kSpeeds)
        menu->addAction(QString::asprintf("%.3g×", speed), this,
                        [this, speed] { studio_.setPlaybackSpeed(speed); });
    speed_->setMenu(menu);
    speed_->setAccessibleName(QStringLiteral("Listening speed"));
    definition(speed_, QStringLiteral("Listening speed only; exported audio is unchanged"));

    speaker_ = new QLabel(this);
    speaker_->setFixedSize(kSymbolSize, kSymbolSize);

    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setRange(0, 1000);
    volume_->setFixedWidth(70);
    volume_->setAccessibleName(QStringLiteral("Listening volume"));
    definition(volume_, QStringLiteral("Listening volume only; exported audio is unchanged"));
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        // Only a move of the user's, not the echo of a model change, sets the volume.
        if (std::lround(studio_.listeningVolume() * 1000) != value)
            studio_.setListeningVolume(value / 1000.0);
    });

    row->addWidget(start_);
    row->addWidget(end_);
    row->addWidget(follow_);
    row->addStretch(1);
    row->addSpacing(4);
    row->addWidget(speed_);
    row->addWidget(speaker_);
    row->addWidget(volume_);

    // The design's look over the dark palette: borderless buttons, muted symbols, accent slider.
    setStyleSheet(
        QStringLiteral("QToolButton { border: none; color: %1; padding: 0 2px; }"
                       "QToolButton::menu-indicator { image: none; }"
                       "QCheckBox { color: %1; spacing: 4px; }"
                       "QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid %2;"
                       " border-radius: 3px; background: transparent; }"
                       "QCheckBox::indicator:checked { background: %3; border-color: %3; }"
                       "QSlider::groove:horizontal { height: 3px; background: %2; border-radius: 1px; }"
                       "QSlider::sub-page:horizontal { background: %3; border-radius: 1px; }"
                       "QSlider::handle:horizontal { width: 10px; height: 10px; margin: -4px 0;"
                       " border-radius: 5px; background: %1; }")
            .arg(textColor().name(), lineColor().name(), accent().name()));

    connect(&studio_, &Studio::playbackSpeedChanged, this, &ListeningControls::showSettings);
    connect(&studio_, &Studio::listeningVolumeChanged, this, &ListeningControls::showSettings);
    connect(&studio_, &Studio::followPlayheadChanged, this, &ListeningControls::showSettings);
    showSettings();
}

void ListeningControls::showSettings() {
    speed_->setText(speedTitle(studio_.playbackSpeed()));
    const QString symbol = volumeSymbol(studio_.listeningVolume());
    speaker_->setProperty("symbol", symbol);
    speaker_->setPixmap(SymbolTable::pixmap(symbol, muted(), kSymbolSize, devicePixelRatioF()));
    const int value = int(std::lround(std::clamp(studio_.listeningVolume(), 0.0, 1.0) * 1000));
    if (volume_->value() != value) volume_->setValue(value);
    follow_->setChecked(studio_.followPlayhead());
}

} // namespace tq

#include "moc_ListeningControls.cpp"
