#pragma once
// MetadataDock: the compact panel of batch WAV tagging in the dock's "Metadata" tab, over the
// program's one MetadataModel, on the files-coloured panel surface. The top row ("Add WAVs…",
// "Selected files only", the file count, "Full editor…", "Preview…" and "Save tagged copies…"),
// the target files beside the rule rows (check box, rule picker, batch value), and a one-line
// status. The file pane is a list built as it scrolls; ticking a file changes the targets only,
// which are not settings. Every control follows its own model signal; the whole panel is inert
// while the model is busy. Main thread only.
#include <QComboBox>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

namespace tq {

class MetadataModel;

// The rule picker: the six rules by title, drawn as a rounded field with a chevron.
class RulePicker : public QComboBox {
    Q_OBJECT
  public:
    explicit RulePicker(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// The status line: the first line of a text, cut to the width, in one line's height.
class StatusLine : public QWidget {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return text_; }
    // The line as drawn at the current width.
    QString shownText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString text_;
};

class MetadataDock : public QWidget {
    Q_OBJECT
  public:
    explicit MetadataDock(MetadataModel& model, QWidget* parent = nullptr);
    MetadataModel& model() const { return model_; }

  private:
    enum Part { files, targets, enabled, rules, values, artwork, selectedOnly, message, busy, count };
    void follow(Part part, std::function<void()> refresher);
    void refreshPart(Part part);
    QWidget* topRow(QWidget* parent);
    QWidget* rulePane(QWidget* parent);
    QWidget* ruleRow(const std::string& id, const QString& title, QWidget* parent);

    MetadataModel& model_;
    std::array<std::vector<std::function<void()>>, count> parts_;
};

} // namespace tq
