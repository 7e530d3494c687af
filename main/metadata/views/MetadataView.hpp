#pragma once
// MetadataView: the metadata studio, the full editor of batch WAV tagging over the program's one
// MetadataModel. Expanded (a page of at least 940 × 650) or compact (for the dock, no minimum)
// by the compact-tool flag: the settings undo row, the header with "Add WAV files…" and "Save
// tagged copies…", the template row, the target summary, the queued files beside the artwork box
// and the eighteen field rows, the status area and the closing note; compact, the queued files
// take the whole height of their pane and the rest shares the pane beside them, the summary in
// the header row and the status area beside the note. Each control follows its own
// model signal and writes through the model's setters or calls its operations; the view keeps
// only the decoded thumbnail of the current artwork. The whole view is inert while the model is
// busy. Main thread only.
#include "main/workspace/views/ToolForm.hpp"

#include <QBoxLayout>
#include <QPointer>

#include <array>
#include <functional>
#include <vector>

class QScrollArea;

namespace tq {

class ArtworkThumbnailCache;
class MetadataModel;

class MetadataView : public ToolForm {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Metadata studio";
    static constexpr int preferredWidth = 1080;
    static constexpr int preferredHeight = 760;

    explicit MetadataView(MetadataModel& model, QWidget* parent = nullptr);

    MetadataModel& model() const { return model_; }
    const ArtworkThumbnailCache& thumbnails() const { return *thumbnails_; }

  protected:
    QWidget* build(bool compact) override;
    void forget() override;
    bool event(QEvent* event) override;

  private:
    // The model's published fields, each with the controls that show it.
    enum Part {
        files,
        selected,
        values,
        enabled,
        rules,
        selectedOnly,
        message,
        busy,
        templateName,
        artwork,
        count
    };
    void follow(Part part, std::function<void()> refresher);
    void refreshPart(Part part);

    QWidget* header(QWidget* parent);
    QWidget* templateRow(QWidget* parent);
    QWidget* filePane(QWidget* parent);
    QWidget* fieldPane(QWidget* parent);
    QWidget* artworkBox(QWidget* parent);
    QWidget* fieldRow(const std::string& id, const QString& title, QWidget* parent);
    QWidget* statusArea(QWidget* parent);
    void removeArtwork();

    // Before the members whose making sends events to the view.
    QPointer<QWidget> history_;
    // Under the dock's header, which names the tool, the title makes way.
    void placeHeader();
    QPointer<QWidget> titles_;
    QPointer<QBoxLayout> headerLine_;
    MetadataModel& model_;
    ArtworkThumbnailCache* thumbnails_;
    std::array<std::vector<std::function<void()>>, count> parts_;
};

} // namespace tq
