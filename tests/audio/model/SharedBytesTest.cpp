#include "main/audio/model/RackEffect.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tq::Bytes;
using tq::SharedBytes;

TEST(SharedBytes, ACopySharesAndANewValueReplacesOnlyItsOwnBuffer) {
    const SharedBytes original = Bytes(1024, 0x5A);
    SharedBytes copy = original;
    EXPECT_TRUE(copy.sharesBufferWith(original));
    EXPECT_EQ(copy.data(), original.data());

    copy = Bytes{1, 2, 3};
    EXPECT_FALSE(copy.sharesBufferWith(original));
    EXPECT_EQ(original.size(), 1024u);
    EXPECT_EQ(original.bytes(), Bytes(1024, 0x5A));
    EXPECT_EQ(copy, (Bytes{1, 2, 3}));
}

TEST(SharedBytes, EqualityIsByContent) {
    struct Case {
        const char* name;
        SharedBytes a, b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {"two empties", SharedBytes(), Bytes{}, true},
        {"same bytes in two buffers", Bytes{1, 2}, Bytes{1, 2}, true},
        {"other bytes", Bytes{1, 2}, Bytes{1, 3}, false},
        {"a prefix", Bytes{1, 2}, Bytes{1, 2, 0}, false},
        {"empty against a zero byte", Bytes{}, Bytes{0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

// Racks kept in undo steps and per-document stores are copies: their plug-in states must be the
// one buffer, however many copies exist, and a changed copy must not reach back into the others.
TEST(SharedBytes, RackCopiesShareTheirPlugInStates) {
    tq::RackEffect vst(tq::EffectKind::vst3);
    vst.vst3 = tq::VST3Descriptor{"a.vst3", std::string(32, 'a'), "A", Bytes(1 << 20, 7)};
    tq::RackEffect unit(tq::EffectKind::audioUnit);
    unit.plugin = tq::RackPluginDescriptor{"U", 1, 2, 3, Bytes(4096, 9), {}, std::nullopt};
    const std::vector<tq::RackEffect> rack = {vst, unit};

    std::vector<std::vector<tq::RackEffect>> steps(200, rack);
    for (const auto& step : steps) {
        EXPECT_TRUE(step[0].vst3->state.sharesBufferWith(rack[0].vst3->state));
        EXPECT_TRUE(step[1].plugin->state->sharesBufferWith(*rack[1].plugin->state));
        EXPECT_EQ(step, rack);
    }
    steps[5][0].vst3->state = Bytes{1};
    steps[5][0].values["mix"] = 0.5;
    EXPECT_EQ(rack[0].vst3->state.size(), size_t(1 << 20));
    EXPECT_NE(steps[5], rack);
    EXPECT_EQ(steps[6], rack);
}

} // namespace
