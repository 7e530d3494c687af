// Exports count their own working memory before they start. In a child process of this test, under
// an address-space limit that leaves less room than a long document's normalised copy, its export
// is refused at once with the memory message in the panel and the status line, nothing written; a
// batch entry whose file and copy cannot both fit fails with the message before it is read, and
// the batch goes on with the others. With the limit lifted the same exports run and read back whole.
#include "ExportModelFixture.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "platform/audiofile/AudioFileImport.hpp"
#include "tests/support/ChildRun.hpp"
#include "tests/support/Sanitized.hpp"
#include "tests/support/TestSupport.hpp"

#include <sys/resource.h>

using namespace exporttest;
using tq::AudioBatchItem;
using tq::AudioExportOptions;

namespace {

constexpr const char* kUnderLimitChild = "TQ_EXPORT_UNDER_ADDRESS_LIMIT";

// 12 million frames of one channel (over four minutes at 48 kHz): 48 MB of samples.
constexpr size_t kFrames = 12'000'000;
constexpr std::uint64_t kMegabyte = std::uint64_t(1) << 20;

class ExportWorkingMemory : public ExportModelFixture {
  protected:
    static void limitRoom(std::uint64_t room) {
        const rlimit limited{rlim_t(tq::testsupport::mappedBytes() + room), RLIM_INFINITY};
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &limited), 0);
        ASSERT_LT(tq::memoryRoomBytes(), room + 4 * kMegabyte);
    }
    static void liftLimit() {
        const rlimit lifted{RLIM_INFINITY, RLIM_INFINITY};
        ASSERT_EQ(::setrlimit(RLIMIT_AS, &lifted), 0);
    }
    static tq::AudioClip longClip() {
        tq::Samples samples(kFrames);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(0.25 * std::sin(0.01 * double(i)));
        return tq::AudioClip::fromSamples({std::move(samples)}, 48000);
    }
    const QString ranOut = QString::fromUtf8(tq::kMemoryRanOutMessage);
};

TEST_F(ExportWorkingMemory, SingleAndAllFormatsExportsAreRefusedBeforeTheyStart) {
    if (TQ_ADDRESS_SANITIZED) GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    if (tq::testsupport::ranInChildProcess(kUnderLimitChild)) return;
    open({document("Long.wav", longClip())});
    // Normalising copies the whole document.
    AudioExportOptions options;
    options.bits = 32;
    options.normalize = true;
    model().setOptions(options);
    const auto out = scratch / "out";
    std::filesystem::create_directories(out);

    struct Export {
        const char* name;
        std::function<void()> start;
    };
    const std::vector<Export> exports = {
        {"single", [&] {
             dialogs.saveAnswers.push_back(QString::fromStdString((out / "long.wav").string()));
             model().exportSingle(*studio);
         }},
        {"all formats", [&] {
             dialogs.openAnswers.push_back({QString::fromStdString(out.string())});
             model().exportAll(*studio);
         }},
    };
    for (const Export& attempt : exports) {
        SCOPED_TRACE(attempt.name);
        studio->setStatus(QStringLiteral("ready"));
        // Less than the copy.
        limitRoom(32 * kMegabyte);
        attempt.start();
        liftLimit();
        EXPECT_FALSE(model().working());
        EXPECT_FALSE(studio->busy());
        EXPECT_EQ(model().message().toStdString(), ranOut.toStdString());
        EXPECT_EQ(studio->status().toStdString(), ranOut.toStdString());
        EXPECT_TRUE(filesIn(out).empty());
    }

    // With room, the same export runs: the whole document, normalised.
    dialogs.saveAnswers.push_back(QString::fromStdString((out / "long.wav").string()));
    model().exportSingle(*studio);
    settle();
    EXPECT_EQ(model().message().toStdString(), "Exported long.wav");
    const tq::AudioClip written = tq::AudioClip::read(out / "long.wav");
    ASSERT_EQ(written.channelCount(), 1u);
    EXPECT_EQ(written.frames(), int64_t(kFrames));
    EXPECT_NEAR(*std::max_element(written.channel(0).begin(), written.channel(0).end()), 0.8912509f, 1e-4f);
}

TEST_F(ExportWorkingMemory, ABatchEntryThatCannotFitFailsAndTheOthersAreExported) {
    if (TQ_ADDRESS_SANITIZED) GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    if (tq::testsupport::ranInChildProcess(kUnderLimitChild)) return;
    const auto file = scratch / "Long.wav";
    longClip().writeWav(file, true);
    AudioBatchItem onDisk;
    onDisk.name = QStringLiteral("Long");
    onDisk.url = QString::fromStdString(file.string());
    AudioBatchItem inMemory;
    inMemory.name = QStringLiteral("Short");
    inMemory.audio = tones(0.5);
    open({document("Open.wav", tones(0.5))});
    AudioExportOptions options;
    options.bits = 32;
    options.normalize = true;
    model().setOptions(options);
    const auto out = scratch / "out";
    std::filesystem::create_directories(out);
    model().setFolder(QString::fromStdString(out.string()));
    model().setItems({onDisk, inMemory});

    // The room left holds the long file read, not its normalised copy as well: the entry is refused
    // before it is read, and the short entry goes on. The limit is lifted as soon as the long entry
    // has its result: the helpers the short one runs would inherit it.
    const QMetaObject::Connection lift =
        QObject::connect(&model(), &tq::AudioExportModel::itemChanged, [this](int index) {
            const QString& result = model().items()[size_t(index)].result;
            if (index == 0 && result != QStringLiteral("Processing…")) liftLimit();
        });
    limitRoom(80 * kMegabyte);
    model().startBatch(*studio);
    settle();
    QObject::disconnect(lift);
    liftLimit();
    ASSERT_EQ(model().items().size(), 2u);
    EXPECT_EQ(model().items()[0].result.toStdString(), "Failed: " + ranOut.toStdString());
    EXPECT_EQ(model().items()[1].result.toStdString(), "Done");
    EXPECT_EQ(model().message().toStdString(), "1 exported · 1 failed · 0 not processed. Rack retained.");
    ASSERT_EQ(filesIn(out).size(), 1u);
    EXPECT_EQ(filesIn(out)[0].filename().string().rfind("Short", 0), 0u) << filesIn(out)[0];

    std::filesystem::remove(filesIn(out)[0]);
    model().startBatch(*studio);
    settle();
    EXPECT_EQ(model().items()[0].result.toStdString(), "Done");
    EXPECT_EQ(model().items()[1].result.toStdString(), "Done");
    ASSERT_TRUE(model().items()[0].output);
    const tq::AudioClip written = tq::AudioClip::read(model().items()[0].output->toStdString());
    EXPECT_EQ(written.frames(), int64_t(kFrames));
    EXPECT_NEAR(*std::max_element(written.channel(0).begin(), written.channel(0).end()), 0.8912509f, 1e-4f);
}

} // namespace
