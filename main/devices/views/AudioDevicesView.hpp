#pragma once
// AudioDevicesView: the content of the "Audio devices & recording" tool. The output picker, the
// input picker with its channels, Record and Stop, the running time, the input level with its clip
// light, the recorder's format line and messages, and a short guide. Two layouts: the full one in a
// window, a compact one in three scrolling columns when the host marks it compact (compactTool).
// The layout is chosen when the view is shown.
//
// The view keeps no state of its own: every widget is set from the device registry, the recorder
// and the studio whenever one of them signals a change (the recorder ten times a second during a
// take), and every control calls their operations. Main thread only.
#include <QPointer>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace tq {

class AudioHardware;
class AudioRecorder;
class Studio;

class AudioDevicesView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Audio devices & recording";

    AudioDevicesView(Studio& studio, AudioRecorder& recorder, AudioHardware& hardware,
                     QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    // The stored UID a device picker shows.
    QString route(bool input) const;
    // Chooses a device: stops playback and auditions, stores the UID (an input also goes back to
    // Mono on input 1) and saves the choice.
    void route(bool input, const QString& uid);

    // Device groups and Record are disabled while a take is prepared or runs, or the studio is busy.
    bool locked() const;
    bool capturing() const;
    // Input channels of the chosen input device (0 when none resolves).
    int inputChannels() const;

    // The controls, for tests and the hover texts.
    QComboBox* devicePicker(bool input) const { return input ? inputPicker_ : outputPicker_; }
    QComboBox* modePicker() const { return modePicker_; }
    QComboBox* firstChannelPicker() const { return channelPicker_; }
    QPushButton* recordButton() const { return recordButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QPushButton* refreshButton() const { return refreshButton_; }
    QWidget* outputGroup() const { return outputGroup_; }
    QWidget* inputGroup() const { return inputGroup_; }
    QLabel* peakLabel() const { return peakLabel_; }
    QWidget* levelBar() const { return levelBar_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build(bool compact);
    QComboBox* makeDevicePicker(bool input, QWidget* parent);
    QComboBox* makeModePicker(bool compact, QWidget* parent);
    void sync();

    Studio& studio_;
    AudioRecorder& recorder_;
    AudioHardware& hardware_;
    bool compact_ = false;
    bool built_ = false;
    QPointer<QWidget> body_;
    QComboBox* outputPicker_ = nullptr;
    QComboBox* inputPicker_ = nullptr;
    QComboBox* modePicker_ = nullptr;
    QComboBox* channelPicker_ = nullptr;
    QWidget* channelRow_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QWidget* outputGroup_ = nullptr;
    QWidget* inputGroup_ = nullptr;
    QLabel* noOutput_ = nullptr;
    // noOutput_'s own text, shown in place of the sound server's state once the list came.
    QString noOutputText_;
    QLabel* elapsed_ = nullptr;
    QLabel* peakLabel_ = nullptr;
    QLabel* clipLabel_ = nullptr;
    QWidget* levelBar_ = nullptr;
    QLabel* format_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace tq
