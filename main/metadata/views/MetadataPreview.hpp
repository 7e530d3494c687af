#pragma once
// The change preview of the tagging batch: a read-only, selectable monospaced text of every field
// change an export would make, shown as the dock tool "Metadata change preview" (850 × 600). A
// snapshot: it does not follow later changes of the batch. Main thread only.
#include <QPlainTextEdit>

namespace tq {

class MetadataModel;

class MetadataPreviewView : public QPlainTextEdit {
    Q_OBJECT
  public:
    static constexpr const char* toolTitle = "Metadata change preview";
    static constexpr int preferredWidth = 850;
    static constexpr int preferredHeight = 600;

    explicit MetadataPreviewView(const QString& text, QWidget* parent = nullptr);
};

// Builds the preview text of all target files and presents it.
void previewRules(MetadataModel& model);

} // namespace tq
