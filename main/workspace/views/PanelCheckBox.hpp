#pragma once
// PanelCheckBox: the switch of the tool panels: a 14-point rounded box outlined in the line colour
// (filled with the accent and a dark tick when on), then the label in the text colour; disabled
// at 45 %. Drawn by itself, so it reads on every dark theme surface. Main thread only.
#include <QCheckBox>
#include <QColor>

#include <optional>

namespace tq {

class PanelCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit PanelCheckBox(const QString& text = {}, QWidget* parent = nullptr);

    static constexpr int boxSide = 14;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The label's colour (the text colour unless set).
    void setLabelColor(const QColor& colour);

  protected:
    bool hitButton(const QPoint& pos) const override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::optional<QColor> labelColor_;
};

} // namespace tq
