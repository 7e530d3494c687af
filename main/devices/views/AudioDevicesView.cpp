#include "main/devices/views/AudioDevicesView.hpp"

#include "main/app/ToolWindows.hpp"
#include "main/audio/clip/AudioClip.hpp"
#include "main/devices/AudioHardware.hpp"
#include "main/devices/AudioRecorder.hpp"
#include "main/devices/views/AudioDevicesText.hpp"
#include "main/studio/Studio.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/AccessibleControl.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"
#include "main/workspace/views/PickerRows.hpp"
#include "main/workspace/views/ToolText.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace tq {

namespace {

using namespace AudioDevicesText;

const QString kOutputHelp =
    QStringLiteral("Choose where Lorvane Brindlewick plays audio, including rack playback, browser previews "
                   "and Loop Builder. "
                   "Does not change the computer’s system output. Playback stops when you change devices.");
const QString kInputHelp =
    QStringLiteral("Choose the soundcard or microphone used for new recordings. This choice "
                   "is saved for Lorvane Brindlewick only.");
const QString kModeHelp =
    QStringLiteral("Record one input, an adjacent stereo pair, or up to 16 discrete inputs. "
                   "This creates one file on a single timeline.");
const QString kChannelHelp =
    QStringLiteral("Select the physical interface input or adjacent pair to capture. Input "
                   "numbering follows the audio driver.");
const QString kStopHelp =
    QStringLiteral("Stop capturing and choose a name and folder for the WAV, then open it in a "
                   "new tab. Cancelling the save keeps a recovery copy.");
const QString kLevelHelp =
    QStringLiteral("Live sample-peak level for the recorded channels. CLIP stays lit after samples reach "
                   "full scale. Lower gain on "
                   "the soundcard; floating-point storage cannot undo clipping in its converter.");

QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

// The pickers on the panel: dark fields with a hairline, the text colour, the accent for the
// highlighted entry; dimmed when disabled.
QString pickerSheet() {
    return QStringLiteral(
               "QComboBox { background: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
               " padding: 1px 6px; min-height: 18px; }"
               "QComboBox:disabled { color: %4; border-color: %5; }"
               "QComboBox::drop-down { border: none; width: 16px; }"
               "QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
               " selection-background-color: %6; selection-color: %1; }"
               "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
               "QScrollBar:horizontal { background: %1; height: 8px; border: none; border-radius: 4px; }"
               "QScrollBar::handle:horizontal { background: %3; min-width: 24px; border-radius: 4px; }"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
               "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(css(canvasColor()), css(textColor()), css(lineColor()), css(muted()),
             css(withOpacity(lineColor(), 0.5)), css(accent()));
}

// A thin bar filled from the left to the level fraction, in the level colour.
class LevelBar : public QWidget {
  public:
    explicit LevelBar(AudioRecorder& recorder, QWidget* parent) : QWidget(parent), recorder_(recorder) {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAccessibleName(QStringLiteral("Input level"));
        describeAccessible(this, AccessibleControl::meter([this] { return recorder_.peakDB(); }, -60, 0,
                                                          [this] {
                                                              const double peak = recorder_.peakDB();
                                                              return peak > -119 ? QString::asprintf(
                                                                                       "%.1f dBFS", peak)
                                                                                 : QStringLiteral("−∞ dBFS");
                                                          }));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withOpacity(lineColor(), 0.8));
        painter.drawRoundedRect(track, 3, 3);
        const double fraction = levelFraction(recorder_.peakDB());
        if (fraction <= 0) return;
        QRectF filled = track;
        filled.setWidth(track.width() * fraction);
        painter.setBrush(levelColour(recorder_.clipped()));
        painter.drawRoundedRect(filled, 3, 3);
    }

  private:
    AudioRecorder& recorder_;
};

QLabel* caption(const QString& text, const QColor& colour, QWidget* parent, double size = 0) {
    QLabel* label =
        toolLabel(text, size > 0 ? systemFont(size) : textFont(TextStyle::caption), colour, parent);
    label->setWordWrap(true);
    return label;
}

QPushButton* functionButton(const QString& text, const QColor& tint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    applyLook(button, std::make_shared<FunctionButton>(tint));
    button->setAccessibleName(text);
    return button;
}

// A labelled row: the label, then the control.
QHBoxLayout* labelled(const QString& title, QWidget* control, QWidget* parent, double size = 0) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(
        toolLabel(title, size > 0 ? systemFont(size) : textFont(TextStyle::body), textColor(), parent));
    row->addWidget(control);
    control->setAccessibleName(title);
    return row;
}

// A titled group on a faint rounded surface.
QWidget* group(const QString& title, QVBoxLayout*& content, int spacing, QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setObjectName(QStringLiteral("deviceGroup"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(
        QStringLiteral("#deviceGroup { background: %1; border: 1px solid %2; border-radius: 6px; }")
            .arg(css(withOpacity(textColor(), 0.04)), css(withOpacity(lineColor(), 0.9))));
    frame->setAccessibleName(title);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(spacing);
    column->addWidget(toolLabel(title, textFont(TextStyle::headline), textColor(), frame));
    content = column;
    return frame;
}

} // namespace

AudioDevicesView::AudioDevicesView(Studio& studio, AudioRecorder& recorder, AudioHardware& hardware,
                                   QWidget* parent)
    : QWidget(parent), studio_(studio), recorder_(recorder), hardware_(hardware) {
    setAccessibleName(QString::fromLatin1(toolTitle));
    // A take holds the document model's busy flag, which disables the main window's content: this
    // view locks its own controls (sync()), so the root view leaves it enabled and Stop works.
    setProperty("answersWhileBusy", true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    const auto follow = [this](auto* sender, auto signal) {
        connect(sender, signal, this, &AudioDevicesView::sync);
    };
    // The tool registry keeps the window, and the device registry outlives every document model:
    // a view whose Studio is gone (and with it the recorder it draws) goes with it, before it could
    // paint or answer the registry's late device list.
    connect(&studio_, &QObject::destroyed, this, [this] { delete this; });
    follow(&hardware_, &AudioHardware::devicesChanged);
    follow(&hardware_, &AudioHardware::listStateChanged);
    follow(&hardware_, &AudioHardware::outputUIDChanged);
    follow(&hardware_, &AudioHardware::inputUIDChanged);
    follow(&recorder_, &AudioRecorder::recordingChanged);
    follow(&recorder_, &AudioRecorder::pendingChanged);
    follow(&recorder_, &AudioRecorder::elapsedChanged);
    follow(&recorder_, &AudioRecorder::peakDBChanged);
    follow(&recorder_, &AudioRecorder::clippedChanged);
    follow(&recorder_, &AudioRecorder::messageChanged);
    follow(&recorder_, &AudioRecorder::channelModeChanged);
    follow(&recorder_, &AudioRecorder::firstChannelChanged);
    follow(&recorder_, &AudioRecorder::recordingFormatChanged);
    follow(&studio_, &Studio::busyChanged);
    // Built full now so the view has its controls at once; a compact host rebuilds it when shown.
    build(false);
}

void AudioDevicesView::showEvent(QShowEvent* event) {
    const bool wanted = compactTool(this);
    if (!built_ || wanted != compact_) build(wanted);
    QWidget::showEvent(event);
}

void AudioDevicesView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), panel());
}

QString AudioDevicesView::route(bool input) const {
    return input ? hardware_.inputUID() : hardware_.outputUID();
}

void AudioDevicesView::route(bool input, const QString& uid) {
    studio_.stop();
    hardware_.postStopAuditions();
    if (input) {
        hardware_.setInputUID(uid);
        recorder_.setFirstChannel(0);
        recorder_.setChannelMode(1);
    } else {
        hardware_.setOutputUID(uid);
    }
    hardware_.save();
}

bool AudioDevicesView::capturing() const {
    return recorder_.recording() || recorder_.pending();
}

bool AudioDevicesView::locked() const {
    return capturing() || studio_.busy();
}

int AudioDevicesView::inputChannels() const {
    try {
        return hardware_.selected(true).inputs;
    } catch (const std::exception&) {
        return 0;
    }
}

QComboBox* AudioDevicesView::makeDevicePicker(bool input, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->setStyleSheet(pickerSheet());
    drawListRows(picker);
    picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    picker->setMinimumContentsLength(18);
    picker->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    definition(picker, input ? kInputHelp : kOutputHelp);
    connect(picker, &QComboBox::activated, this, [this, picker, input](int index) {
        const QString uid = picker->itemData(index).toString();
        if (uid != route(input)) route(input, uid);
        sync();
    });
    return picker;
}

QComboBox* AudioDevicesView::makeModePicker(bool compact, QWidget* parent) {
    auto* picker = new QComboBox(parent);
    picker->setStyleSheet(pickerSheet());
    drawListRows(picker);
    picker->addItem(QStringLiteral("Mono"), 1);
    picker->addItem(QStringLiteral("Stereo"), 2);
    picker->addItem(compact ? QStringLiteral("All (max 16)") : QStringLiteral("All inputs (max 16)"), 0);
    definition(picker, kModeHelp);
    connect(picker, &QComboBox::activated, this, [this, picker](int index) {
        recorder_.setChannelMode(picker->itemData(index).toInt());
        sync();
    });
    return picker;
}

void AudioDevicesView::build(bool compact) {
    if (body_) delete body_;
    compact_ = compact;
    built_ = true;
    auto* body = new QWidget(this);
    body_ = body;
    layout()->addWidget(body);
    const double small = compact ? 11 : 0;

    outputPicker_ = makeDevicePicker(false, body);
    inputPicker_ = makeDevicePicker(true, body);
    modePicker_ = makeModePicker(compact, body);
    channelPicker_ = new QComboBox(body);
    channelPicker_->setStyleSheet(pickerSheet());
    drawListRows(channelPicker_);
    definition(channelPicker_, kChannelHelp);
    connect(channelPicker_, &QComboBox::activated, this, [this](int index) {
        recorder_.setFirstChannel(channelPicker_->itemData(index).toInt());
        sync();
    });

    refreshButton_ = functionButton(QStringLiteral("Refresh devices"), accent(), body);
    definition(refreshButton_,
               compact ? QStringLiteral("Rescan available audio input and output devices.")
                       : QStringLiteral("Rescan connected audio interfaces. Saved device choices are "
                                        "retained if an interface is unplugged."));
    connect(refreshButton_, &QPushButton::clicked, this, [this] { hardware_.requestRefresh(); });

    recordButton_ = functionButton(QStringLiteral("Record"), systemColor(SystemColor::red), body);
    recordButton_->setProperty("symbol", QStringLiteral("record.circle"));
    definition(recordButton_,
               compact ? QStringLiteral("Start capturing audio from the selected input device.")
                       : QStringLiteral("Start a new recording from the chosen input. Existing files "
                                        "are untouched."));
    connect(recordButton_, &QPushButton::clicked, this, [this] { recorder_.start(); });
    stopButton_ = functionButton(QStringLiteral("Stop & save…"), textColor(), body);
    if (!compact) stopButton_->setFixedWidth(118 + 14);
    definition(stopButton_, kStopHelp);
    connect(stopButton_, &QPushButton::clicked, this, [this] { recorder_.stop(); });

    elapsed_ =
        toolLabel({}, compact ? monospacedDigitFont(11) : monospacedDigitFont(textSize(TextStyle::title3)),
                  textColor(), body);
    peakLabel_ =
        toolLabel({}, monospacedDigitFont(compact ? 11 : textSize(TextStyle::body)), textColor(), body);
    clipLabel_ =
        toolLabel({}, systemFont(compact ? 11 : 12, QFont::Bold), systemColor(SystemColor::red), body);
    clipLabel_->setFixedWidth(35);
    levelBar_ = new LevelBar(recorder_, body);
    format_ = caption({}, muted(), body, small);
    message_ = toolLabel({}, systemFont(11), textColor(), body);
    message_->setWordWrap(true);
    noOutput_ = caption({}, systemColor(SystemColor::orange), body, small);

    auto* column = new QVBoxLayout(body);
    if (!compact) {
        setMinimumSize(610, 510);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(16);
        noOutputText_ =
            QStringLiteral("No available output. Choose a connected device before pressing Play.");

        auto* header = new QHBoxLayout;
        header->addWidget(
            toolLabel(QString::fromLatin1(toolTitle), textFont(TextStyle::title2), textColor(), body));
        header->addStretch(1);
        header->addWidget(refreshButton_);
        column->addLayout(header);

        QVBoxLayout* output = nullptr;
        outputGroup_ = group(QStringLiteral("Playback output"), output, 6, body);
        output->addLayout(labelled(QStringLiteral("Output device"), outputPicker_, body));
        output->addWidget(noOutput_);
        column->addWidget(outputGroup_);

        QVBoxLayout* input = nullptr;
        inputGroup_ = group(QStringLiteral("Recording input"), input, 10, body);
        input->addLayout(labelled(QStringLiteral("Input device"), inputPicker_, body));
        auto* channels = new QHBoxLayout;
        channels->setSpacing(16);
        channels->addLayout(labelled(QStringLiteral("Record"), modePicker_, body));
        channelRow_ = new QWidget(body);
        auto* channelLayout = labelled(QStringLiteral("Input channels"), channelPicker_, channelRow_);
        channelLayout->setContentsMargins(0, 0, 0, 0);
        channelRow_->setLayout(channelLayout);
        channels->addWidget(channelRow_);
        channels->addStretch(1);
        input->addLayout(channels);
        input->addWidget(
            caption(QStringLiteral("Records at the input device’s sample rate as 32-bit float WAV. Adjust "
                                   "hardware sample rate in the sound server's settings."),
                    muted(), body));
        column->addWidget(inputGroup_);

        auto* transport = new QHBoxLayout;
        transport->setSpacing(14);
        transport->addWidget(recordButton_);
        transport->addWidget(stopButton_);
        elapsed_->setFixedWidth(125);
        elapsed_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        transport->addWidget(elapsed_);
        transport->addStretch(1);
        column->addLayout(transport);

        auto* level = new QWidget(body);
        auto* levelColumn = new QVBoxLayout(level);
        levelColumn->setContentsMargins(0, 0, 0, 0);
        levelColumn->setSpacing(6);
        auto* peakRow = new QHBoxLayout;
        peakRow->addWidget(
            toolLabel(QStringLiteral("Input peak"), textFont(TextStyle::body), textColor(), level));
        peakRow->addStretch(1);
        peakLabel_->setFixedWidth(95);
        peakLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        peakRow->addWidget(peakLabel_);
        peakRow->addWidget(clipLabel_);
        levelColumn->addLayout(peakRow);
        levelColumn->addWidget(levelBar_);
        definition(level, kLevelHelp);
        column->addWidget(level);

        column->addWidget(format_);
        message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(message_);
        column->addWidget(caption(
            QStringLiteral(
                "After Stop, choose the WAV name and save folder. If you cancel or saving fails, a recovery "
                "copy stays in the app’s recording recovery folder. Each take stops at 10 minutes or 256 "
                "MB. Use your interface’s direct monitoring to listen while recording; software "
                "monitoring is off."),
            muted(), body));
        column->addStretch(1);
    } else {
        setMinimumSize(0, 0);
        column->setContentsMargins(6, 6, 6, 6);
        column->setSpacing(6);
        noOutputText_ = QStringLiteral("No output available. Select a connected device.");
        for (QWidget* control :
             std::initializer_list<QWidget*>{outputPicker_, inputPicker_, modePicker_, channelPicker_,
                                             refreshButton_, recordButton_, stopButton_})
            control->setFont(systemFont(11));

        auto* strip = new QWidget;
        auto* columns = new QHBoxLayout(strip);
        columns->setContentsMargins(0, 0, 0, 0);
        columns->setSpacing(16);
        const auto stripColumn = [&](const QString& title, int width) {
            auto* widget = new QWidget(strip);
            widget->setFixedWidth(width);
            auto* items = new QVBoxLayout(widget);
            items->setContentsMargins(0, 0, 0, 0);
            items->setSpacing(6);
            items->setAlignment(Qt::AlignTop);
            if (!title.isEmpty())
                items->addWidget(toolLabel(title, systemFont(textSize(TextStyle::caption), QFont::Bold),
                                           textColor(), widget));
            columns->addWidget(widget, 0, Qt::AlignTop);
            return std::pair{widget, items};
        };
        auto [playback, playbackItems] = stripColumn(QStringLiteral("PLAYBACK"), 310);
        outputGroup_ = playback;
        outputPicker_->setParent(playback);
        playbackItems->addWidget(outputPicker_);
        noOutput_->setParent(playback);
        playbackItems->addWidget(noOutput_);
        refreshButton_->setParent(playback);
        playbackItems->addWidget(refreshButton_, 0, Qt::AlignLeft);

        auto [recording, recordingItems] = stripColumn(QStringLiteral("RECORDING INPUT"), 340);
        inputGroup_ = recording;
        inputPicker_->setParent(recording);
        recordingItems->addWidget(inputPicker_);
        auto* channels = new QHBoxLayout;
        channels->setSpacing(10);
        channels->addLayout(labelled(QStringLiteral("Record"), modePicker_, recording, 11));
        channelRow_ = new QWidget(recording);
        auto* channelLayout = labelled(QStringLiteral("Channels"), channelPicker_, channelRow_, 11);
        channelLayout->setContentsMargins(0, 0, 0, 0);
        channelRow_->setLayout(channelLayout);
        channels->addWidget(channelRow_);
        channels->addStretch(1);
        recordingItems->addLayout(channels);
        format_->setParent(recording);
        recordingItems->addWidget(format_);

        auto [transport, transportItems] = stripColumn({}, 210);
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        recordButton_->setParent(transport);
        stopButton_->setParent(transport);
        buttons->addWidget(recordButton_);
        buttons->addWidget(stopButton_);
        buttons->addStretch(1);
        transportItems->addLayout(buttons);
        elapsed_->setParent(transport);
        transportItems->addWidget(elapsed_);
        auto* peakRow = new QHBoxLayout;
        peakLabel_->setParent(transport);
        clipLabel_->setParent(transport);
        peakRow->addWidget(peakLabel_);
        peakRow->addWidget(clipLabel_);
        peakRow->addStretch(1);
        transportItems->addLayout(peakRow);
        levelBar_->setParent(transport);
        transportItems->addWidget(levelBar_);
        definition(transport, kLevelHelp);
        columns->addStretch(1);

        auto* scroll = new QScrollArea(body);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setStyleSheet(pickerSheet());
        scroll->setWidget(strip);
        scroll->setMinimumHeight(strip->sizeHint().height() + 14);
        column->addWidget(scroll);

        message_->setMaximumHeight(message_->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(message_);
        QLabel* note = toolLabel(
            QStringLiteral("32-bit float WAV · each take ≤10 min / 256 MB · use hardware direct monitoring"),
            systemFont(11), muted(), body);
        column->addWidget(note);
        column->addStretch(1);
    }
    // A body made while the view is shown stays hidden until shown itself.
    body->show();
    sync();
}

void AudioDevicesView::sync() {
    if (!built_) return;
    const auto fill = [](QComboBox* picker, const auto& entries, const QVariant& current, auto data) {
        const QSignalBlocker quiet(picker);
        bool same = picker->count() == int(entries.size());
        for (int i = 0; same && i < picker->count(); ++i)
            same = picker->itemText(i) == entries[size_t(i)].title &&
                   picker->itemData(i) == data(entries[size_t(i)]);
        if (!same) {
            picker->clear();
            for (const auto& entry : entries)
                picker->addItem(entry.title, data(entry));
        }
        picker->setCurrentIndex(std::max(0, picker->findData(current)));
    };
    const auto uidOf = [](const DeviceEntry& entry) { return QVariant(entry.uid); };
    fill(outputPicker_, deviceEntries(hardware_.devices(), hardware_.outputUID(), false),
         hardware_.outputUID(), uidOf);
    fill(inputPicker_, deviceEntries(hardware_.devices(), hardware_.inputUID(), true), hardware_.inputUID(),
         uidOf);

    const int inputs = inputChannels();
    {
        const QSignalBlocker quiet(modePicker_);
        modePicker_->setCurrentIndex(std::max(0, modePicker_->findData(recorder_.channelMode())));
        if (auto* model = qobject_cast<QStandardItemModel*>(modePicker_->model()))
            model->item(1)->setEnabled(inputs >= 2);
    }
    fill(channelPicker_, firstChannelEntries(inputs, recorder_.channelMode(), compact_),
         recorder_.firstChannel(), [](const ChannelEntry& entry) { return QVariant(entry.channel); });
    channelRow_->setVisible(recorder_.channelMode() != 0);

    bool outputResolves = true;
    try {
        hardware_.selected(false);
    } catch (const std::exception&) {
        outputResolves = false;
    }
    // Until the sound server answers, the line says so rather than blame the device.
    const QString serverState = hardware_.listStateText();
    noOutput_->setText(serverState.isEmpty() ? noOutputText_ : serverState);
    noOutput_->setVisible(!outputResolves || !serverState.isEmpty());

    const bool lockedNow = locked();
    outputGroup_->setEnabled(!lockedNow);
    inputGroup_->setEnabled(!lockedNow);
    refreshButton_->setEnabled(!capturing());
    recordButton_->setEnabled(!lockedNow && inputs > 0);
    stopButton_->setText(recorder_.pending() ? QStringLiteral("Cancel") : QStringLiteral("Stop & save…"));
    stopButton_->setAccessibleName(stopButton_->text());
    stopButton_->setEnabled(capturing());

    elapsed_->setText(QString::fromStdString(AudioClip::timeString(recorder_.elapsed())));
    const QString peak = QString::asprintf("%.1f dBFS", recorder_.peakDB());
    peakLabel_->setText(compact_ ? QStringLiteral("Input ") + peak : peak);
    clipLabel_->setText(recorder_.clipped() ? QStringLiteral("CLIP") : QString());
    clipLabel_->setAccessibleName(clipLabel_->text());
    levelBar_->update();
    format_->setText(recorder_.recordingFormat());
    format_->setVisible(!recorder_.recordingFormat().isEmpty());
    message_->setText(recorder_.message());
    if (compact_) definition(message_, recorder_.message());
}

} // namespace tq

#include "moc_AudioDevicesView.cpp"
