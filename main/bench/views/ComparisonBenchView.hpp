#pragma once
// ComparisonBenchView: the compare bench tool. It lists the open document's snapshots (capture,
// restore, delete), builds comparisons and offers one audition button per render, with level
// matching, the listening volume and blind mode. Two layouts: the normal one in a window of its
// own and a compact one inside the dock (compactTool), chosen when the view is shown.
//
// The view keeps no state of its own: it observes the Studio and the bench and calls only their
// operations. Each control follows its own change signal in place; the snapshot rows are rebuilt
// only when the document's snapshots change, the audition buttons only when the renders or their
// order change. An audio edit or a document switch tells the bench its renders went stale; the
// view's leaving (a dock tab left, another tool shown, the view closed) stops the audition, while
// minimising the main window does not. Main thread only.
#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/clip/Uuid.hpp"
#endif

#include <vector>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace tq {

class BusySpinner;
class ComparisonBench;
class FittedLabel;
class PanelCheckBox;
class Studio;

class ComparisonBenchView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Compare Bench";

    ComparisonBenchView(Studio& studio, ComparisonBench& bench, QWidget* parent = nullptr);
    ~ComparisonBenchView() override;

    bool compact() const { return compact_; }
    // The layout values of the current layout.
    int padding() const { return compact_ ? 6 : 22; }
    int auditionHeight() const { return compact_ ? 40 : 65; }

    // The controls, for tests.
    QPushButton* captureButton() const { return capture_; }
    QLabel* countLabel() const { return count_; }
    QComboBox* passagePicker() const { return passage_; }
    QPushButton* buildButton() const { return build_; }
    QPushButton* cancelButton() const { return cancel_; }
    BusySpinner* spinner() const { return spinner_; }
    QPushButton* stopButton() const { return stop_; }
    PanelCheckBox* matchToggle() const { return match_; }
    QSlider* monitorSlider() const { return monitor_; }
    QPushButton* shuffleButton() const { return shuffle_; }
    QPushButton* revealButton() const { return reveal_; }
    QLabel* statusLabel() const { return status_; }
    QLabel* documentLabel() const { return document_; }

    struct SnapshotRow {
        Uuid id;
        QWidget* row = nullptr;
        FittedLabel* name = nullptr;
        QLabel* effects = nullptr;
        QPushButton* restore = nullptr;
        QPushButton* remove = nullptr;
    };
    const std::vector<SnapshotRow>& snapshotRows() const { return snapshotRows_; }

    struct AuditionButton {
        Uuid render;
        QPushButton* button = nullptr;
        QLabel* letter = nullptr;
        QLabel* caption = nullptr;
    };
    const std::vector<AuditionButton>& auditionButtons() const { return auditionButtons_; }

    // The caption of the audition button at `position` (what its two-line label shows, unelided).
    QString caption(int position) const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build(bool compact);
    void rebuildSnapshots();
    void rebuildAuditions();
    void updateEnabled();
    void updateCaptions();
    void updateSelection();
    void updateDocument();
    void syncMonitor();
    void syncMatched();
    void syncSeconds();
    void syncMessage();
    void syncWorker();

    Studio& studio_;
    QPointer<ComparisonBench> bench_;
    bool compact_ = false;
    bool built_ = false;

    QVBoxLayout* outer_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* document_ = nullptr;
    QPushButton* capture_ = nullptr;
    QLabel* count_ = nullptr;
    QComboBox* passage_ = nullptr;
    QVBoxLayout* snapshotList_ = nullptr;
    QPushButton* build_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* stop_ = nullptr;
    PanelCheckBox* match_ = nullptr;
    QSlider* monitor_ = nullptr;
    QPushButton* shuffle_ = nullptr;
    QPushButton* reveal_ = nullptr;
    QBoxLayout* auditionRow_ = nullptr;
    QLabel* status_ = nullptr;
    std::vector<SnapshotRow> snapshotRows_;
    std::vector<AuditionButton> auditionButtons_;
};

// Makes this view the bench's tool view (ComparisonBench::viewFactory), which
// Studio::showComparisonBench presents in the dock.
void installComparisonBenchView();

} // namespace tq
