// Studio's channel interpretation and spatial operations on a real Studio: declarations as settings
// steps under synthetic input events, the operations' results and refusals as one table, the
// stereo mix against numpy, busy refusals, and a Studio destroyed while an operation runs.
#include "studio/rack/StudioRackTestSupport.hpp"
#include "support/TestSignals.hpp"
#include "support/TestSupport.hpp"

#include <QSignalSpy>
#include <QThreadPool>

#include <random>

using racktest::waitUntil;
using tq::AudioClip;
using tq::SpatialFormat;
namespace ts = tq::testsupport;

namespace {

class StudioSpatial : public StudioFixture {
  protected:
    void openDeclared(size_t channels, std::optional<SpatialFormat> format, const QString& name = "voice.wav",
                      size_t frames = 50) {
        tq::Session session = document(name, clip(channels, frames, 0.01f));
        session.spatialFormat = format;
        tq::Cue marker;
        marker.time = 0.01;
        marker.name = "cue";
        session.markers = {marker};
        open(session);
    }
    void declareByKey(SpatialFormat format) {
        wait(1000);
        input(tq::InputEventType::keyDown, [&] { studio->declareSpatial(format); });
    }
    // Runs an operation and waits until its result has come back.
    void operate(const QString& operation, SpatialFormat target = SpatialFormat::sn3d) {
        studio->spatialOperation(operation, target);
        ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    }
};

} // namespace

TEST_F(StudioSpatial, DeclarationsAreUndoableSettingsThatKeepTheSamples) {
    openDeclared(4, std::nullopt);
    const AudioClip before = studio->active().clip;
    const int revision = studio->revision();
    declareByKey(SpatialFormat::sn3d);
    EXPECT_EQ(studio->active().spatialFormat, SpatialFormat::sn3d);
    EXPECT_TRUE(tq::test::sameBuffers(studio->active().clip, before));
    EXPECT_EQ(studio->revision(), revision + 1);
    EXPECT_EQ(studio->status(), "Interpretation set to ACN / SN3D. Samples are unchanged.");
    ASSERT_TRUE(studio->canUndo());

    // The same format again, and formats the channel count does not fit: nothing at all.
    const QString status = studio->status();
    declareByKey(SpatialFormat::sn3d);
    EXPECT_EQ(studio->status(), status);
    studio->undo();
    EXPECT_FALSE(studio->active().spatialFormat); // absent again, not discrete
    EXPECT_EQ(studio->revision(), revision + 2);
    EXPECT_FALSE(studio->canUndo());
    studio->redo();
    EXPECT_EQ(studio->active().spatialFormat, SpatialFormat::sn3d);

    // Discrete is stored as such.
    declareByKey(SpatialFormat::discrete);
    EXPECT_EQ(studio->active().spatialFormat, SpatialFormat::discrete);
}

TEST_F(StudioSpatial, DeclarationsThatDoNotFitOrRepeatAreIgnored) {
    struct Case {
        size_t channels;
        std::optional<SpatialFormat> declared;
        SpatialFormat format;
    };
    for (const Case& c :
         {Case{9, std::nullopt, SpatialFormat::fuma}, Case{5, std::nullopt, SpatialFormat::sn3d},
          Case{2, std::nullopt, SpatialFormat::discrete}, Case{4, SpatialFormat::n3d, SpatialFormat::n3d}}) {
        SetUp();
        openDeclared(c.channels, c.declared);
        const int revision = studio->revision();
        const QString status = studio->status();
        declareByKey(c.format);
        EXPECT_EQ(studio->active().spatialFormat, c.declared) << c.channels;
        EXPECT_EQ(studio->revision(), revision);
        EXPECT_EQ(studio->status(), status);
        EXPECT_FALSE(studio->canUndo());
        TearDown();
    }
}

TEST_F(StudioSpatial, DeclarationOutsideAnInputEventStillApplies) {
    openDeclared(4, std::nullopt);
    studio->declareSpatial(SpatialFormat::fuma);
    EXPECT_EQ(studio->active().spatialFormat, SpatialFormat::fuma);
    EXPECT_FALSE(studio->canUndo());
}

// Two documents' declarations never merge into one step, and undo finds its document by id.
TEST_F(StudioSpatial, EachDocumentHasItsOwnStep) {
    openDeclared(4, std::nullopt, "a.wav");
    declareByKey(SpatialFormat::sn3d);
    const tq::Uuid first = studio->active().id;
    openDeclared(4, std::nullopt, "b.wav");
    input(tq::InputEventType::keyDown, [&] { studio->declareSpatial(SpatialFormat::n3d); });
    studio->undo();
    EXPECT_FALSE(studio->active().spatialFormat);
    EXPECT_EQ(studio->sessions()[0].id, first);
    EXPECT_EQ(studio->sessions()[0].spatialFormat, SpatialFormat::sn3d);
}

TEST_F(StudioSpatial, OperationsOpenTheirResultOrRefuse) {
    const QString incompatible = "Choose a compatible declared input format before conversion.";
    struct Case {
        size_t channels;
        std::optional<SpatialFormat> declared;
        QString operation;
        SpatialFormat target;
        // Expected: none for a refusal.
        std::optional<size_t> resultChannels;
        std::optional<SpatialFormat> resultFormat;
        QString name;
    };
    const std::vector<Case> cases = {
        {16, SpatialFormat::n3d, "reduce", SpatialFormat::sn3d, 4, SpatialFormat::n3d,
         "voice-first-order.wav"},
        {4, SpatialFormat::sn3d, "reduce", SpatialFormat::sn3d, {}, {}, {}},
        {6, std::nullopt, "reduce", SpatialFormat::sn3d, {}, {}, {}},
        {9, SpatialFormat::sn3d, "convert", SpatialFormat::fuma, {}, {}, {}},
        {4, SpatialFormat::fuma, "convert", SpatialFormat::n3d, 4, SpatialFormat::n3d, "voice-ACN-N3D.wav"},
        {9, SpatialFormat::sn3d, "convert", SpatialFormat::n3d, 9, SpatialFormat::n3d, "voice-ACN-N3D.wav"},
        {4, SpatialFormat::n3d, "anything", SpatialFormat::fuma, 4, SpatialFormat::fuma,
         "voice-FuMa-WXYZ.wav"},
        {4, std::nullopt, "convert", SpatialFormat::sn3d, {}, {}, {}},
        {1, std::nullopt, "encode", SpatialFormat::n3d, 4, SpatialFormat::sn3d, "voice-FOA-ACN-SN3D.wav"},
        {6, std::nullopt, "stereo", SpatialFormat::sn3d, 2, SpatialFormat::discrete,
         "voice-stereo-monitor.wav"},
        {4, SpatialFormat::sn3d, "stereo", SpatialFormat::sn3d, 2, SpatialFormat::discrete,
         "voice-stereo-monitor.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.operation + " " + QString::number(c.channels)).toStdString());
        SetUp();
        openDeclared(c.channels, c.declared);
        const tq::Session source = studio->active();
        operate(c.operation, c.target);
        if (!c.resultChannels) {
            EXPECT_EQ(studio->status(), incompatible);
            EXPECT_EQ(studio->sessions().size(), 1u);
        } else {
            ASSERT_EQ(studio->sessions().size(), 2u);
            EXPECT_EQ(studio->current(), 1);
            const tq::Session& made = studio->active();
            EXPECT_EQ(made.name, c.name);
            EXPECT_EQ(made.clip.channelCount(), *c.resultChannels);
            EXPECT_EQ(made.clip.frames(), source.clip.frames());
            EXPECT_EQ(made.clip.rate, source.clip.rate);
            EXPECT_TRUE(tq::test::sameBuffers(made.original, made.clip));
            EXPECT_EQ(made.spatialFormat, c.resultFormat);
            EXPECT_EQ(made.markers, source.markers);
            EXPECT_TRUE(made.history.empty());
            EXPECT_FALSE(made.sourceFormat);
            EXPECT_NE(made.id, source.id);
            EXPECT_EQ(studio->status(), "Created " + c.name + " \u00B7 entire file \u00B7 source unchanged.");
            // The source is as it was.
            const tq::Session& kept = studio->sessions()[0];
            EXPECT_TRUE(tq::test::sameBuffers(kept.clip, source.clip));
            EXPECT_EQ(kept.spatialFormat, source.spatialFormat);
            EXPECT_EQ(kept.history.size(), source.history.size());
        }
        EXPECT_FALSE(studio->busy());
        TearDown();
    }
}

TEST_F(StudioSpatial, EncodingPlacesTheMonoSourceAtTheStudiosAngles) {
    openDeclared(1, std::nullopt);
    studio->setSourceAzimuth(90);
    operate("encode");
    const AudioClip& encoded = studio->active().clip;
    ASSERT_EQ(encoded.channelCount(), 4u);
    EXPECT_EQ(encoded.channel(0)[3], 0.01f);       // W
    EXPECT_FLOAT_EQ(encoded.channel(1)[3], 0.01f); // Y: the left
    EXPECT_NEAR(encoded.channel(3)[3], 0, 1e-9);   // X

    // Only mono is encoded; the refusal is immediate and leaves busy alone.
    SetUp();
    openDeclared(2, std::nullopt);
    studio->spatialOperation("encode", SpatialFormat::sn3d);
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->status(), "Encoding requires a mono file within the 256 MB decoded audio limit.");
    QCoreApplication::processEvents();
    EXPECT_EQ(studio->sessions().size(), 1u);
}

// The discrete stereo mix of six channels: left the mean of the odd-numbered channels, right of
// the even-numbered ones (counting from 1), as numpy computes it in 32-bit floats.
TEST_F(StudioSpatial, StereoMixAgreesWithNumpy) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> uniform(-1, 1);
    std::vector<tq::Samples> channels(6, tq::Samples(997));
    for (auto& channel : channels)
        for (float& x : channel)
            x = uniform(random);
    open(AudioClip::fromSamples(channels, 48000), "six.wav");
    operate("stereo");
    const AudioClip& mix = studio->active().clip;
    ASSERT_EQ(mix.channelCount(), 2u);

    ts::ScratchFolder scratch;
    std::string bytes;
    for (const auto& channel : channels)
        bytes.append(reinterpret_cast<const char*>(channel.data()), channel.size() * sizeof(float));
    ts::writeFile(scratch.file("in.f32"), bytes);
    const char* script = R"(
import numpy as np, sys
c = np.fromfile(sys.argv[1], dtype='<f4').reshape(6, -1)
np.concatenate([c[0::2].mean(axis=0, dtype=np.float64), c[1::2].mean(axis=0, dtype=np.float64)]).tofile(sys.argv[2])
)";
    ASSERT_EQ(
        ts::runQuietly({"/usr/bin/python3", "-c", script, scratch.file("in.f32"), scratch.file("out.f64")},
                       nullptr, ts::ErrorOutput::shown),
        0);
    const std::string out = ts::readFile(scratch.file("out.f64"));
    ASSERT_EQ(out.size(), 2 * 997 * sizeof(double));
    const double* means = reinterpret_cast<const double*>(out.data());
    for (size_t i = 0; i < 997; ++i) {
        EXPECT_NEAR(mix.channel(0)[i], means[i], 1e-6) << i;
        EXPECT_NEAR(mix.channel(1)[i], means[997 + i], 1e-6) << i;
    }
}

TEST_F(StudioSpatial, BusyRefusesBothMethods) {
    openDeclared(4, SpatialFormat::fuma);
    studio->spatialOperation("convert", SpatialFormat::sn3d);
    ASSERT_TRUE(studio->busy());
    studio->spatialOperation("convert", SpatialFormat::n3d);
    studio->declareSpatial(SpatialFormat::sn3d);
    EXPECT_EQ(studio->sessions()[0].spatialFormat, SpatialFormat::fuma);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    ASSERT_EQ(studio->sessions().size(), 2u);
    EXPECT_EQ(studio->active().spatialFormat, SpatialFormat::sn3d);

    // Nothing happens without a document.
    SetUp();
    studio->spatialOperation("stereo", SpatialFormat::sn3d);
    studio->declareSpatial(SpatialFormat::discrete);
    EXPECT_FALSE(studio->busy());
    EXPECT_TRUE(studio->sessions().empty());
}

TEST_F(StudioSpatial, AStudioGoneBeforeTheResultGetsNothing) {
    openDeclared(16, SpatialFormat::sn3d, "big.wav", 200000);
    studio->spatialOperation("convert", SpatialFormat::n3d);
    studio.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    SUCCEED();
}
