#include "main/WaveView/panels/ChannelSelectors.hpp"

#include "main/WaveView/panels/PanelLook.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ScrollFocus.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "main/workspace/views/WheelFocus.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace tq {

namespace {

// Plain text on a rounded chip: white on the accent when selected, muted on a faint white else.
class ChannelButton : public QAbstractButton {
  public:
    ChannelButton(const QString& title, std::optional<int> channel, QWidget* parent)
        : QAbstractButton(parent), channel_(channel) {
        setText(title);
        setCheckable(true);
        setFont(systemFont(11, QFont::DemiBold));
        setCursor(Qt::PointingHandCursor);
    }
    std::optional<int> channel() const { return channel_; }
    QSize sizeHint() const override {
        const int side = compactStrip(this) ? 3 : 8;
        return {fontMetrics().horizontalAdvance(text()) + 2 * side, fontMetrics().height() + 8};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath chip;
        chip.addRoundedRect(QRectF(rect()), 3, 3);
        p.fillPath(chip, isChecked() ? withOpacity(accent(), 0.4) : withOpacity(Qt::white, 0.04));
        p.setPen(isChecked() ? QColor(Qt::white) : muted());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

  private:
    std::optional<int> channel_;
};

} // namespace

ChannelSelectors::ChannelSelectors(Studio& studio, QWidget* parent) : QWidget(parent), s_(&studio) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    channelRow_ = new QHBoxLayout(inner);
    channelRow_->setContentsMargins(0, 0, 0, 0);
    channelRow_->setSpacing(4);
    scroll->setWidget(inner);
    holdControlsOnly(scroll);
    scroller_ = scroll;
    scroll->viewport()->installEventFilter(this);
    row->addWidget(scroll, 1);
    followStudio(studio, this, [this] { refresh(); });
    // A channel chosen elsewhere (the canvas's lane labels) shows here and scrolls into view.
    connect(&studio, &Studio::selectedChannelChanged, this, [this] { refresh(); });
}

void ChannelSelectors::rebuild(int channels) {
    for (QAbstractButton* button : buttons_)
        delete button;
    buttons_.clear();
    const auto add = [&](const QString& title, std::optional<int> channel) {
        auto* button = new ChannelButton(title, channel, this);
        const QString name = channel ? s_->channelName(*channel) : QString();
        definition(button, channel ? "Edit and audition only " + name
                                   : QStringLiteral("Edit and audition all channels"));
        button->setAccessibleName(channel ? "Select " + name : QStringLiteral("Select all channels"));
        connect(button, &QAbstractButton::clicked, this, [this, channel] {
            if (s_) s_->setSelectedChannel(channel);
            refresh(); // a refused press keeps the model's choice shown
        });
        buttons_.push_back(button);
        return button;
    };
    static_cast<QHBoxLayout*>(layout())->insertWidget(0, add(channels == 1 ? "Mono" : "All", std::nullopt));
    for (int c = 0; channels >= 2 && c < channels; ++c)
        channelRow_->addWidget(add(channels == 2 ? QString(c == 0 ? "L" : "R") : QString::number(c + 1), c));
    scroller_->setVisible(channels >= 2);
    channels_ = channels;
}

void ChannelSelectors::refresh() {
    if (!s_) return;
    const int channels = int(s_->clip().channelCount());
    if (channels != channels_) rebuild(channels);
    setEnabled(!s_->busy());
    const std::optional<int> selected = s_->selectedChannel();
    for (QAbstractButton* button : buttons_) {
        button->setChecked(static_cast<ChannelButton*>(button)->channel() == selected);
        if (button->isChecked() && selected)
            static_cast<QScrollArea*>(scroller_)->ensureWidgetVisible(button, 4, 0);
    }
}

bool ChannelSelectors::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel) return QWidget::eventFilter(watched, event);
    // A row that fits, or is already at its end, leaves the wheel to the strip around it.
    return WheelFocus::scrollSideways(static_cast<QScrollArea*>(scroller_)->horizontalScrollBar(),
                                      *static_cast<QWheelEvent*>(event));
}

} // namespace tq

#include "moc_ChannelSelectors.cpp"
