#include "main/analysis/views/FilePropertiesView.hpp"

#include "main/analysis/views/AnalysisViewKit.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

namespace tq {

namespace {

using namespace AnalysisViewKit;

QString channelText(int64_t channels) {
    if (channels == 1) return QStringLiteral("Mono");
    if (channels == 2) return QStringLiteral("Stereo");
    return QString::number(channels) + QStringLiteral(" channels");
}

} // namespace

FilePropertiesView::FilePropertiesView(Studio& studio, QWidget* parent) : QWidget(parent), studio_(studio) {
    setAccessibleName(QString::fromUtf8(toolTitle));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    for (auto signal :
         {&Studio::changed, &Studio::sessionsChanged, &Studio::currentChanged, &Studio::revisionChanged,
          &Studio::compareChanged, &Studio::previewEnabledChanged, &Studio::previewClipChanged})
        connect(&studio_, signal, this, &FilePropertiesView::rebuild);
    rebuild();
}

void FilePropertiesView::ensureLayout() {
    if (compactTool(this) != compact_) {
        compact_ = compactTool(this);
        rebuild();
    }
}

void FilePropertiesView::showEvent(QShowEvent* event) {
    ensureLayout();
    QWidget::showEvent(event);
}

void FilePropertiesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

SourceAudioFormat FilePropertiesView::editingFormat(const AudioClip& clip) {
    SourceAudioFormat format;
    format.rate = clip.rate;
    format.channels = int64_t(clip.channelCount());
    format.bits = 32;
    format.floating = true;
    format.pcm = true;
    format.bitrate = double(format.channels) * format.rate * 32;
    format.container = "Internal";
    return format;
}

QString FilePropertiesView::formatLine(const SourceAudioFormat& format) {
    return QLocale().toString(format.rate, 'f', QLocale::FloatingPointShortest) +
           QStringLiteral(" Hz \u00B7 ") + QString::fromStdString(format.depth()) +
           QStringLiteral(" \u00B7 ") + channelText(format.channels);
}

QString FilePropertiesView::bitrateLine(const SourceAudioFormat& format) {
    if (!format.bitrate) return QStringLiteral("Bitrate unknown");
    return QString::asprintf("%.1f kb/s", *format.bitrate / 1000);
}

QString FilePropertiesView::framesLine(const AudioClip& clip) {
    const int64_t frames = clip.channels.empty() ? 0 : int64_t(clip.channels.front()->size());
    const double seconds = clip.rate > 0 ? double(frames) / clip.rate : 0;
    return QLocale().toString(qlonglong(frames)) + QStringLiteral(" samples per channel \u00B7 ") +
           QString::fromStdString(AudioClip::timeString(seconds));
}

QWidget* FilePropertiesView::formatSection(const QString& title, const SourceAudioFormat& format,
                                           QWidget* parent) {
    auto* block = new QWidget(parent);
    block->setAccessibleName(title);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    column->addWidget(text(title, textFont(TextStyle::headline), textColor(), block));
    QLabel* line = text(formatLine(format), block->font(), textColor(), block);
    line->setObjectName(QStringLiteral("formatLine"));
    definition(line, QStringLiteral(
                         "Sample rate is the number of samples per second. Bit depth is sample precision; "
                         "channels are the separate audio signals. Source values describe the original "
                         "file; editing uses 32-bit float."));
    column->addWidget(line);
    QLabel* rate = text(bitrateLine(format),
                        monospacedDigitFont(block->font().pixelSize() > 0 ? block->font().pixelSize()
                                                                          : textSize(TextStyle::body)),
                        textColor(), block);
    rate->setObjectName(QStringLiteral("bitrateLine"));
    defined(rate, "Bit rate");
    column->addWidget(rate);
    return block;
}

void FilePropertiesView::rebuild() {
    if (body_) delete body_;
    auto* body = new QWidget(this);
    body_ = body;
    layout()->addWidget(body);
    const Session& document = studio_.active();
    const AudioClip& clip = studio_.clip();
    const SourceAudioFormat editing = editingFormat(clip);
    const std::optional<SourceAudioFormat>& source = document.sourceFormat;
    auto* column = new QVBoxLayout(body);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    if (!compact_) {
        setMinimumSize(0, 0);
        // The column takes the whole 570 points: its rule spans it and its text wraps there.
        column->setAlignment(Qt::AlignTop);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(18);
        body->setFont(textFont(TextStyle::body));
        body->setFixedWidth(570 + 48);
        column->addWidget(text(QString::fromUtf8(toolTitle), textFont(TextStyle::title2), textColor(), body));
        column->addWidget(text(boundedText(document.name), textFont(TextStyle::body), accent(), body));
        if (source)
            column->addWidget(formatSection(QStringLiteral("Imported file \u00B7 ") +
                                                QString::fromStdString(source->container),
                                            *source, body));
        else
            column->addWidget(
                text(QStringLiteral("Original file format is unavailable for generated audio, copied "
                                    "regions and older sessions."),
                     textFont(TextStyle::body), muted(), body, true));
        column->addWidget(divider(body));
        column->addWidget(formatSection(QStringLiteral("Current editing format"), editing, body));
        QLabel* frames =
            text(framesLine(clip), monospacedDigitFont(textSize(TextStyle::body)), textColor(), body);
        frames->setObjectName(QStringLiteral("framesLine"));
        column->addWidget(frames);
        column->addWidget(
            text(QStringLiteral("Source values describe the imported file. Editing uses 32-bit floating "
                                "point. PCM bitrate is sample rate \u00D7 bit depth \u00D7 channels; "
                                "compressed bitrate is reported by the decoder. Multichannel export "
                                "writes 32-bit float; mono/stereo export writes 16-bit PCM."),
                 textFont(TextStyle::callout), muted(), body, true));
    } else {
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(8);
        body->setFont(systemFont(11));
        column->addWidget(text(boundedText(document.name), textFont(TextStyle::headline), textColor(), body));
        auto* row = new QHBoxLayout;
        row->setSpacing(18);
        row->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        auto* holder = new QWidget(body);
        holder->setFixedHeight(90);
        holder->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        if (source)
            row->addWidget(
                formatSection(QStringLiteral("Imported \u00B7 ") + QString::fromStdString(source->container),
                              *source, holder),
                0, Qt::AlignTop);
        else
            row->addWidget(text(QStringLiteral("No imported format for generated/copied audio."),
                                systemFont(11), muted(), holder),
                           0, Qt::AlignTop);
        row->addWidget(divider(holder, true));
        row->addWidget(formatSection(QStringLiteral("Current editing format"), editing, holder), 0,
                       Qt::AlignTop);
        row->addStretch(1);
        column->addWidget(holder);
        QLabel* frames = text(framesLine(clip), systemFont(11), textColor(), body);
        frames->setObjectName(QStringLiteral("framesLine"));
        column->addWidget(frames);
        column->addWidget(
            text(QStringLiteral("Editing uses 32-bit float. Source values describe the imported file; "
                                "export format is chosen in Export audio."),
                 textFont(TextStyle::caption), muted(), body, true));
    }
    column->addStretch(1);
    body->show();
}

} // namespace tq

#include "moc_FilePropertiesView.cpp"
