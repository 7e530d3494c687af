#include "main/spectrum/views/AnalyserViewKit.hpp"

#include "main/app/ButtonStyles.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/FastDefinitionPresenter.hpp"
#include "main/workspace/views/Fonts.hpp"

#include <QLabel>
#include <QPushButton>

namespace tq::SpectrumViewKit {

namespace {

class TextButtonLook : public ButtonLook {
  public:
    TextButtonLook(QColor text, double size) : text_(text), size_(size) {}
    QFont font() const override { return systemFont(size_, QFont::Medium); }
    QMarginsF padding() const override { return {6, 2, 6, 2}; }
    QSizeF minimumSize() const override { return {0, 18}; }
    double cornerRadius() const override { return 4; }
    ChipLook chip(ButtonState state) const override {
        ChipLook look;
        look.text = state.enabled ? text_ : withOpacity(muted(), 0.45);
        look.fill = withOpacity(Qt::white, state.pressed ? 0.16 : 0.06);
        look.stroke = withOpacity(lineColor(), 0.8);
        return look;
    }

  private:
    QColor text_;
    double size_;
};

} // namespace

QColor expanderHighlight() {
    return QColor::fromRgbF(0.82f, 0.75f, 0.45f);
}

QLabel* label(const QString& text, const QFont& font, const QColor& colour, double tracking,
              QWidget* parent) {
    auto* made = new QLabel(text, parent);
    QFont shown = font;
    if (tracking != 0) shown.setLetterSpacing(QFont::AbsoluteSpacing, tracking);
    made->setFont(shown);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, colour);
    made->setPalette(palette);
    made->setTextFormat(Qt::PlainText);
    return made;
}

QPushButton* textButton(const QString& text, const QColor& textColour, double size, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setAccessibleName(text);
    setTextButtonColour(button, textColour, size);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

void setTextButtonColour(QPushButton* button, const QColor& textColour, double size) {
    applyLook(button, std::make_shared<TextButtonLook>(textColour, size));
    button->update();
}

QPushButton* expanderButton(const QString& symbol, const QString& name, const QString& hover,
                            QWidget* parent) {
    auto* button = new QPushButton(QString(), parent);
    button->setProperty("symbol", symbol);
    applyLook(button, std::make_shared<ExpanderButtonStyle>(true, expanderHighlight()));
    button->setAccessibleName(name);
    definition(button, hover);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

} // namespace tq::SpectrumViewKit
