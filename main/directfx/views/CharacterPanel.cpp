#include "main/directfx/views/CharacterPanel.hpp"

#include "main/directfx/DirectEffectsModel.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/ValueSlider.hpp"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tq {

namespace {

constexpr double frameHeight = 90;
constexpr double labelRow = 11;

QLabel* text(const QString& value, const QFont& font, const QColor& colour, QWidget* parent,
             bool wrap = false) {
    auto* label = new QLabel(value, parent);
    label->setFont(font);
    label->setWordWrap(wrap);
    QPalette look = label->palette();
    look.setColor(QPalette::WindowText, colour);
    label->setPalette(look);
    return label;
}

// A legend entry: a 7-point dot in the colour and the title.
QWidget* legend(const QString& title, const QColor& colour, QWidget* parent) {
    auto* entry = new QWidget(parent);
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto* dot = new QLabel(entry);
    QPixmap pixmap(7, 7);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(QRectF(0, 0, 7, 7));
    painter.end();
    dot->setPixmap(pixmap);
    row->addWidget(dot);
    row->addWidget(text(title, systemFont(9), textColor(), entry));
    return entry;
}

QColor beforeColour() {
    return systemColor(SystemColor::mint);
}
QColor afterColour() {
    return systemColor(SystemColor::orange);
}
QColor referenceColour() {
    return systemColor(SystemColor::purple);
}

bool comparable(const CharacterProfile& reference, const CharacterProfile& profile) {
    return reference.wellFormed() && reference.centers == profile.centers;
}

} // namespace

double characterBarHeight(double db) {
    if (!std::isfinite(db)) return db > 0 ? frameHeight : 2;
    return std::max(std::min(frameHeight + 1.5 * db, frameHeight), 2.0);
}

QString characterBandLabel(double hz) {
    if (hz >= 1000) return QString::asprintf("%gk", hz / 1000);
    return QString::asprintf("%g", hz);
}

QString characterVerdict(double before, double after) {
    return before > after ? QStringLiteral("closer in spectral balance")
                          : QStringLiteral("not closer in spectral balance");
}

std::optional<QString> characterDistanceLine(const CharacterProfile& baseline,
                                             const CharacterProfile& profile,
                                             const CharacterProfile& reference) {
    const auto before = SoundCharacter::referenceDistance(baseline, reference);
    const auto after = SoundCharacter::referenceDistance(profile, reference);
    if (!before || !after) return std::nullopt;
    return QString::asprintf("Distance to reference: before %.1f dB \u2192 after %.1f dB \u2022 ", *before,
                             *after) +
           characterVerdict(*before, *after);
}

QString characterSuggestionText(const CharacterSuggestion& suggestion) {
    return QString::asprintf("%.0f Hz \u00b7 +%.1f dB vs reference\n", suggestion.center, suggestion.excess) +
           QString::fromStdString(suggestion.wording);
}

size_t characterBandCount(const CharacterProfile& baseline, const CharacterProfile& profile) {
    return std::min({profile.centers.size(), profile.relativeDB.size(), baseline.relativeDB.size()});
}

// --- Bars ------------------------------------------------------------------------------------

CharacterBars::CharacterBars(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Octave balance"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CharacterBars::setBands(std::vector<Band> bands) {
    bands_ = std::move(bands);
    update();
}

QSize CharacterBars::sizeHint() const {
    return {int(bands_.size()) * 70, int(frameHeight + 3 + labelRow)};
}

QSize CharacterBars::minimumSizeHint() const {
    return {int(bands_.size()) * 30, int(frameHeight + 3 + labelRow)};
}

std::vector<QRectF> CharacterBars::barRects(size_t band) const {
    std::vector<QRectF> rects;
    if (band >= bands_.size()) return rects;
    const double spacing = 5;
    const double groupWidth = (width() - spacing * (double(bands_.size()) - 1)) / double(bands_.size());
    const double left = double(band) * (groupWidth + spacing);
    const Band& b = bands_[band];
    std::vector<double> values{b.before, b.after};
    if (b.reference) values.push_back(*b.reference);
    const double count = double(values.size());
    const double barWidth = std::max(1.0, std::min(20.0, (groupWidth - 2 * (count - 1)) / count));
    const double total = barWidth * count + 2 * (count - 1);
    double x = left + (groupWidth - total) / 2;
    for (double value : values) {
        const double h = characterBarHeight(value);
        rects.emplace_back(x, frameHeight - h, barWidth, h);
        x += barWidth + 2;
    }
    return rects;
}

void CharacterBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = {beforeColour(), afterColour(), referenceColour()};
    const double spacing = 5;
    const double groupWidth =
        (width() - spacing * (double(bands_.size()) - 1)) / double(std::max<size_t>(1, bands_.size()));
    painter.setFont(monospacedDigitFont(8));
    for (size_t i = 0; i < bands_.size(); ++i) {
        const std::vector<QRectF> rects = barRects(i);
        for (size_t k = 0; k < rects.size(); ++k) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withOpacity(colours[k], 0.85));
            painter.drawRoundedRect(rects[k], 2, 2);
        }
        painter.setPen(muted());
        const double left = double(i) * (groupWidth + spacing);
        painter.drawText(QRectF(left, frameHeight + 3, groupWidth, labelRow), Qt::AlignHCenter | Qt::AlignTop,
                         bands_[i].label);
    }
}

bool CharacterBars::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (size_t i = 0; i < bands_.size(); ++i) {
            const std::vector<QRectF> rects = barRects(i);
            const double values[3] = {bands_[i].before, bands_[i].after, bands_[i].reference.value_or(0)};
            for (size_t k = 0; k < rects.size(); ++k)
                if (rects[k].adjusted(0, -4, 0, 0).contains(help->pos())) {
                    QToolTip::showText(help->globalPos(),
                                       QString::asprintf("%.1f dB relative band energy", values[k]), this);
                    return true;
                }
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

// --- Panel -----------------------------------------------------------------------------------

CharacterPanel::CharacterPanel(Studio& studio, DirectEffectsModel& model, QWidget* parent)
    : QWidget(parent), studio_(studio), model_(model) {
    setAccessibleName(QStringLiteral("Sound character"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);

    // The balance column.
    auto* balance = new QWidget(this);
    auto* left = new QVBoxLayout(balance);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(text(QStringLiteral("OCTAVE BALANCE \u2022 RELATIVE BAND ENERGY"),
                           systemFont(10, QFont::Bold), textColor(), balance));
    header->addWidget(legend(QStringLiteral("Before"), beforeColour(), balance));
    header->addWidget(legend(QStringLiteral("After"), afterColour(), balance));
    header->addWidget(legend(QStringLiteral("Reference"), referenceColour(), balance));
    header->addStretch(1);
    left->addLayout(header);
    bars_ = new CharacterBars(balance);
    left->addWidget(bars_);
    caption_ = text(QString(), systemFont(9), muted(), balance, true);
    left->addWidget(caption_);
    distance_ = text(QString(), systemFont(10), textColor(), balance, true);
    definition(distance_,
               QStringLiteral("Mean absolute octave-band difference over reference bands above \u221245 dB. "
                              "Smaller is closer to this reference, not necessarily better sounding."));
    left->addWidget(distance_);
    empty_ = text(
        QStringLiteral("Render to compare before and after. Add a reference for contextual suggestions."),
        systemFont(9), muted(), balance, true);
    left->addWidget(empty_);
    left->addStretch(1);
    row->addWidget(balance, 1, Qt::AlignTop);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(lineColor().name()));
    row->addWidget(divider);

    // The controls column at its full height: the dock's body scrolls, not the column.
    auto* controls = new QWidget(this);
    controls->setAutoFillBackground(false);
    auto* right = new QVBoxLayout(controls);
    right->setContentsMargins(0, 0, 6, 0);
    right->setSpacing(6);
    const auto button = [&](const QString& title, const QString& help, const QColor& colour,
                            QWidget* parent) {
        auto* b = new QPushButton(title, parent);
        applyLook(b, std::make_shared<FunctionButton>(colour));
        b->setAccessibleName(title);
        definition(b, help);
        return b;
    };
    useReference_ =
        button(QStringLiteral("Use active file as reference"),
               QStringLiteral("Measure this file as the target; choose comparable content and bandwidth"),
               referenceColour(), controls);
    right->addWidget(useReference_, 0, Qt::AlignLeft);
    referenceName_ = text(QString(), systemFont(10), textColor(), controls);
    right->addWidget(referenceName_);
    right->addWidget(text(QStringLiteral("Choose a comparable instrument, arrangement and bandwidth."),
                          systemFont(10), muted(), controls, true));
    correction_ = new QWidget(controls);
    auto* group = new QVBoxLayout(correction_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(6);
    withheld_ = text(QStringLiteral("Different analysis bandwidths: correction withheld."), systemFont(10),
                     textColor(), correction_, true);
    group->addWidget(withheld_);
    reasons_ = text(QString(), systemFont(10), systemColor(SystemColor::orange), correction_, true);
    group->addWidget(reasons_);
    suggestionList_ = new QVBoxLayout;
    suggestionList_->setSpacing(6);
    group->addLayout(suggestionList_);
    auto* strengthRow = new QHBoxLayout;
    strengthRow->addWidget(text(QStringLiteral("Strength"), systemFont(10), textColor(), correction_));
    strength_ = new ValueSlider(0, 1, correction_);
    strength_->setAccessibleName(QStringLiteral("Strength"));
    strength_->setMinimumWidth(120);
    strengthRow->addWidget(strength_, 1);
    group->addLayout(strengthRow);
    replace_ =
        button(QStringLiteral("Replace direct EQ with suggested cuts"),
               QStringLiteral("Replace the direct EQ settings with the current suggested corrective cuts; "
                              "audition before committing."),
               afterColour(), correction_);
    group->addWidget(replace_, 0, Qt::AlignLeft);
    group->addWidget(
        text(QStringLiteral("At most three broad cuts, each \u22643 dB. Render again to remeasure. No "
                            "automatic boosts."),
             systemFont(10), muted(), correction_, true));
    right->addWidget(correction_);
    right->addStretch(1);
    row->addWidget(controls, 1);

    connect(useReference_, &QPushButton::clicked, this, [this] { model_.setReference(studio_); });
    connect(replace_, &QPushButton::clicked, this, [this] { model_.corrections(studio_); });
    connect(strength_, &ValueSlider::moved, this, [this](double value) { model_.setStrength(value); });

    for (auto signal : {&DirectEffectsModel::outputChanged, &DirectEffectsModel::profileChanged,
                        &DirectEffectsModel::referenceChanged, &DirectEffectsModel::referenceNameChanged,
                        &DirectEffectsModel::strengthChanged, &DirectEffectsModel::sourceIDChanged,
                        &DirectEffectsModel::workingChanged, &DirectEffectsModel::messageChanged})
        connect(&model, signal, this, &CharacterPanel::sync);
    for (auto signal : {&Studio::revisionChanged, &Studio::currentChanged, &Studio::sessionsChanged})
        connect(&studio, signal, this, &CharacterPanel::sync);
    sync();
}

void CharacterPanel::sync() {
    const bool valid = model_.valid(studio_);
    const auto& profile = model_.profile();
    const auto& baseline = model_.baseline();
    const auto& reference = model_.reference();
    const bool shown = valid && profile && baseline && profile->wellFormed() && baseline->wellFormed();
    if (shown) {
        std::vector<CharacterBars::Band> bands;
        const bool withReference = reference && comparable(*reference, *profile);
        const size_t count = characterBandCount(*baseline, *profile);
        for (size_t i = 0; i < count; ++i) {
            CharacterBars::Band band;
            band.before = baseline->relativeDB[i];
            band.after = profile->relativeDB[i];
            if (withReference && i < reference->relativeDB.size()) band.reference = reference->relativeDB[i];
            band.label = characterBandLabel(profile->centers[i]);
            bands.push_back(band);
        }
        bars_->setBands(std::move(bands));
        caption_->setText(
            profile->reason
                ? QString::fromStdString(*profile->reason)
                : QStringLiteral("Sampled active windows \u2022 lower bars mean less relative energy, "
                                 "not worse sound."));
        const std::optional<QString> line =
            reference ? characterDistanceLine(*baseline, *profile, *reference) : std::nullopt;
        distance_->setText(line.value_or(QString()));
        distance_->setVisible(line.has_value());
    } else {
        distance_->setVisible(false);
    }
    bars_->setVisible(shown);
    caption_->setVisible(shown);
    empty_->setVisible(!shown);

    referenceName_->setText(model_.referenceName().isEmpty() ? QStringLiteral("No reference")
                                                             : model_.referenceName());
    const bool correcting = valid && baseline && reference;
    correction_->setVisible(correcting);
    if (strength_->value() != model_.strength()) strength_->setValue(model_.strength());
    replace_->setEnabled(valid);
    std::vector<CharacterSuggestion> listed;
    if (correcting) {
        withheld_->setVisible(baseline->centers != reference->centers);
        const auto& reason = baseline->reason ? baseline->reason : reference->reason;
        reasons_->setText(reason ? QString::fromStdString(*reason) : QString());
        reasons_->setVisible(reason.has_value());
        // The same values corrections() uses: the before profile, the reference and the strength.
        listed = SoundCharacter::suggestions(*baseline, *reference, model_.strength());
    }
    // The suggestion lines, changed in place.
    while (suggestions_.size() > listed.size()) {
        delete suggestions_.back();
        suggestions_.pop_back();
    }
    while (suggestions_.size() < listed.size()) {
        auto* line = text(QString(), systemFont(10), textColor(), correction_, true);
        suggestionList_->addWidget(line);
        suggestions_.push_back(line);
    }
    for (size_t i = 0; i < listed.size(); ++i)
        suggestions_[i]->setText(characterSuggestionText(listed[i]));
}

} // namespace tq

#include "moc_CharacterPanel.cpp"
