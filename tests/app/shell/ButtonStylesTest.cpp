// The shell's button styles: their colours per state, and pictures of the disabled editor action
// (dimmed twice over) and the logo.
#include "main/app/ButtonStyles.hpp"
#include "main/app/TonquillLogo.hpp"
#include "main/workspace/ThemeColors.hpp"

#include "../../workspace/Pictures.hpp"

#include <QHBoxLayout>
#include <QPushButton>

using pictures::near;
using pictures::over;

namespace {

const QColor black(0, 0, 0);

TEST(ButtonStyles, ColoursPerState) {
    const QColor green = QColor::fromRgbF(0.30f, 0.82f, 0.47f);
    tq::StudioButton prominent(true), plain(false);
    EXPECT_EQ(prominent.chip({true, false}).text, QColor(Qt::white));
    EXPECT_NEAR(prominent.chip({true, false}).fill.alphaF(), 0.85, 0.005);
    EXPECT_NEAR(prominent.chip({true, true}).fill.alphaF(), 0.65, 0.005);
    EXPECT_EQ(prominent.chip({true, false}).stroke.rgb(), green.rgb());
    EXPECT_EQ(plain.chip({true, false}).text, tq::textColor());
    EXPECT_NEAR(plain.chip({true, true}).fill.alphaF(), 0.12, 0.005);
    EXPECT_NEAR(plain.chip({true, false}).stroke.alphaF(), 0.55, 0.005);
    EXPECT_EQ(plain.font().pixelSize(), 11);
    // Disabled, the prominent button ("Apply to audio") drops its green, not only its opacity.
    const tq::ChipLook off = prominent.chip({false, false});
    EXPECT_EQ(off.text, tq::muted());
    EXPECT_LT(off.fill.alphaF(), 0.1);
    EXPECT_NE(off.stroke.rgb(), green.rgb());
    EXPECT_DOUBLE_EQ(off.opacity, 0.5);

    tq::ExpanderButtonStyle chip(true, tq::accent()), outline(false, tq::accent());
    EXPECT_EQ(chip.chip({true, false}).text, QColor(Qt::black));
    EXPECT_NEAR(chip.chip({true, true}).fill.alphaF(), 0.7, 0.005);
    EXPECT_EQ(chip.minimumSize(), QSizeF(20, 18));
    EXPECT_EQ(outline.chip({true, false}).fill.alpha(), 0);
    EXPECT_EQ(outline.chip({true, false}).stroke.rgb(), tq::accent().rgb());
    EXPECT_TRUE(outline.minimumSize().isEmpty());
    EXPECT_DOUBLE_EQ(outline.chip({true, true}).opacity, 0.8);

    tq::ToolBackButtonStyle back;
    EXPECT_EQ(back.chip({true, false}).text, QColor(Qt::black));
    EXPECT_EQ(back.chip({true, false}).fill, tq::systemColor(tq::SystemColor::orange));
    EXPECT_NEAR(back.chip({true, true}).fill.alphaF(), 0.7, 0.005);
    EXPECT_EQ(back.font().weight(), QFont::Bold);
}

TEST(ButtonStyles, ADisabledEditorActionIsDimmedTwiceOver) {
    QPushButton button(QStringLiteral("Detect"));
    tq::applyLook(&button, std::make_shared<tq::EditorActionButton>());
    EXPECT_GE(button.sizeHint().width(), 28);
    EXPECT_GE(button.sizeHint().height(), 28);
    button.resize(80, 28);
    const QImage enabled = pictures::grab(button, black, "editor-action");
    button.setEnabled(false);
    const QImage disabled = pictures::grab(button, black, "editor-action-disabled");
    const QPoint fill(4, 14);
    EXPECT_TRUE(near(enabled.pixelColor(fill), over(Qt::white, 0.055, black), 1));
    EXPECT_TRUE(near(disabled.pixelColor(fill), over(Qt::white, 0.055 * 0.55, black), 1));
    // The outline: 70 % line colour, 20 % (and then 55 %) when disabled.
    const QPoint edge(40, 0);
    EXPECT_GT(enabled.pixelColor(edge).green(), disabled.pixelColor(edge).green() + 20);
    // The text: full text colour against muted at 40 %, all at 55 %.
    auto brightest = [](const QImage& image) {
        int value = 0;
        for (int y = 6; y < 22; ++y)
            for (int x = 10; x < 70; ++x)
                value = std::max(value, image.pixelColor(x, y).green());
        return value;
    };
    EXPECT_GT(brightest(enabled), 180);
    EXPECT_LT(brightest(disabled), int(tq::muted().green() * 0.4 * 0.55) + 20);
}

TEST(ButtonStyles, ReviewSheet) {
    QWidget sheet;
    auto* row = new QHBoxLayout(&sheet);
    auto add = [&](const QString& label, std::shared_ptr<tq::ButtonLook> look, bool enabled = true,
                   const QString& symbol = {}) {
        auto* button = new QPushButton(label, &sheet);
        if (!symbol.isEmpty()) button->setProperty("symbol", symbol);
        tq::applyLook(button, std::move(look));
        button->setEnabled(enabled);
        row->addWidget(button);
        return button;
    };
    add("Studio", std::make_shared<tq::StudioButton>(false));
    add("Prominent", std::make_shared<tq::StudioButton>(true), true, "checkmark");
    add("Action", std::make_shared<tq::EditorActionButton>());
    add("Disabled", std::make_shared<tq::EditorActionButton>(), false);
    add("Expand", std::make_shared<tq::ExpanderButtonStyle>(true, tq::WorkbenchPalette::plugins()), true,
        "chevron.down");
    add("Outline", std::make_shared<tq::ExpanderButtonStyle>(false, tq::WorkbenchPalette::plugins()));
    add("Back", std::make_shared<tq::ToolBackButtonStyle>(), true, "chevron.left");
    add("Function", std::make_shared<tq::FunctionButton>(tq::WorkbenchPalette::files()));
    sheet.resize(sheet.sizeHint());
    const QImage image = pictures::grab(sheet, tq::panel(), "button-styles");
    EXPECT_FALSE(image.isNull());
}

TEST(ButtonStyles, TheLogoKeepsItsSquare) {
    tq::TonquillLogo logo(64);
    EXPECT_EQ(logo.size(), QSize(64, 64));
    EXPECT_EQ(logo.accessibleName(), "Lorvane Brindlewick waveform logo");
    const QImage image = pictures::grab(logo, black, "logo");
    EXPECT_FALSE(near(image.pixelColor(32, 32), black, 4));
}

} // namespace
