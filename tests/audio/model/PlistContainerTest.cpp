// The binary property-list container: every kind of value through the binary form and back,
// strict reads, nested containers and arrays, and bytes that are no property list.
#include "main/audio/model/PlistContainer.hpp"
#include "main/audio/clip/PluginError.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tq {
namespace {

KeyedContainer::Bytes sample() {
    return encodePlist([](KeyedContainer& root) {
        root.setString("name", "Grid ♯");
        root.setNumber("bpm", 97.5);
        root.setNumber("nan", std::numeric_limits<double>::quiet_NaN());
        root.setInteger("beats", 7);
        root.setInteger("big", std::int64_t(1) << 40);
        root.setBool("snap", true);
        root.setData("bytes", {0, 1, 254, 255});
        root.setContainer("music")->setNumber("swing", 0.25);
        auto items = root.setContainerArray("items", 2);
        items[0]->setInteger("index", 0);
        items[1]->setInteger("index", 1);
        root.setContainerArray("empty", 0);
    });
}

TEST(PlistContainer, EveryKindRoundTripsThroughTheBinaryForm) {
    const KeyedContainer::Bytes bytes = sample();
    ASSERT_GE(bytes.size(), 8u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), "bplist00");
    const PlistDocument document = PlistDocument::parse(bytes);
    const PlistContainer root = document.root();
    EXPECT_EQ(root.getString("name"), "Grid ♯");
    EXPECT_EQ(root.getNumber("bpm"), 97.5);
    EXPECT_TRUE(std::isnan(root.getNumber("nan")));
    EXPECT_EQ(root.getInteger("beats"), 7);
    EXPECT_EQ(root.getNumber("beats"), 7);
    EXPECT_EQ(root.getInteger("big"), std::int64_t(1) << 40);
    EXPECT_TRUE(root.getBool("snap"));
    EXPECT_EQ(root.getData("bytes"), (KeyedContainer::Bytes{0, 1, 254, 255}));
    EXPECT_EQ(root.getContainer("music")->getNumber("swing"), 0.25);
    const auto items = root.getContainerArray("items");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->getInteger("index"), 1);
    EXPECT_EQ(items[1]->codingPath(), "items[1]");
    EXPECT_TRUE(root.getContainerArray("empty").empty());
    EXPECT_EQ(root.keys().size(), 10u);
    EXPECT_TRUE(root.has("snap"));
    EXPECT_FALSE(root.has("colour"));
}

TEST(PlistContainer, ReadsAreStrict) {
    const PlistDocument document = PlistDocument::parse(sample());
    const PlistContainer root = document.root();
    EXPECT_THROW(root.getNumber("missing"), PluginError);
    EXPECT_THROW(root.getNumber("name"), PluginError);
    EXPECT_THROW(root.getInteger("bpm"), PluginError);
    EXPECT_THROW(root.getBool("beats"), PluginError);
    EXPECT_THROW(root.getString("snap"), PluginError);
    EXPECT_THROW(root.getData("name"), PluginError);
    EXPECT_THROW(root.getContainer("items"), PluginError);
    EXPECT_THROW(root.getContainerArray("music"), PluginError);
    try {
        root.getContainer("music")->getBool("swing");
        FAIL();
    } catch (const PluginError& error) {
        EXPECT_NE(std::string(error.what()).find("music.swing"), std::string::npos);
    }
}

TEST(PlistContainer, RefusesWhatItCannotHold) {
    for (const KeyedContainer::Bytes& bytes :
         {KeyedContainer::Bytes{}, KeyedContainer::Bytes{'b', 'p', 'l', 'i', 's', 't', '0', '0', 1, 2},
          KeyedContainer::Bytes{'n', 'o', 't'}})
        EXPECT_THROW(PlistDocument::parse(bytes), PluginError);
    // Negative whole numbers would be read back as huge positive ones by other readers.
    PlistDocument document;
    PlistContainer root = document.root();
    EXPECT_THROW(root.setInteger("negative", -1), PluginError);
    // A read-only view does not write.
    const PlistDocument& constant = document;
    EXPECT_THROW(const_cast<PlistContainer&&>(constant.root()).setBool("flag", true), PluginError);
}

} // namespace
} // namespace tq
