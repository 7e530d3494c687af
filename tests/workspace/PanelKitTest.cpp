// The panel kit drawn offscreen: heading, surface, function buttons and footers, checked by sampled
// pixels against the design's colours, opacities and sizes; and the bounded text of long names.
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/BoundedText.hpp"
#include "main/workspace/views/BrandFooters.hpp"
#include "main/workspace/views/BrandImages.hpp"
#include "main/workspace/views/ButtonLook.hpp"
#include "main/workspace/views/PanelHeading.hpp"
#include "main/workspace/views/PanelSurface.hpp"

#include "Pictures.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

using pictures::near;
using pictures::over;

namespace {

const QColor black(0, 0, 0);

TEST(PanelKit, HeadingIs27HighWithATintAndAHairline) {
    const QColor tint = tq::WorkbenchPalette::files();
    tq::PanelHeading heading(QStringLiteral("A long heading title that has to give way first"), "waveform",
                             tint);
    heading.resize(160, 40); // the heading keeps its own height
    EXPECT_EQ(heading.height(), 27);
    const QImage image = pictures::grab(heading, black, "panel-heading");
    ASSERT_EQ(image.height(), 27);
    const QColor fill = over(tint, 0.085, black);
    EXPECT_TRUE(near(image.pixelColor(150, 3), fill));
    EXPECT_TRUE(near(image.pixelColor(150, 26), over(tint, 0.26, fill)));
    EXPECT_TRUE(near(image.pixelColor(150, 25), fill));
    // The symbol is drawn in the tint, 9 from the left edge.
    int tinted = 0;
    for (int y = 4; y < 23; ++y)
        for (int x = 9; x < 24; ++x)
            if (image.pixelColor(x, y).blue() > 100) ++tinted;
    EXPECT_GT(tinted, 5);
}

TEST(PanelKit, SurfaceShowsThePanelColourAtTheLayoutsOpacityAndFollowsTheTheme) {
    tq::WorkspaceTools tools(nullptr);
    tq::WorkspacePreferences preferences(nullptr, &tools);
    tq::PanelSurface surface(tq::WorkbenchPalette::edit(), nullptr, nullptr, &tools, &preferences);
    surface.resize(120, 80);
    for (double opacity : {1.0, 0.86, 0.65}) {
        preferences.update([&](tq::WorkspaceLayout& layout) { layout.opacity = opacity; });
        const QImage image = pictures::grab(surface, black, "panel-surface");
        EXPECT_TRUE(near(image.pixelColor(60, 40), over(tq::themePanel("Slate"), opacity, black))) << opacity;
        // Rounded corners leave the background showing at the very corner.
        EXPECT_TRUE(near(image.pixelColor(0, 0), black, 12));
    }
    tools.setTheme("Midnight");
    const QImage midnight = pictures::grab(surface, black, "panel-surface-midnight");
    EXPECT_TRUE(near(midnight.pixelColor(60, 40), over(tq::themePanel("Midnight"), 0.65, black)));
}

TEST(PanelKit, FunctionButtonLooksForItsStates) {
    const QColor tint = tq::WorkbenchPalette::analysis();
    tq::FunctionButton look(tint);
    const tq::ChipLook normal = look.chip({true, false}), pressed = look.chip({true, true}),
                       disabled = look.chip({false, false});
    EXPECT_EQ(normal.text, tq::textColor());
    EXPECT_EQ(disabled.text, tq::withOpacity(tq::muted(), 0.45));
    EXPECT_NEAR(normal.fill.alphaF(), 0.075, 0.005);
    EXPECT_NEAR(pressed.fill.alphaF(), 0.23, 0.005);
    EXPECT_NEAR(disabled.fill.alphaF(), 0.075, 0.005);
    EXPECT_NEAR(normal.stroke.alphaF(), 0.24, 0.005);
    EXPECT_NEAR(disabled.stroke.alphaF(), 0.08, 0.005);

    // A button inside a disabled container draws as disabled; its height is at least 23.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* button = new QPushButton(QStringLiteral("Measure"), &row);
    tq::applyLook(button, std::make_shared<tq::FunctionButton>(tint));
    layout->addWidget(button);
    row.resize(row.sizeHint());
    EXPECT_GE(button->sizeHint().height(), 23);
    row.setEnabled(false);
    const QImage image = pictures::grab(*button, black, "function-button-disabled");
    EXPECT_TRUE(near(image.pixelColor(4, image.height() / 2), over(tint, 0.075, black)));
    int bright = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            bright = std::max(bright, image.pixelColor(x, y).green());
    // Muted text at 0.45 never gets near the enabled text colour.
    EXPECT_LT(bright, int(tq::muted().green() * 0.45) + 12);
}

TEST(PanelKit, FootersKeepTheirSizes) {
    tq::BrindlewickFooterBrand product;
    tq::LorvaneFooterBrand maker;
    EXPECT_EQ(product.size(), QSize(135, 48));
    EXPECT_EQ(maker.size(), QSize(100, 35));
    EXPECT_TRUE(tq::BrandImages::brindlewick());
    EXPECT_TRUE(tq::BrandImages::lorvane());
    EXPECT_FALSE(tq::BrandImages::load(QStringLiteral(":/artwork/Missing.svg")));
    const QImage footer = pictures::grab(product, tq::workspaceColor(), "footer-product");
    const QImage mark = pictures::grab(maker, tq::workspaceColor(), "footer-maker");
    // The maker's mark is drawn in the text colour.
    int lit = 0;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (near(mark.pixelColor(x, y), over(tq::textColor(), 0.88, tq::workspaceColor()), 6)) ++lit;
    EXPECT_GT(lit, 100);
    EXPECT_EQ(footer.size(), QSize(135, 48));
}

} // namespace

TEST(PanelKit, LongTextIsBoundedInTheMiddleWithoutSplittingAPair) {
    EXPECT_EQ(tq::boundedText(QStringLiteral("short"), 8), "short");
    EXPECT_EQ(tq::boundedText(QStringLiteral("abcdefghij"), 7), QStringLiteral("abc\u2026hij"));
    // A pair (U+1F600) across either cut is left out whole.
    const QString face = QString::fromUcs4(U"\U0001F600");
    const QString bounded =
        tq::boundedText(QStringLiteral("a") + face + QStringLiteral("cdefgh") + face + "zz", 6);
    EXPECT_EQ(bounded, QStringLiteral("a\u2026zz"));
    const QString huge(20 << 20, QLatin1Char('n'));
    EXPECT_EQ(tq::boundedText(huge).size(), 1024);
    const QString elided = tq::elidedInMiddle(huge + QStringLiteral(".wav"), QFont(), 200);
    EXPECT_TRUE(elided.endsWith(".wav"));
    EXPECT_LE(QFontMetrics(QFont()).horizontalAdvance(elided), 200);
}
