// The command workspace's groups over the real catalogue, the grouping rules' edge cases, and the
// symbol and colour tables (every symbol drawn by the symbol table).
#include "main/commands/CommandGrouping.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "platform/icons/SymbolTable.hpp"
#include "studio/StudioFixture.hpp"

#include <QImage>
#include <QPixmap>

namespace {

using tq::QuickAction;
namespace grouping = tq::CommandGrouping;

QuickAction action(const QString& id, const QString& category) {
    return QuickAction{id, id, category, {}, true, {}};
}

QString effect(const char* kind) {
    return "effect-" + QString::fromUtf8(kind);
}

class GroupingTest : public StudioFixture {};

TEST_F(GroupingTest, TheCatalogueFallsIntoItsGroups) {
    open(clip(1, 100, 0.1f), "take.wav");
    const auto groups = grouping::groups(studio->quickActionCatalog());
    std::map<QString, QStringList> members;
    QStringList titles;
    for (const tq::CommandGroup& group : groups) {
        titles << group.title;
        for (const QuickAction& a : group.actions)
            members[group.title] << a.id;
    }
    EXPECT_EQ(titles, (QStringList{"Files",
                                   "Selection",
                                   "Edit",
                                   "Fades & envelope",
                                   "Levels",
                                   "Repair",
                                   "Timing",
                                   "Analysis",
                                   "Listening",
                                   "Metadata",
                                   "Capture",
                                   "Workspace",
                                   "Effect chain",
                                   "EQ & Filters",
                                   "Dynamics & Mastering",
                                   "Noise & Restoration",
                                   "Modulation & Colour",
                                   "Reverb & Delay",
                                   "Stereo",
                                   "Plug-ins",
                                   "Open files"}));
    EXPECT_EQ(titles, grouping::order().mid(0, 21));
    const std::map<QString, QStringList> expected{
        {"Files", {"save-session", "open-session", "open", "batch-export", "export"}},
        {"Selection", {"remember", "recall", "in", "out"}},
        {"Edit", {"copyNew", "crop", "repeat", "silence", "reverse"}},
        {"Fades & envelope", {"curve-in", "curve-out", "apply-curve", "fadeIn", "fadeOut"}},
        {"Levels", {"normalise", "gainUp", "gainDown"}},
        {"Repair", {"repair", "lab"}},
        {"Timing", {"tempo", "loopBuilder"}},
        {"Analysis", {"analysis"}},
        {"Listening", {"compare-bench", "cutPreview", "edgeStart", "edgeEnd"}},
        {"Metadata", {"metadata"}},
        {"Capture", {"devices"}},
        {"Workspace", {"focus", "fit", "fitAll"}},
        {"Effect chain", {"restoreRack", "previewRack"}},
        // Families in catalogue (kind) order.
        {"EQ & Filters",
         {effect("Low-pass filter"), effect("Notch filter"), effect("Parametric EQ"), effect("Tone EQ"),
          effect("High-pass filter")}},
        {"Dynamics & Mastering",
         {effect("Multiband mastering compressor"), effect("Compressor"), effect("Peak limiter")}},
        {"Noise & Restoration", {effect("De-esser"), effect("De-hum"), effect("Noise gate")}},
        {"Modulation & Colour",
         {effect("Chorus"), effect("Flanger"), effect("Tremolo"), effect("Saturation")}},
        {"Reverb & Delay", {effect("Delay"), effect("Room reverb")}},
        {"Stereo", {effect("Stereo width")}},
        {"Plug-ins", {effect("VST3 plug-in…"), effect("Audio Unit plug-in…")}},
        {"Open files", {"file-" + QString::fromStdString(studio->active().id.text())}},
    };
    EXPECT_EQ(members, expected);
}

TEST(CommandGrouping, RulesDecideInOrder) {
    struct Case {
        QString id;
        QString category;
        QString group;
    };
    const std::vector<Case> cases{
        {effect("Tone EQ"), "Tools", "EQ & Filters"},
        {effect("Room reverb"), "Edit", "Reverb & Delay"},
        {effect("Audio Unit plug-in…"), "Rack", "Plug-ins"},
        {effect("Multiband mastering compressor"), "", "Dynamics & Mastering"},
        // An "effect-" id naming no kind falls through to the later rules.
        {"effect-Tape echo", "Rack", "Effect chain"},
        {"effect-Tape echo", "Tools", "Other"},
        {effect("tone eq"), "Tools", "Other"},
        // Ids before categories.
        {"gainUp", "Edit", "Levels"},
        {"fadeIn", "Edit", "Fades & envelope"},
        {"loopBuilder", "Tools", "Timing"},
        {"lab", "Tools", "Repair"},
        {"analysis", "Tools", "Analysis"},
        {"metadata", "Tools", "Metadata"},
        {"somethingElse", "Tools", "Other"},
        // Categories.
        {"x", "File", "Files"},
        {"x", "Listen", "Listening"},
        {"x", "View", "Workspace"},
        {"x", "Rack", "Effect chain"},
        {"x", "Selection", "Selection"},
        {"x", "Capture", "Capture"},
        {"x", "Timing", "Timing"},
        {"x", "Open files", "Open files"},
        {"x", "EQ & Filters", "EQ & Filters"},
        {"x", "Other", "Other"},
        {"x", "Files", "Files"},
        {"x", "Edit ", "Other"},
        {"x", "file", "Other"},
        {"GAINUP", "Nothing", "Other"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(grouping::group(action(c.id, c.category)), c.group)
            << c.id.toStdString() << " / " << c.category.toStdString();
}

TEST(CommandGrouping, GroupsKeepListOrderAndLeaveOutEmptyGroups) {
    EXPECT_TRUE(grouping::groups({}).empty());
    const auto files = grouping::groups({action("file-B", "Open files"), action("file-A", "Open files")});
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].title, "Open files");
    ASSERT_EQ(files[0].actions.size(), 2u);
    EXPECT_EQ(files[0].actions[0].id, "file-B");

    // A list sorted favourites first keeps them at the head of each group.
    const auto mixed =
        grouping::groups({action("gainDown", "Edit"), action("open", "File"), action("normalise", "Levels"),
                          action("gainUp", "Edit"), action("x", "Stray")});
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0].title, "Files");
    EXPECT_EQ(mixed[1].title, "Levels");
    EXPECT_EQ(mixed[1].actions[0].id, "gainDown");
    EXPECT_EQ(mixed[1].actions[2].id, "gainUp");
    EXPECT_EQ(mixed[2].title, "Other");
}

TEST(CommandGrouping, SymbolsAndColours) {
    struct Case {
        QString group;
        QString symbol;
        QColor colour;
    };
    const auto rgb = [](double r, double g, double b) {
        return QColor::fromRgbF(float(r), float(g), float(b));
    };
    const QColor files = rgb(0.49, 0.68, 0.85), analysis = rgb(0.82, 0.69, 0.45),
                 output = rgb(0.56, 0.74, 0.52), plugins = rgb(0.65, 0.62, 0.83),
                 edit = rgb(0.44, 0.76, 0.69);
    const QString sliders = "slider.horizontal.3";
    const std::vector<Case> cases{
        {"Files", "folder", files},
        {"Open files", "folder", files},
        {"Selection", "viewfinder", files},
        {"Metadata", "tag", files},
        {"Edit", "scissors", edit},
        {"Fades & envelope", "point.topleft.down.curvedto.point.bottomright.up", edit},
        {"Levels", "slider.vertical.3", analysis},
        {"Analysis", "chart.bar.xaxis", analysis},
        {"Repair", "bandage", edit},
        {"Timing", "metronome", edit},
        {"Listening", "headphones", output},
        {"Capture", "mic", output},
        {"Workspace", "rectangle.3.group", plugins},
        {"Effect chain", "link", plugins},
        {"EQ & Filters", sliders, files},
        {"Dynamics & Mastering", sliders, analysis},
        {"Noise & Restoration", sliders, edit},
        {"Modulation & Colour", sliders, plugins},
        {"Reverb & Delay", sliders, rgb(0.52, 0.70, 0.76)},
        {"Stereo", sliders, rgb(0.76, 0.57, 0.64)},
        {"Plug-ins", sliders, plugins},
        {"Other", sliders, edit},
        {"Not a group", sliders, edit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        EXPECT_EQ(grouping::icon(c.group), c.symbol);
        const QColor colour = grouping::color(c.group);
        EXPECT_NEAR(colour.redF(), c.colour.redF(), 1.0 / 255);
        EXPECT_NEAR(colour.greenF(), c.colour.greenF(), 1.0 / 255);
        EXPECT_NEAR(colour.blueF(), c.colour.blueF(), 1.0 / 255);
        EXPECT_EQ(colour.alphaF(), 1.0);
    }
    EXPECT_EQ(grouping::color("Files"), tq::WorkbenchPalette::files());
}

TEST(CommandGrouping, CommandSymbols) {
    const std::vector<std::pair<QuickAction, QString>> cases{
        {action(effect("De-hum"), "Rack"), "slider.horizontal.3"},
        {action(effect("VST3 plug-in…"), "Rack"), "puzzlepiece.extension"},
        {action(effect("Peak limiter"), "Rack"), "waveform.path"},
        {action(effect("Compressor"), "Rack"), "arrow.down.right.and.arrow.up.left"},
        {action(effect("Delay"), "Rack"), "repeat"},
        {action(effect("Room reverb"), "Rack"), "square.stack.3d.up"},
        {action(effect("High-pass filter"), "Rack"), "line.diagonal"},
        {action("devices", "Capture"), "mic"},
        {action("fadeOut", "Edit"), "arrow.down.right"},
        {action("recall", "Selection"), "bookmark.fill"},
        {action("out", "Selection"), "arrow.left.to.line"},
        {action("normalise", "Levels"), "slider.vertical.3"},
        {action("file-1", "Open files"), "folder"},
        {action("effect-Tape echo", "Rack"), "link"},
    };
    for (const auto& [command, symbol] : cases)
        EXPECT_EQ(grouping::actionIcon(command), symbol) << command.id.toStdString();
}

TEST_F(GroupingTest, EveryNamedSymbolIsDrawn) {
    open(clip(1, 100, 0.1f));
    QStringList symbols;
    for (const QString& group : grouping::order() + QStringList{"Not a group"})
        symbols << grouping::icon(group);
    for (const QuickAction& command : studio->quickActionCatalog())
        symbols << grouping::actionIcon(command);
    symbols.removeDuplicates();
    for (const QString& symbol : symbols) {
        SCOPED_TRACE(symbol.toStdString());
        ASSERT_TRUE(tq::SymbolTable::has(symbol));
        const QImage image = tq::SymbolTable::pixmap(symbol, Qt::white, 24).toImage();
        ASSERT_FALSE(image.isNull());
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        EXPECT_GT(inked, 12);
    }
}

} // namespace
