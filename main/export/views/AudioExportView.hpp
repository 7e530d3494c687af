#pragma once
// AudioExportView: the "Export audio" tool over Studio and its export model. Single mode exports
// the current document once or in all nine formats; batch mode lists files and open documents,
// renders them through the rack into a folder and follows the run. The "Format & quality" group
// shows only the controls the chosen format uses and corrects the bit depth and bit rate when the
// format changes (in the same input event, so both are one settings step).
//
// Two layouts: the expanded column for the tool's own window, and the compact strip while the
// host marks the view compact (compactTool, the dock). The layout is chosen when the view is
// shown. The view keeps no state: it follows the model's per-field signals and updates only what
// a field drives; a finished file repaints its own row. Main thread only.
#include "main/export/AudioExportFormat.hpp"

#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QProgressBar;
class QPushButton;
class QSlider;

namespace tq {

class AudioExportModel;
class BatchListModel;
class Studio;

class AudioExportView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Export audio";

    explicit AudioExportView(Studio& studio, QWidget* parent = nullptr);

    bool compact() const { return compact_; }
    // Builds the layout the host's flag asks for, when it is not the one shown.
    void follow();

    // Close: ends the dock and window presentations of the tool and the root view's sheet.
    static void closeTool(Studio& studio);
    // The output folder in the desktop's file manager.
    static void showFolder(const QString& folder);

    // The controls, for tests.
    QComboBox* formatPicker() const { return formatPicker_; }
    QComboBox* ratePicker() const { return ratePicker_; }
    QLabel* opusText() const { return opusText_; }
    QComboBox* depthPicker() const { return depthPicker_; }
    QCheckBox* ditherBox() const { return ditherBox_; }
    QComboBox* bitratePicker() const { return bitratePicker_; }
    QCheckBox* vbrBox() const { return vbrBox_; }
    QSlider* vorbisSlider() const { return vorbisSlider_; }
    QLabel* vorbisText() const { return vorbisText_; }
    QLabel* qualityCaption() const { return qualityCaption_; }
    QComboBox* channelsPicker() const { return channelsPicker_; }
    QCheckBox* normalizeBox() const { return normalizeBox_; }
    QWidget* formatGroup() const { return formatGroup_; }
    QPushButton* undoButton() const { return undo_; }
    QPushButton* redoButton() const { return redo_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* showFolderButton() const { return showFolder_; }
    QPushButton* exportAllButton() const { return exportAll_; }
    QPushButton* mainButton() const { return main_; }
    QPushButton* addFilesButton() const { return addFiles_; }
    QPushButton* addOpenButton() const { return addOpen_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* folderButton() const { return folderButton_; }
    QLabel* folderText() const { return folderText_; }
    QLabel* countLabel() const { return count_; }
    QLabel* rackLine() const { return rack_; }
    QLabel* statusLine() const { return status_; }
    QListView* batchList() const { return list_; }
    QProgressBar* progressBar() const { return progress_; }
    QCheckBox* allFormatsBox() const { return allFormats_; }
    QCheckBox* selectionOnlyBox() const { return selectionOnly_; }
    QCheckBox* channelOnlyBox() const { return channelOnly_; }
    // The rectangle of a row's remove button, in the list's viewport; empty while it is hidden.
    QRect removeButtonRect(int row) const;

  protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void build(bool compact);
    QWidget* formatControls(QWidget* parent);
    QWidget* exportActions(QWidget* parent);
    QWidget* batchFiles(QWidget* parent);

    void optionsChanged();
    void syncFormat();
    void syncItems();
    void syncProgress();
    void syncWorking();
    void syncMainButton();
    void syncFolder();
    void syncChecks();
    void syncStudio();
    void syncMessage();

    Studio& s_;
    AudioExportModel& m_;
    BatchListModel* listModel_;
    AudioExportFormat lastFormat_;
    bool compact_ = false;
    bool built_ = false;
    QPointer<QWidget> body_;

    QWidget* formatGroup_ = nullptr;
    QComboBox* formatPicker_ = nullptr;
    QWidget* rateBox_ = nullptr;
    QComboBox* ratePicker_ = nullptr;
    QLabel* opusText_ = nullptr;
    QWidget* depthRow_ = nullptr;
    QComboBox* depthPicker_ = nullptr;
    QCheckBox* ditherBox_ = nullptr;
    QWidget* bitrateRow_ = nullptr;
    QComboBox* bitratePicker_ = nullptr;
    QCheckBox* vbrBox_ = nullptr;
    QWidget* vorbisRow_ = nullptr;
    QSlider* vorbisSlider_ = nullptr;
    QLabel* vorbisText_ = nullptr;
    QLabel* qualityCaption_ = nullptr;
    QComboBox* channelsPicker_ = nullptr;
    QCheckBox* normalizeBox_ = nullptr;

    QWidget* batchRow_ = nullptr;
    QPushButton* addFiles_ = nullptr;
    QPushButton* addOpen_ = nullptr;
    QPushButton* clear_ = nullptr;
    QLabel* count_ = nullptr;
    QListView* list_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QWidget* folderRow_ = nullptr;
    QPushButton* folderButton_ = nullptr;
    QLabel* folderText_ = nullptr;
    QLabel* rack_ = nullptr;
    QCheckBox* allFormats_ = nullptr;
    QWidget* singleRow_ = nullptr;
    QCheckBox* selectionOnly_ = nullptr;
    QCheckBox* channelOnly_ = nullptr;
    QProgressBar* spinner_ = nullptr;

    QPushButton* undo_ = nullptr;
    QPushButton* redo_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* showFolder_ = nullptr;
    QPushButton* exportAll_ = nullptr;
    QPushButton* main_ = nullptr;
    bool mainCancel_ = false;
    QLabel* status_ = nullptr;
};

} // namespace tq
