// The rooms the canvas gives its labels, as the geometry computes them: the gutter's level labels,
// the channel names, the "dBFS" caption and the fade chips, from lanes too low for a label to
// lanes of a tall window, in the modes that have lanes.
#include "main/WaveView/WaveGeometry.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace tq;

namespace {

constexpr double labelRoomWidth = 1420; // the canvas as wide as the main window

WaveGeometry labelRoomGeometry(size_t channels, double laneHeight, const QString& mode, double zoom) {
    const double height = laneHeight * double(channels) * (mode == WaveMode::hybrid ? 2 : 1);
    const AudioClip clip = AudioClip::fromSamples(std::vector<Samples>(channels, Samples(10)), 48000);
    return WaveGeometry::make(labelRoomWidth, height, mode, false, clip, {0, 1}, zoom);
}

std::string labelRoomText(const QRectF& r) {
    return QString("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

TEST(WaveLabelRoom, NoLabelCoversAnotherAtAnyLaneHeight) {
    for (const size_t channels : {size_t(2), size_t(6)})
        for (const double laneHeight : {12.0, 14.0, 20.0, 26.0, 30.0, 35.0, 38.0, 40.0, 42.5, 45.0, 47.0,
                                        48.0, 60.0, 75.0, 90.0, 120.0, 200.0, 450.0})
            for (const QString& mode : {WaveMode::waveform, WaveMode::rectified, WaveMode::hybrid})
                for (const double zoom : {0.5, 1.0, 2.0, 4.0}) {
                    SCOPED_TRACE(QString("%1 ch, lanes %2, %3, zoom %4")
                                     .arg(channels)
                                     .arg(laneHeight)
                                     .arg(mode)
                                     .arg(zoom)
                                     .toStdString());
                    const WaveGeometry g = labelRoomGeometry(channels, laneHeight, mode, zoom);
                    const double W = g.plotWidth();
                    ASSERT_DOUBLE_EQ(g.laneHeight(), laneHeight);

                    // Scale labels: in the gutter, inside their own lane, their glyphs inside their
                    // box, and no two boxes overlapping.
                    const std::vector<GutterLabel> scale = g.gutterLabels();
                    for (size_t i = 0; i < scale.size(); ++i) {
                        const GutterLabel& label = scale[i];
                        const QRectF& box = label.box;
                        SCOPED_TRACE(label.text.toStdString() + " " + labelRoomText(box));
                        EXPECT_GE(box.left(), W);
                        EXPECT_LE(box.right(), g.width);
                        EXPECT_GE(box.top(), g.laneTop(label.channel));
                        EXPECT_LE(box.bottom(), g.laneTop(label.channel) + g.laneHeight() + 1e-9);
                        EXPECT_LE(box.top(), label.y + WaveGeometry::glyphTop);
                        EXPECT_GE(box.bottom(), label.y + WaveGeometry::glyphBottom);
                        for (size_t j = i + 1; j < scale.size(); ++j)
                            EXPECT_FALSE(box.intersects(scale[j].box))
                                << "and " << scale[j].text.toStdString();
                    }

                    // Channel names stay inside lanes tall enough to hold them.
                    std::vector<QRectF> names;
                    for (int c = 0; c < g.channels; ++c) {
                        names.push_back(g.channelLabel(c));
                        if (laneHeight >= 22) {
                            EXPECT_GE(names.back().top(), g.laneTop(c));
                            EXPECT_LE(names.back().bottom(), g.laneTop(c) + laneHeight);
                        }
                    }

                    // The caption has a room of its own in the first lane, or is left out.
                    if (const std::optional<QRectF> caption = g.caption()) {
                        EXPECT_LE(caption->bottom(), laneHeight);
                        EXPECT_LE(caption->right(), W);
                        for (const QRectF& name : names)
                            EXPECT_FALSE(caption->intersects(name)) << labelRoomText(name);
                    }

                    // The fade chips, wherever their handles are, stay in the plot and off every name.
                    for (const double handle : {0.0, 8.0, 30.0, 60.0, 90.0, 120.0, W / 2, W - 30, W}) {
                        const QRectF chip = g.fadeChip(handle);
                        EXPECT_GE(chip.left(), 0);
                        EXPECT_LE(chip.right(), W);
                        for (const QRectF& name : names)
                            EXPECT_FALSE(chip.intersects(name))
                                << "chip " << labelRoomText(chip) << " name " << labelRoomText(name);
                    }
                }
}

// Lanes of ordinary height keep every place as it always was; only low lanes move a name or a chip.
TEST(WaveLabelRoom, OrdinaryLanesKeepTheirPlaces) {
    for (const double laneHeight : {48.0, 60.0, 120.0, 300.0}) {
        SCOPED_TRACE(laneHeight);
        const WaveGeometry g = labelRoomGeometry(2, laneHeight, WaveMode::waveform, 1);
        const double W = g.plotWidth();
        for (int c = 0; c < 2; ++c)
            EXPECT_EQ(g.channelLabel(c), QRectF(4, c * laneHeight + 3, 82, 18));
        for (const double handle : {0.0, 30.0, 60.0, W / 2, W})
            EXPECT_EQ(g.fadeChip(handle), QRectF(std::clamp(handle, 23.0, W - 23) - 21, 26, 42, 23));
        EXPECT_EQ(g.caption(), QRectF(88, 3, 26, 12));
    }

    // Sixty-point lanes: 0 dB 27 points from the baseline (clamped into the lane), -6 dB about
    // 13.5, the rest left out; where two 12-point boxes would overlap they meet between the texts.
    const WaveGeometry g = labelRoomGeometry(2, 60, WaveMode::waveform, 1);
    const std::vector<GutterLabel> labels = g.gutterLabels();
    const std::vector<std::pair<double, QString>> expected{
        {1, "0"}, {11.47, "-6"}, {25, "\u2212\u221E"}, {38.53, "-6"}, {48, "0"}};
    ASSERT_EQ(labels.size(), 2 * expected.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        const auto& [y, text] = expected[i % expected.size()];
        EXPECT_NEAR(labels[i].y, y + (i < expected.size() ? 0 : 60), 0.01) << i;
        EXPECT_EQ(labels[i].text, text) << i;
    }
    EXPECT_EQ(labels[0].box.top(), 1);
    EXPECT_EQ(labels[0].box.bottom(), labels[1].box.top());
    EXPECT_NEAR(labels[1].box.top(), (1 + 11 + 11.47 + 2) / 2, 0.01);
    EXPECT_EQ(labels[2].box.height(), 12);
}

// The lanes of a stereo file in a low editor (35 to 45 points): the second name goes below the
// chips' row; where even that has no room, the fade-in chip stands right of the names instead.
// With no level to name in the gutter the caption is left out.
TEST(WaveLabelRoom, LowLanesMoveTheSecondNameOrTheChip) {
    const WaveGeometry forty = labelRoomGeometry(2, 40, WaveMode::waveform, 1);
    EXPECT_EQ(forty.channelLabel(0), QRectF(4, 3, 82, 18));
    EXPECT_EQ(forty.channelLabel(1), QRectF(4, 51, 82, 18));
    EXPECT_EQ(forty.fadeChip(0), QRectF(2, 26, 42, 23));
    EXPECT_FALSE(forty.caption());
    // Zoomed in, the same lanes show levels and the caption beside the first name.
    EXPECT_EQ(labelRoomGeometry(2, 40, WaveMode::waveform, 0.5).caption(), QRectF(88, 3, 26, 12));

    const WaveGeometry thirty = labelRoomGeometry(2, 30, WaveMode::waveform, 1);
    EXPECT_EQ(thirty.channelLabel(1), QRectF(4, 33, 82, 18));
    EXPECT_EQ(thirty.fadeChip(0), QRectF(88, 26, 42, 23));
    EXPECT_EQ(thirty.fadeChip(300), QRectF(279, 26, 42, 23));
    EXPECT_EQ(thirty.chipCentre(thirty.plotWidth()), thirty.plotWidth() - 23);
}
