// Markers: the three list rules, the total order used for sorting, and the strict coded form.
#include "main/waveform/Cue.hpp"
#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/JsonContainer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using tq::Cue;
using tq::TimeRange;

namespace {

const double notANumber = std::numeric_limits<double>::quiet_NaN();

std::vector<Cue> at(std::initializer_list<double> times) {
    std::vector<Cue> list;
    for (double t : times) {
        Cue marker;
        marker.time = t;
        marker.name = QString::number(t);
        list.push_back(marker);
    }
    return list;
}

std::vector<double> times(const std::vector<Cue>& list) {
    std::vector<double> out;
    for (const Cue& marker : list)
        out.push_back(marker.time);
    return out;
}

} // namespace

TEST(CueRules, WorkedExampleBoundsAndNaN) {
    struct Case {
        const char* what;
        std::vector<Cue> result;
        std::vector<double> expected;
    };
    const auto three = at({1, 3, 6});
    const Case cases[] = {
        {"crop 2...7", Cue::cropped(three, {2, 7}), {1, 4}},
        {"remove 2...4", Cue::removing(three, {2, 4}), {1, 4}},
        {"insert 2 s at 2 s", Cue::inserting(three, 2, 2), {1, 5, 8}},
        {"crop keeps both bounds", Cue::cropped(at({2, 5}), {2, 5}), {0, 3}},
        {"remove drops its start, moves its end onto the start", Cue::removing(at({2, 4}), {2, 4}), {2}},
        {"insert moves a marker exactly at the point", Cue::inserting(at({2}), 2, 1.5), {3.5}},
        {"crop drops NaN", Cue::cropped(at({notANumber, 1}), {0, 10}), {1}},
        {"remove drops NaN", Cue::removing(at({notANumber, 1}), {5, 6}), {1}},
        {"insert drops NaN", Cue::inserting(at({notANumber, 1}), 0, 1), {2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(times(c.result), c.expected) << c.what;
}

TEST(CueRules, KeepIdentityNameAndListOrder) {
    const auto list = at({6, 1, 3});
    const auto moved = Cue::inserting(list, 2, 1);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(times(moved), (std::vector<double>{7, 1, 4}));
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(moved[i].id, list[i].id);
        EXPECT_EQ(moved[i].name, list[i].name);
    }
}

TEST(CueOrder, SortingIsTotalEvenWithNaNAndTies) {
    auto list = at({3, notANumber, 1, -0.0, 0.0, std::numeric_limits<double>::infinity(), 1});
    const auto sorted = Cue::sortedByTime(list);
    ASSERT_EQ(sorted.size(), list.size());
    // Sorting the sorted list again changes nothing, and sorting is independent of input order.
    std::reverse(list.begin(), list.end());
    const auto again = Cue::sortedByTime(list);
    for (size_t i = 0; i < sorted.size(); ++i)
        EXPECT_EQ(sorted[i].id, again[i].id) << i;
    EXPECT_TRUE(std::signbit(sorted[0].time));
    EXPECT_EQ(sorted[1].time, 0.0);
    EXPECT_FALSE(std::signbit(sorted[1].time));
    EXPECT_EQ(sorted[2].time, 1.0);
    EXPECT_LT(sorted[2].id, sorted[3].id); // equal times ordered by id
    EXPECT_TRUE(std::isinf(sorted[5].time));
    EXPECT_TRUE(std::isnan(sorted.back().time));
    // Navigation reads the finite times only.
    EXPECT_EQ(Cue::sortedTimes(list), (std::vector<double>{0, 0, 1, 1, 3}));
}

TEST(CueCoding, RoundTrip) {
    Cue marker;
    marker.time = 1.25;
    marker.name = QStringLiteral("Chorus · B");
    marker.notes = QStringLiteral("line one\nline two");
    nlohmann::json object = nlohmann::json::object();
    tq::JsonContainer writer(object);
    marker.encode(writer);
    EXPECT_EQ(object.size(), 4u);
    EXPECT_EQ(object["id"], marker.id.text());
    const nlohmann::json& stored = object;
    EXPECT_EQ(Cue::decode(tq::JsonContainer(stored)), marker);
}

TEST(CueCoding, StrictDecoding) {
    const nlohmann::json good = {{"id", "3F2504E0-4F89-41D3-9A0C-0305E82C3301"},
                                 {"time", 2.5},
                                 {"name", "A"},
                                 {"notes", ""},
                                 {"colour", "red"}};
    const Cue decoded = Cue::decode(tq::JsonContainer(good));
    EXPECT_EQ(decoded.time, 2.5);
    EXPECT_EQ(decoded.id.text(), "3F2504E0-4F89-41D3-9A0C-0305E82C3301");

    struct Case {
        const char* what;
        nlohmann::json object;
    };
    auto without = [&](const char* key) {
        nlohmann::json copy = good;
        copy.erase(key);
        return copy;
    };
    auto with = [&](const char* key, nlohmann::json value) {
        nlohmann::json copy = good;
        copy[key] = std::move(value);
        return copy;
    };
    const Case bad[] = {
        {"no notes", without("notes")},      {"no id", without("id")},
        {"no time", without("time")},        {"no name", without("name")},
        {"id not a UUID", with("id", "x")},  {"time as text", with("time", "2")},
        {"name as number", with("name", 3)},
    };
    for (const Case& c : bad)
        EXPECT_THROW(Cue::decode(tq::JsonContainer(c.object)), tq::PluginError) << c.what;
}

TEST(CueCoding, ListDropsTimesThatAreNotFinite) {
    // Property lists can hold NaN and infinity; a stored marker list never brings them back.
    nlohmann::json list = nlohmann::json::array();
    for (double t : {1.0, notANumber, std::numeric_limits<double>::infinity(), 2.0})
        list.push_back({{"id", tq::Uuid::random().text()}, {"time", t}, {"name", ""}, {"notes", ""}});
    std::vector<std::unique_ptr<const tq::KeyedContainer>> containers;
    for (const auto& item : list)
        containers.push_back(std::make_unique<tq::JsonContainer>(item));
    EXPECT_EQ(times(Cue::decodeList(containers)), (std::vector<double>{1, 2}));
}
