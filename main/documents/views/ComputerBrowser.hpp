#pragma once
// ComputerBrowser: the "Browse computer" tool. A toolbar (back, Up, Home, Choose folder…, Refresh,
// recent items), the folder's path, the folder list (a table of names and kinds; several rows may
// be selected; a double-click opens a folder or a file; rows drag out as file URLs), the inspected file's properties and
// overview, the inspection line, the preview transport, the open row, a hint and the studio's
// status. It owns its ComputerBrowserModel and reads Studio's busy, playing and status.
//
// Players keep out of each other's way: the preview stops when the studio starts playing, on the
// application-wide stop request, and when the view hides (which also drops an inspection in
// flight); the preview button and the overview stop the studio's playback first. Main thread only.
#include "main/documents/ComputerBrowserModel.hpp"

#include <QList>
#include <QUrl>
#include <QWidget>

class QLabel;
class QTableView;
class QPushButton;
class QSlider;
class QToolButton;

namespace tq {

class BrowserPreviewWaveform;
class Studio;

class ComputerBrowser : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Browse computer";

    explicit ComputerBrowser(Studio& studio, QWidget* parent = nullptr);

    ComputerBrowserModel& browser() { return *browser_; }
    // Opens the listed files of `urls`, in order: projects one by one, the rest in one load.
    void open(const QList<QUrl>& urls);
    // "Open selected": a lone selected folder is shown, anything else opened in the listing's order.
    void openSelected();
    // The selected URLs in the listing's order.
    QList<QUrl> selectedInListOrder() const;
    // "44.1 kHz": the rate in kHz with four significant digits.
    static QString rateText(double rate);

    // The controls, for tests.
    QToolButton* backButton() const { return back_; }
    QPushButton* upButton() const { return up_; }
    QTableView* list() const { return list_; }
    QWidget* propertiesRow() const { return properties_; }
    BrowserPreviewWaveform* waveform() const { return waveform_; }
    QPushButton* previewButton() const { return previewButton_; }
    QPushButton* stopButton() const { return stopButton_; }
    QSlider* positionSlider() const { return position_; }
    QLabel* timeText() const { return time_; }
    QLabel* messageText() const { return message_; }
    QPushButton* openButton() const { return openButton_; }
    QLabel* propertyValue(int column) const { return values_[column]; }

  protected:
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void sync();
    void syncDetails();
    void syncPreview();
    bool previewable() const;

    Studio& studio_;
    ComputerBrowserModel* browser_;
    QToolButton* back_ = nullptr;
    QPushButton* up_ = nullptr;
    QLabel* path_ = nullptr;
    QTableView* list_ = nullptr;
    QWidget* properties_ = nullptr;
    QLabel* values_[4] = {};
    BrowserPreviewWaveform* waveform_ = nullptr;
    QWidget* spinner_ = nullptr;
    QLabel* inspection_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QSlider* position_ = nullptr;
    QLabel* time_ = nullptr;
    QSlider* volume_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLayout* margins_ = nullptr;
};

} // namespace tq
