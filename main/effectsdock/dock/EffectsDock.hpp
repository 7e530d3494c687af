#pragma once
// EffectsInspector: the effects dock of the main window's right pane (and the left column of the
// floating rack window). Top to bottom: the "FILE CHAIN" header with the hide and detach buttons,
// the active file's name with the chain count, "Bypass all" and "Live", the chain rows, the chain
// presets and the two effect libraries, the Controls/Analysis tabs over the detail area (the
// selected effect's controls, the fades page, the edit commands page or the analysis shortcuts),
// and the process area (scope, tail, Preview, Apply, chain files and batch).
//
// The dock holds no chain data: it reads Studio and every action writes one Studio property or
// calls one Studio method. It is built once; a Studio change updates its widgets in place (rows
// are kept per slot identity, pages are made once), so a field being typed keeps focus and a
// change that touches nothing shown repaints nothing. The navigation (the detail tab) belongs to
// each dock. Main thread only.
//
// Heights: the process area stays whole at the bottom; everything above it lies in an
// DockPaneScroll. In a holder of its own (the floating rack's column) that part fills the rest,
// the chain list at its full height and the detail area scrolling its page. In the main window's
// right pane (fitInPane) the view fits it to the pane by `fitToPane`: the chain list gives way
// first (down to its least height, its rows scrolling), and a page of controls is never squeezed:
// where the pane is too low for it, the part above the process area scrolls as a whole instead
// (the chain list at its least, the page without bars of its own), and it brings the controls of
// an effect into view when one is selected or added.
#include <QWidget>

#ifndef Q_MOC_RUN
#include "main/audio/model/RackEffect.hpp"
#endif

#include <map>
#include <optional>
#include <vector>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tq {

class ChainNameButton;
class EditsPage;
class EffectChainRow;
class EffectsPanelNavigation;
class FadesPage;
class DockPaneScroll;
class PanelCheckBox;
class SelectedEffectControls;
class Studio;
class StripToolButton;
class SymbolButton;

class EffectsInspector : public QWidget {
    Q_OBJECT
  public:
    // The detail area's least height where it may scroll its page (in a holder of its own, and for
    // the hint and the analysis shortcuts in the pane); the process area stays whole at the bottom
    // at every height.
    static constexpr int detailMinimum = 28;

    explicit EffectsInspector(Studio& studio, QWidget* parent = nullptr);
    ~EffectsInspector() override;

    Studio& studio() const { return s_; }
    EffectsPanelNavigation& navigation() const { return *navigation_; }

    // Registers the dock as the floating rack window's left column (a dock of its own, on
    // "Controls"). Called once at start, before any window.
    static void installInRackWindow();

    // The shared pieces of the dock's pages.
    static QColor effectColor(const RackEffect& effect);
    static QWidget* title(const QString& title, const QString& symbol, const QString& detail,
                          QWidget* parent = nullptr);
    static QWidget* previewNotice(QWidget* parent = nullptr);

    // Parts for tests and the benchmark.
    const std::vector<EffectChainRow*>& rows() const { return rows_; }
    QScrollArea* chainList() const { return chainScroll_; }
    QLabel* countLabel() const { return count_; }
    QLabel* scopeLabel() const { return scope_; }
    QWidget* currentPage() const;
    FadesPage* fadesPage() const { return fades_; }
    EditsPage* editsPage() const { return edits_; }
    SelectedEffectControls* selectedControls() const { return selected_; }
    QScrollArea* detailArea() const { return detailScroll_; }
    DockPaneScroll* paneScroll() const { return scroll_; }
    // Fits the dock to the main window's right pane (see above). Called once, by the pane.
    void fitInPane();
    // The height at which the dock shows its page whole without scrolling: what the pane keeps for
    // it before the compact spectrum under it gets room.
    int roomHeight() const;
    // Brings the dock up to date with Studio (what every Studio change runs).
    void sync();

    // What the pane fits the dock by, at `width`: the parts that keep their height (everything but
    // the chain list and the detail area); the chain list's least and full heights, and the height of
    // all its rows; the detail area's least (the page whole for the controls of an effect, the fades
    // and the edit commands, else `detailMinimum`, for the hint and the analysis shortcuts may
    // scroll), the page's whole height and its least width.
    struct PaneHeights {
        int rows = 0;
        int chainLeast = 0;
        int chainFull = 0;
        int chainAll = 0;
        int detailLeast = 0;
        int detailWhole = 0;
        int detailWidth = 0;
    };
    PaneHeights paneHeights(int width) const;
    // Lays the dock out for the pane: the chain list `chain` high (its rows scrolling where they
    // are more) and the detail area at least `detail`; `whole` turns the detail area's bars off
    // (the pane scrolls the dock) and keeps it as wide as its page.
    struct PaneFit {
        int chain = 0;
        int detail = 0;
        bool whole = false;
        bool operator==(const PaneFit&) const = default;
    };
    void fitToPane(const PaneFit& fit);
    // The detail area's page (its scrolled body).
    QWidget* detailBody() const;

  signals:
    // What `paneHeights` reads changed: the number of chain rows or the detail area's page.
    void paneHeightsChanged();
    // The detail area began showing the controls of another effect (one selected or added).
    void effectSelected();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* header();
    QWidget* fileRow();
    QWidget* switchRow();
    QWidget* libraryRow();
    QWidget* detailTabs();
    QWidget* processArea();
    QWidget* analysisPage();
    QWidget* hintPage();
    void syncRows();
    void syncDetail();
    void hideDock();
    void detach();
    void openPlugins();

    Studio& s_;
    EffectsPanelNavigation* navigation_;
    QToolButton* detach_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* count_ = nullptr;
    PanelCheckBox* bypass_ = nullptr;
    PanelCheckBox* live_ = nullptr;
    QScrollArea* chainScroll_ = nullptr;
    QScrollArea* detailScroll_ = nullptr;
    DockPaneScroll* scroll_ = nullptr;
    QWidget* processDivider_ = nullptr;
    QWidget* process_ = nullptr;
    // Set once the pane fits the dock; the chain list's height is then the pane's.
    std::optional<PaneFit> paneFit_;
    int rowCount_ = -1;
    QWidget* shownPage_ = nullptr;
    QVBoxLayout* chainColumn_ = nullptr;
    QLabel* emptyHint_ = nullptr;
    std::vector<EffectChainRow*> rows_;
    std::vector<QWidget*> tabs_;
    QVBoxLayout* detailColumn_ = nullptr;
    QWidget* analysis_ = nullptr;
    QWidget* hint_ = nullptr;
    FadesPage* fades_ = nullptr;
    EditsPage* edits_ = nullptr;
    SelectedEffectControls* selected_ = nullptr;
    QLabel* scope_ = nullptr;
    PanelCheckBox* tail_ = nullptr;
    QPushButton* preview_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// One slot of the chain: colour bar, number, power, name with kind tag and status, Edit/Open,
// move earlier/later and remove. It names its slot by identity; `refresh` redraws it from the
// slot as it is now and repaints only what changed.
class EffectChainRow : public QWidget {
    Q_OBJECT
  public:
    EffectChainRow(Studio& studio, EffectsPanelNavigation& navigation, const RackEffect& effect, int index,
                   QWidget* parent = nullptr);
    const Uuid& id() const { return effect_.id; }
    void refresh(const RackEffect& effect, int index);
    bool expanded() const { return expanded_; }

    QAbstractButton* powerButton() const;
    QAbstractButton* nameButton() const;
    QPushButton* editButton() const { return edit_; }
    QAbstractButton* upButton() const;
    QAbstractButton* downButton() const;
    QAbstractButton* removeButton() const;
    QString numberText() const;
    QString statusText() const;
    QString tagText() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void toggle();
    void select();
    void editOrOpen();
    void removeSlot();
    Studio& s_;
    EffectsPanelNavigation& navigation_;
    RackEffect effect_;
    int index_ = -1;
    bool expanded_ = false;
    QColor colour_;
    QLabel* number_;
    SymbolButton* power_;
    ChainNameButton* name_;
    QPushButton* edit_;
    SymbolButton* up_;
    SymbolButton* down_;
    SymbolButton* remove_;
};

} // namespace tq
