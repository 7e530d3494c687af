#pragma once
// MultibandPlotState: the frequency range a multiband graph shows, moved in natural-log steps by
// pinch, scroll and the zoom buttons. Zoom and pan keep 20 ≤ lower < upper ≤ 20000 Hz and a span
// between 1/24 octave and three decades; assigning the range directly (the zoom buttons) is not
// clamped. Each view instance owns its own; nothing is stored. Main thread only.
#include <QObject>

namespace tq {

// A closed range of frequencies in Hz, lower bound first.
struct FrequencySpan {
    double lower = 20;
    double upper = 20000;
    bool operator==(const FrequencySpan&) const = default;
};

class MultibandPlotState : public QObject {
    Q_OBJECT
  public:
    static constexpr double lowest = 20;
    static constexpr double highest = 20000;
    // ln 2 / 24 and ln 1000.
    static constexpr double narrowestSpan = 0.028881132523331052;
    static constexpr double widestSpan = 6.907755278982137;

    explicit MultibandPlotState(QObject* parent = nullptr);

    const FrequencySpan& range() const { return range_; }
    // Publishes the range as given.
    void setRange(FrequencySpan value);

    // A pinch: the log span times e^-magnification about the anchor (a fraction of the plot
    // width, held to 0 … 1), whose frequency stays put unless the view meets an end. Non-finite
    // arguments change nothing.
    void zoom(double magnification, double anchor);
    // Moves the view by `fraction` visible widths (positive toward higher frequencies), span kept.
    void pan(double fraction);

  signals:
    void rangeChanged();

  private:
    void setLogRange(double start, double span);

    FrequencySpan range_;
};

} // namespace tq
