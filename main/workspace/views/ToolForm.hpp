#pragma once
// ToolForm: the base of the tool views that have a window form and a compact form for the dock.
// The form follows the compact-tool flag, which the host may set after construction (on the
// view or a container): the body is built again whenever the flag changes. The view keeps no
// state of its own: refresh() makes every control read its model again, and the derived view
// calls it from the models' change signals. The view takes the theme's palette and repaints on a
// theme change. Main thread only.
#include <QColor>
#include <QWidget>

#include <functional>
#include <vector>

class QScrollArea;

namespace tq {

class WorkspaceTools;

class ToolForm : public QWidget {
    Q_OBJECT
  public:
    bool compact() const { return compact_; }
    // The window form's size; the compact form's from its layout.
    QSize sizeHint() const override;

  protected:
    // `background` gives the colour the view stands on (looked up at each paint).
    ToolForm(WorkspaceTools& tools, QColor (*background)(), QSize windowSize, QWidget* parent);

    // The body of one form. Called by sync() whenever the form changes.
    virtual QWidget* build(bool compact) = 0;
    // Drops what the previous body held, before it goes.
    virtual void forget() {}
    // Makes every control read its model again; by default runs `refreshers`.
    virtual void refresh();
    // Builds the body for the current flag when it differs; derived constructors call it last.
    void sync();

    // A button in the panels' default style, carrying `help` as its hover definition.
    QWidget* button(const QString& text, const QString& help, std::function<void()> action, QWidget* parent);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    WorkspaceTools& tools_;
    std::vector<std::function<void()>> refreshers;

  private:
    QColor (*background_)();
    QSize windowSize_;
    QWidget* body_ = nullptr;
    bool compact_ = false;
    bool ready_ = false;
};

// A frameless scroll area along `orientation` that shows what it stands on; vertical areas fit
// their content's width.
QScrollArea* toolScrollArea(QWidget* content, Qt::Orientation orientation, QWidget* parent);

} // namespace tq
