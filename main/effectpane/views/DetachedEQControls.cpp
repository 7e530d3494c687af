#include "main/effectpane/views/DetachedEQControls.hpp"

#include "main/effectpane/views/EQAddPoint.hpp"
#include "main/effectpane/views/EQGeometry.hpp"
#include "main/effectpane/views/EQTypePicker.hpp"
#include "main/effectpane/views/ParametricGraph.hpp"
#include "main/rackwindows/RackViewUpdates.hpp"
#include "main/rackwindows/controls/ParameterSlider.hpp"
#include "main/spectrum/views/EQAnalyserViews.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

using namespace EQGeometry;

namespace {

QLabel* plainLabel(const QString& text, const QColor& colour, QWidget* parent,
                   const QFont& font = systemFont(10)) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLineEdit* numberField(const QString& placeholder, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setFixedWidth(45);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFont(monospacedDigitFont(10));
    field->setPlaceholderText(placeholder);
    QPalette colours = field->palette();
    colours.setColor(QPalette::Base, canvasColor());
    colours.setColor(QPalette::Text, textColor());
    colours.setColor(QPalette::Highlight, withOpacity(accent(), 0.45));
    colours.setColor(QPalette::HighlightedText, textColor());
    colours.setColor(QPalette::PlaceholderText, muted());
    colours.setColor(QPalette::Disabled, QPalette::Text, muted());
    field->setPalette(colours);
    return field;
}

QString shown(double value, int digits) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = locale.toString(value, 'f', digits);
    const QString zero = locale.toString(0.0, 'f', digits);
    if (text == locale.negativeSign() + zero) text = zero;
    return text;
}

void commit(QLineEdit* field, const DoubleBinding& binding, int digits) {
    // Text that still shows the value (focus leaving an untouched field) commits nothing.
    bool ok = false;
    const double typed = QLocale().toDouble(field->text().trimmed(), &ok);
    if (field->text() != shown(binding.get(), digits) && ok && std::isfinite(typed)) binding.set(typed);
    field->setModified(false);
    field->setText(shown(binding.get(), digits));
}

void showIn(QLineEdit* field, double value, int digits) {
    if (field->hasFocus() && field->isModified()) return;
    const QString text = shown(value, digits);
    if (field->text() != text) field->setText(text);
}

} // namespace

// --- Band card -----------------------------------------------------------------------------------

EQBandCard::EQBandCard(Studio& studio, const Uuid& id, int band, QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id), band_(band) {
    setFixedWidth(cardWidth);
    setFont(systemFont(10));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);

    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    badge_ = new QPushButton(this);
    badge_->setFixedSize(24, 20);
    badge_->setFlat(true);
    badge_->setFocusPolicy(Qt::NoFocus);
    badge_->setFont(systemFont(10, QFont::DemiBold));
    connect(badge_, &QPushButton::clicked, this, [this] {
        if (studio_) studio_->setSelectedEQBand(band_);
    });
    header->addWidget(badge_);
    picker_ = new EQTypePicker(DetachedEQControls::value(studio, id, band, 't'), this);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker_->setMinimumContentsLength(8);
    header->addWidget(picker_, 1);
    column->addLayout(header);

    auto* frequencyRow = new QHBoxLayout;
    frequencyRow->addWidget(plainLabel(QStringLiteral("Frequency"), textColor(), this));
    frequencyRow->addStretch(1);
    frequency_ = plainLabel(QString(), bandColor(band), this, monospacedDigitFont(10));
    frequencyRow->addWidget(frequency_);
    column->addLayout(frequencyRow);
    frequencySlider_ = new ParameterSlider(this);
    frequencySlider_->setBounds(std::log10(20.0), std::log10(20000.0), 0);
    definition(frequencySlider_,
               QStringLiteral("Logarithmic frequency: 20 Hz–20 kHz. Drag or use arrow keys."));
    const DoubleBinding frequency = DetachedEQControls::frequencySlider(studio, id, band);
    connect(frequencySlider_, &ParameterSlider::moved, this, [frequency](double x) { frequency.set(x); });
    column->addWidget(frequencySlider_);
    QLabel* frequencyText = frequency_;
    frequencySlider_->setValueText([frequencyText] { return frequencyText->text(); });

    const auto fieldRow = [this, column](const QString& title, const QString& placeholder,
                                         ParameterSlider*& slider, QLineEdit*& field) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        auto* label = plainLabel(title, muted(), row);
        label->setFixedWidth(19);
        line->addWidget(label);
        slider = new ParameterSlider(row);
        line->addWidget(slider, 1);
        field = numberField(placeholder, row);
        line->addWidget(field);
        column->addWidget(row);
        return row;
    };
    gainRow_ = fieldRow(QStringLiteral("dB"), QStringLiteral("Gain"), gainSlider_, gainField_);
    gainSlider_->setBounds(-24, 24, 0);
    gainSlider_->setValueText([field = gainField_] { return field->text() + QStringLiteral(" dB"); });
    fieldRow(QStringLiteral("Q"), QStringLiteral("Q"), qSlider_, qField_);
    qSlider_->setBounds(std::log10(0.2), std::log10(18.0), 0);
    qSlider_->setValueText([field = qField_] { return field->text(); });

    const DoubleBinding gain = DetachedEQControls::value(studio, id, band, 'g');
    const DoubleBinding q = DetachedEQControls::value(studio, id, band, 'q');
    connect(gainSlider_, &ParameterSlider::moved, this, [gain](double x) { gain.set(x); });
    connect(qSlider_, &ParameterSlider::moved, this, [q](double x) { q.set(std::pow(10.0, x)); });
    QLineEdit* gainField = gainField_;
    QLineEdit* qField = qField_;
    connect(gainField_, &QLineEdit::editingFinished, this, [gainField, gain] { commit(gainField, gain, 1); });
    connect(qField_, &QLineEdit::editingFinished, this, [qField, q] { commit(qField, q, 2); });
    commitSetText(
        gainField, [gain] { return shown(gain.get(), 1); },
        [gainField, gain] { commit(gainField, gain, 1); });
    commitSetText(
        qField, [q] { return shown(q.get(), 2); }, [qField, q] { commit(qField, q, 2); });
    column->addStretch(1);
    refresh();
}

void EQBandCard::refresh() {
    if (!studio_) return;
    const RackEffect effect = slotOrDefault(*studio_, id_);
    const int number = bandPosition(effect, band_);
    const bool selected = studio_->selectedEQBand() == band_;
    badge_->setText(QString::number(number));
    badge_->setAccessibleName(QStringLiteral("Select EQ band %1").arg(number));
    badge_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:3px}")
                              .arg(withOpacity(bandColor(band_), selected ? 1.0 : 0.35).name(QColor::HexArgb),
                                   selected ? QStringLiteral("black") : textColor().name()));
    picker_->refresh();
    const double f = DetachedEQControls::value(*studio_, id_, band_, 'f').get();
    frequency_->setText(QString::asprintf("%.0f Hz", f));
    if (!frequencySlider_->dragging())
        frequencySlider_->setValue(DetachedEQControls::frequencySlider(*studio_, id_, band_).get());
    const double g = DetachedEQControls::value(*studio_, id_, band_, 'g').get();
    const double q = DetachedEQControls::value(*studio_, id_, band_, 'q').get();
    if (!gainSlider_->dragging()) gainSlider_->setValue(g);
    if (!qSlider_->dragging()) qSlider_->setValue(std::log10(std::max(q, 1e-9)));
    showIn(gainField_, g, 1);
    showIn(qField_, q, 2);
    const QString prefix = QStringLiteral("Band %1 ").arg(number);
    frequencySlider_->setAccessibleName(prefix + QStringLiteral("frequency slider"));
    gainSlider_->setAccessibleName(prefix + QStringLiteral("gain slider"));
    qSlider_->setAccessibleName(prefix + QStringLiteral("Q slider"));
    gainField_->setAccessibleName(prefix + QStringLiteral("gain"));
    qField_->setAccessibleName(prefix + QStringLiteral("Q"));
    gainRow_->setEnabled(DetachedEQControls::value(*studio_, id_, band_, 't').get() < 3);
}

void EQBandCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = bandColor(band_);
    painter.setBrush(withOpacity(colour, 0.06));
    painter.setPen(QPen(withOpacity(colour, 0.45), 1));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

void EQBandCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) refresh();
    QWidget::changeEvent(event);
}

// --- Controls ------------------------------------------------------------------------------------

DetachedEQControls::DetachedEQControls(Studio& studio, const Uuid& id, RackViewUpdates& updates,
                                       QWidget* parent)
    : QWidget(parent), studio_(&studio), id_(id) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(5);
    graph_ = new ParametricGraph(studio, id, studio.rackViewUpdates(), this);
    graph_->setFixedHeight(graphHeight);
    stack->addWidget(graph_);
    auto* rulerRow = new QHBoxLayout;
    rulerRow->setContentsMargins(int(plotInset), 0, int(plotInset), 0);
    rulerRow->addWidget(new EQFrequencyRuler(this));
    stack->addLayout(rulerRow);
    stack->addWidget(new EQSpectrumControls(&studio.liveSpectrum(), this));
    addPoint_ = new EQAddPoint(studio, id, studio.rackViewUpdates(), this);
    stack->addWidget(addPoint_);

    scroller_ = new QScrollArea(this);
    scroller_->setFixedHeight(rowHeight);
    scroller_->setFrameShape(QFrame::NoFrame);
    scroller_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroller_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller_->setWidgetResizable(true);
    scroller_->viewport()->setAutoFillBackground(false);
    scroller_->horizontalScrollBar()->setStyleSheet(
        QStringLiteral(
            "QScrollBar:horizontal{background:transparent;height:8px;margin:0}"
            "QScrollBar::handle:horizontal{background:%1;border-radius:3px;min-width:24px;margin:1px}"
            "QScrollBar::add-line,QScrollBar::sub-line{width:0;height:0}"
            "QScrollBar::add-page,QScrollBar::sub-page{background:%2;border-radius:3px}")
            .arg(withOpacity(textColor(), 0.35).name(QColor::HexArgb),
                 withOpacity(lineColor(), 0.35).name(QColor::HexArgb)));
    row_ = new QWidget;
    row_->setAutoFillBackground(false);
    rowLayout_ = new QHBoxLayout(row_);
    rowLayout_->setContentsMargins(0, 0, 0, 4);
    rowLayout_->setSpacing(7);
    rowLayout_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scroller_->setWidget(row_);
    stack->addWidget(scroller_);

    auto* hintLabel = plainLabel(QString::fromUtf8(hint), muted(), this, systemFont(9));
    hintLabel->setAlignment(Qt::AlignCenter);
    hintLabel->setWordWrap(true);
    stack->addWidget(hintLabel);

    connect(&updates, &RackViewUpdates::changed, this, &DetachedEQControls::refresh);
    refresh();
}

RackEffect DetachedEQControls::eqEffect() const {
    return studio_ ? slotOrDefault(*studio_, id_) : RackEffect(EffectKind::parametric);
}

DoubleBinding DetachedEQControls::value(Studio& studio, const Uuid& id, int band, char field) {
    ParameterRange range{-24, 24};
    if (field == 'f') range = {20, 20000};
    if (field == 'q') range = {0.2, 18};
    if (field == 't') range = {0, 10};
    const std::string key = bandKey(band, field);
    return rackParameterBinding(studio, id, key, range, RackEffect(EffectKind::parametric).value(key));
}

DoubleBinding DetachedEQControls::value(int band, char field) const {
    return value(*studio_, id_, band, field);
}

DoubleBinding DetachedEQControls::frequencySlider(Studio& studio, const Uuid& id, int band) {
    const DoubleBinding frequency = value(studio, id, band, 'f');
    DoubleBinding slider;
    slider.get = [frequency] { return std::log10(std::clamp(frequency.get(), 20.0, 20000.0)); };
    slider.set = [frequency](double x) { frequency.set(std::pow(10.0, x)); };
    return slider;
}

DoubleBinding DetachedEQControls::frequencySlider(int band) const {
    return frequencySlider(*studio_, id_, band);
}

EQBandCard* DetachedEQControls::card(int band) const {
    const auto found = cards_.find(band);
    return found == cards_.end() ? nullptr : found->second;
}

std::vector<EQBandCard*> DetachedEQControls::cards() const {
    std::vector<EQBandCard*> list;
    for (int i = 0; i < rowLayout_->count(); ++i)
        if (auto* made = qobject_cast<EQBandCard*>(rowLayout_->itemAt(i)->widget())) list.push_back(made);
    return list;
}

void DetachedEQControls::refresh() {
    if (!studio_) return;
    const std::vector<int> order = eqEffect().eqBandOrder();
    // Cards of bands that are gone; they may be handling the event that removed them.
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (std::find(order.begin(), order.end(), it->first) == order.end()) {
            rowLayout_->removeWidget(it->second);
            it->second->hide();
            it->second->deleteLater();
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    for (int band : order)
        if (!cards_.count(band)) cards_[band] = new EQBandCard(*studio_, id_, band, row_);
    // Move, not make again: a card keeps its widgets (and a drag in progress) when it moves.
    const std::vector<EQBandCard*> now = cards();
    bool same = now.size() == order.size();
    for (size_t i = 0; same && i < order.size(); ++i)
        same = now[i]->band() == order[i];
    if (!same) {
        for (EQBandCard* made : now)
            rowLayout_->removeWidget(made);
        for (size_t i = 0; i < order.size(); ++i) {
            EQBandCard* made = cards_.at(order[i]);
            rowLayout_->insertWidget(int(i), made);
            made->show();
        }
    }
    for (const auto& [band, made] : cards_)
        made->refresh();
}

} // namespace tq

#include "moc_DetachedEQControls.cpp"
