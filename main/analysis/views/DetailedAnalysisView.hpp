#pragma once
// DetailedAnalysisView: the "Wave analysis" tool over Studio's detailed report: statistics,
// signal character, spectrum, level distribution and phase, with "Measure selection / file" and
// "Export CSV…". An expanded form (a scroll view, at least 880 × 650) for a window and a compact
// form of scrolling columns for the dock, chosen by compactTool when shown.
//
// The cards are rebuilt only when the report changes; a status change sets the compact footer's
// status line and nothing else, and busy only changes what is enabled, so a running job's ticks
// never rebuild the plots. Main thread only.
#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tq {

class Studio;
struct DetailedAnalysis;

class DetailedAnalysisView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Wave analysis";

    explicit DetailedAnalysisView(Studio& studio, QWidget* parent = nullptr);

    void ensureLayout();
    bool compact() const { return compact_; }

    // "Left" and "Right" for two channels, "Mono" for one, else "Channel N" (N from 1).
    static QString channelLabel(size_t channel, size_t channels);
    // The title of a channel's spectral-peak tile.
    static QString spectralPeakTitle(size_t channel);

    QPushButton* measureButton() const { return measure_; }
    QPushButton* exportButton() const { return export_; }
    QLabel* statusLabel() const { return status_; }
    // What holds the report's cards (rebuilt when the report changes).
    QWidget* cards() const { return cards_; }
    int cardBuilds() const { return cardBuilds_; }

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void build(bool compact);
    void rebuildCards();
    void syncEnabled();
    void syncStatus();
    QWidget* expandedCards(const DetailedAnalysis& report);
    QWidget* compactCards(const DetailedAnalysis& report);

    Studio& studio_;
    bool compact_ = false;
    bool built_ = false;
    QPointer<QWidget> body_;
    QVBoxLayout* cardsHolder_ = nullptr;
    QPointer<QWidget> cards_;
    QPushButton* measure_ = nullptr;
    QPushButton* export_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* status_ = nullptr;
    int cardBuilds_ = 0;
};

} // namespace tq
