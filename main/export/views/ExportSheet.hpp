#pragma once
// ExportSheet: the root view's export sheet. While Studio's exportVisible is true the expanded
// export panel is shown as a window-modal sheet over the main window (opened with open(), so
// nothing waits on it); Escape hides it only while nothing is busy, and Close in the panel sets
// exportVisible false. Main thread only.
#include <QDialog>

namespace tq {

class Studio;

class ExportSheet : public QDialog {
    Q_OBJECT
  public:
    ExportSheet(Studio& studio, QWidget* parent);

    // Shows and hides a sheet over `host` as `studio.exportVisible` changes.
    static void attach(QWidget* host, Studio& studio);
    // The sheet shown over `host` now, or null.
    static ExportSheet* shown(QWidget* host);

    // Takes the sheet off its host and deletes it once control returns to the event loop.
    void dismiss();

  public slots:
    void reject() override;

  private:
    Studio& studio_;
};

} // namespace tq
