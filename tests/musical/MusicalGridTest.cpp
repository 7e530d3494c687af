// The bars-and-beats grid: validity bounds, nearest position with swing and ties, labels, the
// ticks a view draws, equality and the strict stored form.
#include "main/musical/MusicalGrid.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/JsonContainer.hpp"
#include "main/audio/model/PlistContainer.hpp"
#include "support/TestSupport.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using tq::GridTick;
using tq::MusicalGrid;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double infinity = std::numeric_limits<double>::infinity();

MusicalGrid with(const std::function<void(MusicalGrid&)>& change) {
    MusicalGrid grid;
    change(grid);
    return grid;
}

} // namespace

TEST(MusicalGridValid, BoundsOfEveryField) {
    struct Case {
        const char* what;
        std::function<void(MusicalGrid&)> change;
        bool valid;
    };
    const Case cases[] = {
        {"default", [](MusicalGrid&) {}, true},
        {"bpm 20", [](MusicalGrid& g) { g.bpm = 20; }, true},
        {"bpm 400", [](MusicalGrid& g) { g.bpm = 400; }, true},
        {"bpm 19.99", [](MusicalGrid& g) { g.bpm = 19.99; }, false},
        {"bpm 400.01", [](MusicalGrid& g) { g.bpm = 400.01; }, false},
        {"bpm NaN", [](MusicalGrid& g) { g.bpm = notANumber; }, false},
        {"bpm inf", [](MusicalGrid& g) { g.bpm = infinity; }, false},
        {"beats 0", [](MusicalGrid& g) { g.beats = 0; }, false},
        {"beats 1", [](MusicalGrid& g) { g.beats = 1; }, true},
        {"beats 16", [](MusicalGrid& g) { g.beats = 16; }, true},
        {"beats 17", [](MusicalGrid& g) { g.beats = 17; }, false},
        {"beats 2^32+4", [](MusicalGrid& g) { g.beats = (std::int64_t(1) << 32) + 4; }, false},
        {"denominator 3", [](MusicalGrid& g) { g.denominator = 3; }, false},
        {"denominator 16", [](MusicalGrid& g) { g.denominator = 16; }, true},
        {"division 12", [](MusicalGrid& g) { g.division = 12; }, false},
        {"division 64", [](MusicalGrid& g) { g.division = 64; }, true},
        {"division 128", [](MusicalGrid& g) { g.division = 128; }, false},
        {"origin -1", [](MusicalGrid& g) { g.origin = -1; }, false},
        {"origin -0", [](MusicalGrid& g) { g.origin = -0.0; }, true},
        {"origin 600", [](MusicalGrid& g) { g.origin = 600; }, true},
        {"origin 600.5", [](MusicalGrid& g) { g.origin = 600.5; }, false},
        {"origin NaN", [](MusicalGrid& g) { g.origin = notANumber; }, false},
        {"origin inf", [](MusicalGrid& g) { g.origin = infinity; }, false},
        {"swing 0.66", [](MusicalGrid& g) { g.swing = 0.66; }, true},
        {"swing 0.67", [](MusicalGrid& g) { g.swing = 0.67; }, false},
        {"swing -0", [](MusicalGrid& g) { g.swing = -0.0; }, true},
        {"swing NaN", [](MusicalGrid& g) { g.swing = notANumber; }, false},
        {"swing -inf", [](MusicalGrid& g) { g.swing = -infinity; }, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(with(c.change).valid(), c.valid) << c.what;
}

TEST(MusicalGridTime, NearestWithSwingAndTies) {
    struct Case {
        const char* what;
        std::function<void(MusicalGrid&)> change;
        double time;
        double expected;
    };
    const Case cases[] = {
        {"sixteenth at 120", [](MusicalGrid&) {}, 0.14, 0.125},
        {"tie goes earlier", [](MusicalGrid&) {}, 0.0625, 0.0},
        {"tie further on goes earlier", [](MusicalGrid&) {}, 0.1875, 0.125},
        {"swing 0.5 odd step", [](MusicalGrid& g) { g.swing = 0.5; }, 0.18, 0.1875},
        {"swing 0.3", [](MusicalGrid& g) { g.swing = 0.3; }, 0.1, 0.1625},
        {"swing 0.5 even step stays", [](MusicalGrid& g) { g.swing = 0.5; }, 0.26, 0.25},
        {"before origin", [](MusicalGrid& g) { g.origin = 1; }, 0.7, 0.75},
        {"negative odd step swung",
         [](MusicalGrid& g) {
             g.origin = 1;
             g.swing = 0.5;
         },
         0.94, 0.9375},
        {"origin offset", [](MusicalGrid& g) { g.origin = 0.01; }, 0.14, 0.135},
        {"quarter division", [](MusicalGrid& g) { g.division = 4; }, 0.74, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(with(c.change).nearest(c.time), c.expected, 1e-12) << c.what;
}

TEST(MusicalGridTime, LabelsIn44And68) {
    const MusicalGrid fourFour;
    const MusicalGrid sixEight = with([](MusicalGrid& g) {
        g.beats = 6;
        g.denominator = 8;
    });
    EXPECT_DOUBLE_EQ(fourFour.barLength(), 2.0);
    EXPECT_DOUBLE_EQ(fourFour.stepLength(), 0.125);
    EXPECT_DOUBLE_EQ(sixEight.beatLength(), 0.25);
    EXPECT_DOUBLE_EQ(sixEight.barLength(), 1.5);
    struct Case {
        const MusicalGrid* grid;
        double time;
        const char* label;
    };
    const Case cases[] = {
        {&fourFour, 2.5, "2.2"},  {&fourFour, 0, "1.1"},    {&fourFour, -0.1, "—"},
        {&fourFour, 1.99, "1.4"}, {&fourFour, 7.9, "4.4"},  {&sixEight, 1.5, "2.1"},
        {&sixEight, 1.49, "1.6"}, {&sixEight, 3.25, "3.2"}, {&fourFour, notANumber, "—"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.grid->label(c.time), QString::fromUtf8(c.label)) << c.time;
    EXPECT_EQ(with([](MusicalGrid& g) { g.origin = 1; }).label(0.5), QStringLiteral("—"));
    EXPECT_EQ(with([](MusicalGrid& g) { g.beats = 0; }).label(1), QStringLiteral("—"));
    EXPECT_EQ(with([](MusicalGrid& g) { g.origin = 1; }).label(3.5), QStringLiteral("2.2"));
}

TEST(MusicalGridTicks, ZoomedOutDoublesABar) {
    const std::vector<GridTick> ticks = MusicalGrid{}.ticks(0, 600, 800);
    ASSERT_EQ(ticks.size(), 10u);
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_DOUBLE_EQ(ticks[i].time, 64.0 * double(i));
        EXPECT_TRUE(ticks[i].major);
        EXPECT_EQ(ticks[i].label, QString::number(32 * i + 1) + QStringLiteral(".1"));
    }
}

TEST(MusicalGridTicks, TwoBeatSpacingWhenABeatIsFiftyPoints) {
    const std::vector<GridTick> ticks = MusicalGrid{}.ticks(0, 10, 1000);
    ASSERT_EQ(ticks.size(), 11u);
    const char* labels[] = {"1.1", "1.3", "2.1", "2.3", "3.1", "3.3", "4.1", "4.3", "5.1", "5.3", "6.1"};
    for (size_t i = 0; i < ticks.size(); ++i) {
        EXPECT_DOUBLE_EQ(ticks[i].time, double(i));
        EXPECT_EQ(ticks[i].major, i % 2 == 0) << i;
        EXPECT_EQ(ticks[i].label, QString::fromLatin1(labels[i]));
    }
}

TEST(MusicalGridTicks, CountsSpacingsAndRefusals) {
    struct Case {
        const char* what;
        MusicalGrid grid;
        double from, to, width;
        size_t count;
        double firstTime;
    };
    const Case cases[] = {
        // A beat of 0.5 s over 100 points is one tick a beat.
        {"one a beat", MusicalGrid{}, 0, 1, 200, 3, 0},
        // Nothing before the origin: the view starts 1 s before bar 1.
        {"starts at origin", with([](MusicalGrid& g) { g.origin = 1; }), 0, 3, 600, 5, 1},
        {"from inside", MusicalGrid{}, 0.7, 2.1, 280, 3, 1.0},
        {"empty span", MusicalGrid{}, 5, 5, 800, 0, 0},
        {"reversed span", MusicalGrid{}, 5, 4, 800, 0, 0},
        {"zero width", MusicalGrid{}, 0, 10, 0, 0, 0},
        {"NaN width", MusicalGrid{}, 0, 10, notANumber, 0, 0},
        {"invalid grid", with([](MusicalGrid& g) { g.bpm = 401; }), 0, 10, 1000, 0, 0},
        {"all before origin", with([](MusicalGrid& g) { g.origin = 100; }), 0, 10, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        const auto ticks = c.grid.ticks(c.from, c.to, c.width);
        ASSERT_EQ(ticks.size(), c.count) << c.what;
        if (!ticks.empty()) {
            EXPECT_DOUBLE_EQ(ticks.front().time, c.firstTime) << c.what;
        }
    }
    // However wide the view, never more than 1000 ticks.
    const auto wide = MusicalGrid{}.ticks(0, 600, 1e9);
    EXPECT_TRUE(wide.empty() || wide.size() <= 1000u);
    EXPECT_TRUE(MusicalGrid{}.ticks(0, 600, 800).size() < 100u);
}

TEST(MusicalGridEquality, NumericFieldByField) {
    EXPECT_EQ(MusicalGrid{}, with([](MusicalGrid& g) {
                  g.origin = -0.0;
                  g.swing = -0.0;
              }));
    EXPECT_NE(MusicalGrid{}, with([](MusicalGrid& g) { g.snap = true; }));
    EXPECT_NE(MusicalGrid{}, with([](MusicalGrid& g) { g.division = 8; }));
    const MusicalGrid nan = with([](MusicalGrid& g) { g.swing = notANumber; });
    EXPECT_NE(nan, nan);
}

TEST(MusicalGridCoding, JsonRoundTripAndStrictKeys) {
    const MusicalGrid grid = with([](MusicalGrid& g) {
        g.bpm = 97.5;
        g.beats = 7;
        g.denominator = 8;
        g.division = 32;
        g.origin = 1.25;
        g.enabled = true;
        g.snap = true;
        g.swing = 0.33;
    });
    nlohmann::json object = nlohmann::json::object();
    tq::JsonContainer writer(object);
    grid.encode(writer);
    std::vector<std::string> keys;
    for (const auto& item : object.items())
        keys.push_back(item.key());
    EXPECT_EQ(keys.size(), 8u);
    EXPECT_TRUE(object["beats"].is_number_integer());
    EXPECT_TRUE(object["enabled"].is_boolean());
    EXPECT_EQ(MusicalGrid::decode(tq::JsonContainer(object)), grid);

    // Every key is required and typed; unknown keys are ignored; validity is the reader's job.
    for (const char* key :
         {"bpm", "beats", "denominator", "division", "origin", "enabled", "snap", "swing"}) {
        nlohmann::json missing = object;
        missing.erase(key);
        EXPECT_THROW(MusicalGrid::decode(tq::JsonContainer(missing)), tq::PluginError) << key;
        nlohmann::json wrong = object;
        wrong[key] = "text";
        EXPECT_THROW(MusicalGrid::decode(tq::JsonContainer(wrong)), tq::PluginError) << key;
    }
    nlohmann::json extra = object;
    extra["colour"] = "red";
    extra["bpm"] = 1000;
    const MusicalGrid decoded = MusicalGrid::decode(tq::JsonContainer(extra));
    EXPECT_EQ(decoded.bpm, 1000);
    EXPECT_FALSE(decoded.valid());
}

TEST(MusicalGridCoding, PropertyListRoundTripReadByPlistlib) {
    MusicalGrid grid;
    grid.bpm = 133.25;
    grid.beats = 6;
    grid.denominator = 8;
    grid.division = 64;
    grid.origin = 0.75;
    grid.enabled = true;
    grid.swing = 0.5;
    const tq::KeyedContainer::Bytes bytes = tq::encodePlist([&](tq::KeyedContainer& c) { grid.encode(c); });
    const tq::PlistDocument document = tq::PlistDocument::parse(bytes);
    EXPECT_EQ(MusicalGrid::decode(document.root()), grid);
    EXPECT_EQ(document.root().keys(), (std::vector<std::string>{"bpm", "beats", "denominator", "division",
                                                                "origin", "enabled", "snap", "swing"}));

    // An independent reader sees the eight keys with their kinds.
    tq::testsupport::ScratchFolder folder("tq-grid.");
    const std::string file = folder.file("grid.plist");
    tq::testsupport::writeFile(file, std::string(bytes.begin(), bytes.end()));
    const auto result = tq::testsupport::runProcess(
        {"python3", "-c",
         "import plistlib,sys; d=plistlib.load(open(sys.argv[1],'rb')); "
         "print(' '.join(k+'='+type(v).__name__+':'+repr(v) for k,v in d.items()))",
         file});
    ASSERT_EQ(result.exitCode, 0) << result.error;
    EXPECT_EQ(result.output,
              "bpm=float:133.25 beats=int:6 denominator=int:8 division=int:64 origin=float:0.75 "
              "enabled=bool:True snap=bool:False swing=float:0.5\n");
}
