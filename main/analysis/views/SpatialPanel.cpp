#include "main/analysis/views/SpatialPanel.hpp"

#include "main/analysis/SpatialConversion.hpp"
#include "main/analysis/views/AnalysisViewKit.hpp"
#include "main/app/ButtonStyles.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/FieldFocus.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tq {

namespace {

using namespace AnalysisViewKit;

constexpr std::array<SpatialFormat, 3> kTargets{SpatialFormat::sn3d, SpatialFormat::n3d, SpatialFormat::fuma};
// Tenths of a degree: the sliders move in steps too fine to see.
constexpr int kSliderScale = 10;

QString raw(SpatialFormat format) {
    return QString::fromUtf8(rawValue(format).data(), qsizetype(rawValue(format).size()));
}

QString degrees(double value) {
    return QString::asprintf("%.0f\u00B0", value);
}

} // namespace

SpatialPanel::SpatialPanel(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setAccessibleName(QString::fromUtf8(toolTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    for (auto signal : {&Studio::changed, &Studio::sessionsChanged, &Studio::currentChanged,
                        &Studio::revisionChanged, &Studio::compareChanged, &Studio::previewEnabledChanged,
                        &Studio::previewClipChanged, &Studio::sourceAzimuthChanged,
                        &Studio::sourceElevationChanged, &Studio::busyChanged, &Studio::statusChanged})
        connect(&studio_, signal, this, &SpatialPanel::sync);
    // Built in the full form so the controls exist at once; a compact host rebuilds it when shown.
    build(false);
}

void SpatialPanel::ensureLayout() {
    const bool wanted = compactTool(this);
    if (!built_ || wanted != compact_ || (compact_ && bool(expand_) == toolHasHeader(this))) build(wanted);
}

void SpatialPanel::showEvent(QShowEvent* event) {
    ensureLayout();
    QWidget::showEvent(event);
}

void SpatialPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

std::optional<double> SpatialPanel::parseAngle(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    // The locale parser takes "nan" and "inf": such an angle would turn every encoded sample to NaN.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

QWidget* SpatialPanel::expand(Studio& studio) {
    return ToolWindows::shared().showWindow(QString::fromUtf8(toolTitle), new SpatialPanel(studio), 780, 760);
}

QPushButton* SpatialPanel::convertButton(SpatialFormat format) const {
    for (size_t i = 0; i < kTargets.size(); ++i)
        if (kTargets[i] == format) return converts_[i];
    return nullptr;
}

QSlider* SpatialPanel::makeSlider(bool elevation, QWidget* parent) {
    auto* slider = new QSlider(Qt::Horizontal, parent);
    const int limit = (elevation ? 90 : 180) * kSliderScale;
    slider->setRange(-limit, limit);
    slider->setSingleStep(kSliderScale);
    slider->setPageStep(15 * kSliderScale);
    slider->setMinimumWidth(80);
    slider->setAccessibleName(elevation ? QStringLiteral("Elevation") : QStringLiteral("Azimuth"));
    connect(slider, &QSlider::valueChanged, this, [this, elevation](int value) {
        const double angle = double(value) / kSliderScale;
        const double now = elevation ? studio_.sourceElevation() : studio_.sourceAzimuth();
        // Only a move of the user's, not the echo of a model change, writes the angle.
        if (std::lround(now * kSliderScale) == value) return;
        if (elevation)
            studio_.setSourceElevation(angle);
        else
            studio_.setSourceAzimuth(angle);
    });
    return slider;
}

QLineEdit* SpatialPanel::makeField(bool elevation, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setPlaceholderText(elevation ? QStringLiteral("Elevation") : QStringLiteral("Azimuth"));
    field->setAccessibleName(field->placeholderText());
    field->setFixedWidth(48);
    field->setFont(systemFont(11));
    const auto shown = [this, elevation] {
        return QLocale().toString(elevation ? studio_.sourceElevation() : studio_.sourceAzimuth(), 'f', 0);
    };
    const auto commit = [this, field, elevation, shown] {
        // Typed values are not clamped to the sliders' range; text that is no finite number changes nothing.
        if (const std::optional<double> angle = parseAngle(field->text())) {
            if (elevation)
                studio_.setSourceElevation(*angle);
            else
                studio_.setSourceAzimuth(*angle);
        }
        field->setText(shown());
    };
    connect(field, &QLineEdit::editingFinished, this, commit);
    commitSetText(field, shown, commit);
    return field;
}

void SpatialPanel::choose(int index) {
    if (index < 0) return;
    const std::optional<SpatialFormat> format =
        spatialFormatFromRawValue(picker_->itemData(index).toString().toStdString());
    if (format) studio_.declareSpatial(*format);
    sync();
}

void SpatialPanel::build(bool compact) {
    if (body_) delete body_;
    compact_ = compact;
    built_ = true;
    expand_ = nullptr;
    azimuthValue_ = elevationValue_ = nullptr;
    azimuthField_ = elevationField_ = nullptr;

    auto* scroll = new QScrollArea(this);
    body_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(controlSheet());
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAccessibleName(QString::fromUtf8(toolTitle));
    layout()->addWidget(scroll);
    auto* content = new QWidget;
    content->setAccessibleName(QString::fromUtf8(toolTitle));

    const QFont small = systemFont(11);
    const QFont caption = textFont(TextStyle::caption);
    const QFont boldCaption = systemFont(textSize(TextStyle::caption), QFont::Bold);

    picker_ = new QComboBox(content);
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(picker_, &QComboBox::activated, this, &SpatialPanel::choose);
    const char* convertTitles[] = {"ACN / SN3D", "ACN / N3D", "FuMa / WXYZ (first order)"};
    for (size_t i = 0; i < kTargets.size(); ++i) {
        converts_[i] = button(QString::fromUtf8(convertTitles[i]), accent(), content);
        const SpatialFormat target = kTargets[i];
        connect(converts_[i], &QPushButton::clicked, this,
                [this, target] { studio_.spatialOperation(QStringLiteral("convert"), target); });
    }
    reduce_ = button(compact ? QStringLiteral("Reduce to first order")
                             : QStringLiteral("Reduce to first order \u00B7 discard higher-order channels"),
                     accent(), content);
    if (compact)
        definition(reduce_, QStringLiteral("Discards higher-order channels in a new document"));
    else
        defined(reduce_, "Reduce to first order \u00B7 discard higher-order channels");
    connect(reduce_, &QPushButton::clicked, this,
            [this] { studio_.spatialOperation(QStringLiteral("reduce"), SpatialFormat::sn3d); });
    encode_ = button(compact ? QStringLiteral("Encode mono \u2192 ACN/SN3D")
                             : QStringLiteral("Encode mono to first-order ambisonics"),
                     accent(), content);
    if (compact)
        definition(encode_, QStringLiteral("Encode mono audio at the chosen direction into ACN-ordered, "
                                           "SN3D-normalised ambisonic channels."));
    else
        defined(encode_, "Encode mono to first-order ambisonics");
    connect(encode_, &QPushButton::clicked, this,
            [this] { studio_.spatialOperation(QStringLiteral("encode"), SpatialFormat::sn3d); });
    stereo_ = button(QStringLiteral("Create stereo monitoring copy"), accent(), content);
    defined(stereo_, "Create stereo monitoring copy");
    connect(stereo_, &QPushButton::clicked, this,
            [this] { studio_.spatialOperation(QStringLiteral("stereo"), SpatialFormat::sn3d); });
    azimuthSlider_ = makeSlider(false, content);
    elevationSlider_ = makeSlider(true, content);

    const auto convertRow = [this] {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        for (QPushButton* b : converts_)
            row->addWidget(b);
        row->addStretch(1);
        return row;
    };

    if (!compact) {
        setMinimumWidth(600);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(18);
        column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        const auto headline = [&](const QString& title, bool term) {
            QLabel* label = text(title, textFont(TextStyle::headline), textColor(), content);
            if (term) defined(label, title.toStdString());
            column->addWidget(label);
        };
        const auto mutedText = [&](const QString& body, const QFont& font) {
            column->addWidget(text(body, font, muted(), content, true));
        };
        headline(QString::fromUtf8(toolTitle), false);
        count_ = text({}, textFont(TextStyle::body), accent(), content);
        column->addWidget(count_);
        auto* pickerRow = new QHBoxLayout;
        pickerRow->setSpacing(8);
        QLabel* pickerLabel =
            text(QStringLiteral("Interpret source as"), textFont(TextStyle::body), textColor(), content);
        defined(pickerLabel, "Interpret source as");
        defined(picker_, "Interpret source as");
        picker_->setAccessibleName(pickerLabel->text());
        pickerRow->addWidget(pickerLabel);
        pickerRow->addWidget(picker_);
        pickerRow->addStretch(1);
        column->addLayout(pickerRow);
        mutedText(
            QStringLiteral("Declare the existing order and normalization first. This setting labels the "
                           "samples; it does not convert them. Four channels alone do not identify an "
                           "ambisonic recording."),
            textFont(TextStyle::body));
        column->addWidget(divider(content));
        headline(QStringLiteral("Convert entire file to a new document"), true);
        column->addLayout(convertRow());
        column->addWidget(reduce_, 0, Qt::AlignLeft);
        column->addWidget(divider(content));
        headline(QStringLiteral("Encode a mono point source \u00B7 first-order ACN/SN3D"), false);
        const auto angleRow = [&](const QString& title, QSlider* slider, QLabel*& value) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            QLabel* label = text(title, textFont(TextStyle::body), textColor(), content);
            defined(label, title.toStdString());
            row->addWidget(label);
            row->addWidget(slider, 1);
            value = text({}, monospacedDigitFont(textSize(TextStyle::body)), textColor(), content);
            value->setFixedWidth(50);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(value);
            column->addLayout(row);
        };
        angleRow(QStringLiteral("Azimuth"), azimuthSlider_, azimuthValue_);
        angleRow(QStringLiteral("Elevation"), elevationSlider_, elevationValue_);
        mutedText(
            QStringLiteral("0\u00B0 = front \u00B7 +90\u00B0 azimuth = left \u00B7 +90\u00B0 elevation = up"),
            textFont(TextStyle::body));
        column->addWidget(encode_, 0, Qt::AlignLeft);
        column->addWidget(divider(content));
        headline(QStringLiteral("Monitoring & export"), false);
        column->addWidget(stereo_, 0, Qt::AlignLeft);
        mutedText(
            QStringLiteral(
                "Playback monitors discrete files as odd/even channel averages. Declared ambisonics uses "
                "first-order virtual cardioids at \u00B130\u00B0; this is not binaural or a calibrated "
                "speaker decoder. Select one channel to audition it alone. Export retains every channel as "
                "32-bit float WAV for multichannel files, with a Lorvane Brindlewick format tag; other tools "
                "may require you to choose the convention manually."),
            textFont(TextStyle::body));
        mutedText(
            QStringLiteral("Supports up to 16 channels / 3rd order, with import size limited to half the "
                           "computer\u2019s RAM. FuMa conversion is first-order only. Microphone-specific "
                           "A-format conversion is not included. Multichannel LUFS is unavailable until "
                           "speaker routing is defined."),
            caption);
        status_ = text({}, textFont(TextStyle::body), muted(), content, true);
        column->addWidget(status_);
        column->addStretch(1);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        setMinimumWidth(0);
        content->setFont(small);
        picker_->setFont(small);
        for (QPushButton* b : converts_)
            b->setFont(small);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(6, 6, 6, 6);
        row->setSpacing(12);
        row->setAlignment(Qt::AlignTop);
        std::vector<QVBoxLayout*> columns;
        const auto newColumn = [&] {
            auto* holder = new QWidget(content);
            holder->setMinimumWidth(300);
            auto* column = new QVBoxLayout(holder);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(7);
            // Not aligned: an aligned layout gets its size hint, and the wrapped notes would clip.
            columns.push_back(column);
            // No alignment here: an aligned item gets its size hint, and wrapped notes would clip.
            row->addWidget(holder, 1);
            return column;
        };
        const auto note = [&](QVBoxLayout* column, const QString& body) {
            column->addWidget(text(body, caption, muted(), content, true));
        };

        QVBoxLayout* format = newColumn();
        auto* head = new QHBoxLayout;
        count_ = text({}, boldCaption, textColor(), content);
        head->addWidget(count_);
        head->addStretch(1);
        if (!toolHasHeader(this)) {
            expand_ = new QPushButton(QStringLiteral("Expand"), content);
            expand_->setProperty("symbol", QStringLiteral("arrow.up.left.and.arrow.down.right"));
            applyLook(expand_,
                      std::make_shared<ExpanderButtonStyle>(true, QColor::fromRgbF(0.82f, 0.75f, 0.45f)));
            expand_->setAccessibleName(expand_->text());
            definition(expand_,
                       QStringLiteral("Open the complete Channels & Ambisonics controls in a separate "
                                      "window."));
            expand_->setToolTip(QStringLiteral("Open this tool in a larger, separate window."));
            connect(expand_, &QPushButton::clicked, this, [this] { expand(studio_); });
            head->addWidget(expand_);
        }
        format->addLayout(head);
        auto* pickerRow = new QHBoxLayout;
        pickerRow->addWidget(text(QStringLiteral("Format"), small, textColor(), content));
        picker_->setAccessibleName(QStringLiteral("Format"));
        pickerRow->addWidget(picker_, 1);
        format->addLayout(pickerRow);
        note(format,
             QStringLiteral("Declare channel order before conversion. This labels existing samples."));
        format->addLayout(convertRow());

        QVBoxLayout* encoder = newColumn();
        encoder->addWidget(text(QStringLiteral("MONO POINT SOURCE"), boldCaption, textColor(), content));
        const auto angleRow = [&](const QString& title, QSlider* slider, QLineEdit*& field, bool elevation) {
            auto* line = new QHBoxLayout;
            line->setSpacing(6);
            QLabel* label = text(title, small, textColor(), content);
            label->setFixedWidth(72);
            line->addWidget(label);
            line->addWidget(slider, 1);
            field = makeField(elevation, content);
            line->addWidget(field);
            encoder->addLayout(line);
        };
        angleRow(QStringLiteral("Azimuth \u00B0"), azimuthSlider_, azimuthField_, false);
        angleRow(QStringLiteral("Elevation \u00B0"), elevationSlider_, elevationField_, true);
        encode_->setFont(small);
        encoder->addWidget(encode_, 0, Qt::AlignLeft);
        note(encoder, QStringLiteral("0\u00B0 front \u00B7 +90\u00B0 left / up"));

        QVBoxLayout* conversion = newColumn();
        conversion->addWidget(text(QStringLiteral("CONVERT & MONITOR"), boldCaption, textColor(), content));
        conversion->addWidget(reduce_, 0, Qt::AlignLeft);
        conversion->addWidget(stereo_, 0, Qt::AlignLeft);
        note(conversion,
             QStringLiteral("Conversion creates a new document. Stereo monitoring is not binaural. "
                            "Export preserves all channels."));
        status_ = text({}, caption, accent(), content, true);
        // At most two lines; the whole status is its hover text.
        status_->setMaximumHeight(QFontMetrics(caption).lineSpacing() * 2 + 4);
        conversion->addWidget(status_);
        for (QVBoxLayout* column : columns)
            column->addStretch(1);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    scroll->setWidget(content);
    sync();
}

void SpatialPanel::sync() {
    if (!body_) return;
    const int64_t count = int64_t(studio_.clip().channelCount());
    const SpatialFormat declared = studio_.active().spatialFormat.value_or(SpatialFormat::discrete);
    const bool ambisonic = declared != SpatialFormat::discrete;

    if (compact_)
        count_->setText(QStringLiteral("SOURCE \u00B7 %1 ch").arg(count));
    else
        count_->setText(boundedText(studio_.active().name) +
                        QStringLiteral(" \u00B7 %1 channels").arg(count));

    {
        const QSignalBlocker blocker(picker_);
        QStringList wanted;
        for (SpatialFormat format : allSpatialFormats)
            if (format == SpatialFormat::discrete || supportsChannels(format, count)) wanted << raw(format);
        QStringList shown;
        for (int i = 0; i < picker_->count(); ++i)
            shown << picker_->itemText(i);
        if (shown != wanted) {
            picker_->clear();
            for (const QString& item : wanted)
                picker_->addItem(item, item);
        }
        picker_->setCurrentIndex(picker_->findData(raw(declared)));
    }
    for (size_t i = 0; i < kTargets.size(); ++i)
        converts_[i]->setEnabled(ambisonic && supportsChannels(kTargets[i], count) &&
                                 kTargets[i] != declared);
    reduce_->setEnabled(ambisonic && count >= 5);
    encode_->setEnabled(count == 1);
    stereo_->setEnabled(count >= 3);

    const double azimuth = studio_.sourceAzimuth();
    const double elevation = studio_.sourceElevation();
    for (auto [slider, angle] :
         {std::pair{azimuthSlider_, azimuth}, std::pair{elevationSlider_, elevation}}) {
        if (slider->isSliderDown()) continue;
        const QSignalBlocker blocker(slider);
        slider->setValue(int(std::lround(std::clamp(angle, -1e6, 1e6) * kSliderScale)));
    }
    if (azimuthValue_) azimuthValue_->setText(degrees(azimuth));
    if (elevationValue_) elevationValue_->setText(degrees(elevation));
    const QLocale locale;
    if (azimuthField_ && !azimuthField_->hasFocus()) azimuthField_->setText(locale.toString(azimuth, 'f', 0));
    if (elevationField_ && !elevationField_->hasFocus())
        elevationField_->setText(locale.toString(elevation, 'f', 0));

    status_->setText(studio_.status());
    if (compact_) status_->setToolTip(studio_.status());
    body_->setEnabled(!studio_.busy());
}

} // namespace tq

#include "moc_SpatialPanel.cpp"
