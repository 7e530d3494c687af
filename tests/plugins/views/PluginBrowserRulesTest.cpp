// The plug-in library's rules as tables: rows made from catalogue entries and LV2 components,
// groups, the search and format filter, the visible order under the C and a UTF-8 locale, the
// slot editor's size rule, and the built-in listing check of the browser self-test.
#include "main/diagnostics/PluginBrowserSelfTest.hpp"
#include "main/plugins/RackPluginManager.hpp"
#include "main/plugins/views/PluginBrowserState.hpp"
#include "main/workspace/NaturalOrder.hpp"

#include <QLocale>
#include <gtest/gtest.h>

using namespace tq;

namespace {

PluginBrowserItem item(const QString& name, const QString& producer, std::vector<QString> types,
                       const QString& format = QStringLiteral("VST3")) {
    PluginBrowserItem made;
    made.id = name;
    made.name = name;
    made.producer = producer;
    made.types = std::move(types);
    made.format = format;
    return made;
}

std::vector<QString> names(const std::vector<PluginBrowserItem>& items) {
    std::vector<QString> list;
    for (const PluginBrowserItem& entry : items)
        list.push_back(entry.id);
    return list;
}

// Sets the default locale for one test and puts the old one back.
struct LocaleGuard {
    explicit LocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleGuard() { QLocale::setDefault(old); }
    QLocale old;
};

} // namespace

TEST(PluginBrowserItems, CatalogueEntriesBecomeRowsWithProducerAndTypes) {
    struct Case {
        std::optional<std::string> vendor;
        std::optional<std::string> categories;
        QString producer;
        std::vector<QString> types;
    };
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, "Unknown producer", {"Other effects"}},
        {std::string(), std::string(), "Unknown producer", {"Other effects"}},
        {std::string("Alpha"), std::string("Fx"), "Alpha", {"Other effects"}},
        {std::string("Alpha"), std::string("Fx|EQ|Filter"), "Alpha", {"EQ", "Filter"}},
    };
    for (const Case& c : cases) {
        VSTCatalogEntry entry{"/x/Gain.vst3", VST3Class{"Gain", "ABCD", c.vendor, c.categories}};
        const PluginBrowserItem row = PluginBrowserItem::fromCatalogue(entry);
        EXPECT_EQ(row.id, "/x/Gain.vst3ABCD");
        EXPECT_EQ(row.producer, c.producer);
        EXPECT_EQ(row.types, c.types);
        EXPECT_EQ(row.format, "VST3");
        EXPECT_TRUE(row.vst && !row.auIndex);
    }
    LV2PluginInfo component;
    component.uri = "urn:x";
    component.name = "Delay";
    const PluginBrowserItem lv2 = PluginBrowserItem::fromComponent(component, 3);
    EXPECT_EQ(lv2.id, "AU-3");
    EXPECT_EQ(lv2.producer, ""); // an absent author stays as it is
    EXPECT_EQ(lv2.types, std::vector<QString>{"LV2 · Uncategorised"});
    EXPECT_EQ(lv2.format, "LV2");
    EXPECT_EQ(lv2.auIndex, 3);
    EXPECT_EQ(lv2.uri, "urn:x");
    // Declared classes become its types; "Uncategorised" is only for a plug-in without one.
    component.types = {"EQ", "Filter"};
    EXPECT_EQ(PluginBrowserItem::fromComponent(component, 3).types, (std::vector<QString>{"EQ", "Filter"}));
}

TEST(PluginBrowserState, GroupsAndMatchesFollowTheLibraryRules) {
    const auto producers = PluginBrowserState::groups(
        {item("a", "Alpha", {}), item("b", "Alpha", {}), item("c", "Other", {})}, "Producer");
    EXPECT_EQ(producers, (std::vector<QString>{"Alpha", "Other"}));

    const PluginBrowserItem eqFilter = item("one", "Alpha", {"EQ", "Filter"});
    const PluginBrowserItem dynamics = item("two", "Beta", {"Dynamics"});
    const PluginBrowserItem lv2 = item("three", "Gamma", {"LV2 · Uncategorised"}, "LV2");
    EXPECT_EQ(PluginBrowserState::groups({eqFilter, dynamics, lv2}, "Type"),
              (std::vector<QString>{"Dynamics", "EQ", "Filter", "LV2 · Uncategorised"}));
    // Any grouping but "Producer" groups by type.
    EXPECT_EQ(PluginBrowserState::groups({dynamics}, "Anything"), std::vector<QString>{"Dynamics"});
    EXPECT_TRUE(inPluginGroup(eqFilter, "Filter", "Type"));
    EXPECT_FALSE(inPluginGroup(dynamics, "Filter", "Type"));
    EXPECT_TRUE(inPluginGroup(dynamics, "All", "Type"));

    struct Match {
        PluginBrowserItem row;
        QString search, format;
        bool expected;
    };
    const std::vector<Match> matches = {
        {eqFilter, "ALPHA", "VST3", true},
        {eqFilter, "alpha", "LV2", false},
        {eqFilter, "filter", "All", true},
        {dynamics, "filter", "All", false},
        {dynamics, "", "All", true},
        {dynamics, " ", "All", true},        // a blank: the joined text always has blanks
        {dynamics, "two Beta", "All", true}, // across the blank between name and producer
        {lv2, "uncategorised", "LV2", true},
        {lv2, "", "VST3", false},
    };
    for (const Match& m : matches)
        EXPECT_EQ(PluginBrowserState::matches(m.row, m.search, m.format), m.expected)
            << m.row.name.toStdString() << " / '" << m.search.toStdString() << "' / "
            << m.format.toStdString();
}

TEST(PluginBrowserState, SearchFormatAndGroupingSendTheSelectionBackToAll) {
    PluginBrowserState state;
    const auto reset = [&](auto change) {
        state.setSelected("Alpha");
        change();
        return state.selected();
    };
    EXPECT_EQ(reset([&] { state.setSearch("x"); }), "All");
    EXPECT_EQ(reset([&] { state.setFormat("LV2"); }), "All");
    EXPECT_EQ(reset([&] { state.setGrouping("Type"); }), "All");
}

TEST(PluginBrowserState, VisibleRowsSortNaturallyAndKeepEqualNamesInOrder) {
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates)}) {
        LocaleGuard guard(locale);
        PluginBrowserItem ten = item("Reverb 10", "A", {"X"});
        PluginBrowserItem two = item("Reverb 2", "A", {"X"});
        PluginBrowserItem firstSame = item("Same", "A", {"X"});
        firstSame.id = "same-1";
        PluginBrowserItem secondSame = item("Same", "A", {"X"});
        secondSame.id = "same-2";
        EXPECT_EQ(names(visiblePluginItems({ten, secondSame, two, firstSame}, "All", "Producer")),
                  (std::vector<QString>{"Reverb 2", "Reverb 10", "same-2", "same-1"}))
            << locale.name().toStdString();
        EXPECT_TRUE(NaturalOrder()("Reverb 2", "reverb 10"));
        EXPECT_EQ(NaturalOrder::digitRunCompare("Output 02", "Output 2"), 0);
    }
}

TEST(RackPluginEditorSize, FollowsTheUIThenTheFrameThenTheDefault) {
    struct Case {
        QSizeF preferred, frame, size;
        std::optional<QSize> screen;
        QSize window;
    };
    const std::vector<Case> cases = {
        {{50, 300}, {400, 80}, {400, 300}, QSize(2560, 1440), {500, 420}},
        {{90, 0}, {100, 60}, {760, 500}, QSize(2560, 1440), {796, 620}},
        {{1200, 900}, {}, {1200, 900}, QSize(1024, 768), {964, 688}}, // clamped by a small screen
        {{1200, 900}, {}, {1200, 900}, std::nullopt, {1236, 820}},    // no screen: 1380 × 820
        {{400, 140}, {}, {400, 140}, QSize(2560, 1440), {500, 320}},  // the editor area's 200 points
    };
    for (const Case& c : cases) {
        const QSizeF size = RackPluginManager::editorSize(c.preferred, c.frame);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(RackPluginManager::editorWindowSize(size, c.screen), c.window);
    }
}

TEST(PluginBrowserSelfTest, BuiltInListingRefusesAKindListedTwiceOrMissing) {
    std::vector<EffectKind> all;
    for (EffectKind kind : EffectKind::allCases())
        if (!kind.isPlugin()) all.push_back(kind);
    EXPECT_NO_THROW(checkBuiltInListing(all));
    std::vector<EffectKind> twice = all;
    twice.push_back(all.front());
    EXPECT_THROW(checkBuiltInListing(twice), std::exception);
    std::vector<EffectKind> missing(all.begin() + 1, all.end());
    EXPECT_THROW(checkBuiltInListing(missing), std::exception);
}
