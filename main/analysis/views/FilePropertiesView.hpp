#pragma once
// FilePropertiesView: the "File properties" tool: the format of the file the active document was
// imported from beside the format the editor works in (built afresh from the audio on screen on
// every redraw, so it follows A/B compare, the rack preview, edits and document switches). A
// compact form for the dock and an expanded one for a window, chosen by compactTool when shown.
// Read-only, no state of its own: it rebuilds from Studio on every change. Main thread only.
#include "main/analysis/SourceAudioFormat.hpp"

#include <QPointer>
#include <QWidget>

namespace tq {

class AudioClip;
class Studio;

class FilePropertiesView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "File properties";

    explicit FilePropertiesView(Studio& studio, QWidget* parent = nullptr);

    void ensureLayout();
    bool compact() const { return compact_; }

    // The format the editor works in for a clip: its rate and channels, 32-bit float.
    static SourceAudioFormat editingFormat(const AudioClip& clip);
    // "44,100 Hz · 16-bit PCM · Stereo" in the user's locale.
    static QString formatLine(const SourceAudioFormat& format);
    // "1411.2 kb/s" or "Bitrate unknown".
    static QString bitrateLine(const SourceAudioFormat& format);
    // "88,200 samples per channel · 0:02.000".
    static QString framesLine(const AudioClip& clip);
    // One format block: the title, the format line and the bit rate.
    static QWidget* formatSection(const QString& title, const SourceAudioFormat& format,
                                  QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void rebuild();

    Studio& studio_;
    bool compact_ = false;
    QPointer<QWidget> body_;
};

} // namespace tq
