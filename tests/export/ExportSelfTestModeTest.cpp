// "--test-export" as a user runs it, with saved export options in a private settings folder: they
// are byte for byte the same afterwards and no scratch folder stays behind, when the mode passes
// and when a hard check ends it (an Ogg decoder that accepts the corrupt file stands in for the
// real one there; every other call goes to the real helper).
#include "ExportTestSupport.hpp"
#include "tests/support/TestPaths.hpp"

#include <fstream>

namespace {

using tqtest::ExportTest;

const char* const kSaved =
    "[General]\naudio-export-options=@ByteArray({\\\"format\\\":\\\"FLAC\\\",\\\"bits\\\":16,"
    "\\\"sampleRate\\\":0,"
    "\\\"bitrate\\\":192,\\\"vbr\\\":false,\\\"dither\\\":true,\\\"normalize\\\":false,\\\"channels\\\":"
    "\\\"Keep channels\\\"})\n";

class ExportSelfTestMode : public ExportTest {
  protected:
    std::filesystem::path tools = scratch.dir / "tools";
    std::filesystem::path config = scratch.dir / "config";
    std::filesystem::path settingsFile = config / "Lorvane" / "Brindlewick.conf";

    void SetUp() override {
        ExportTest::SetUp();
        std::filesystem::create_directories(settingsFile.parent_path());
        std::ofstream(settingsFile) << kSaved;
        std::filesystem::create_directories(tools);
        for (const char* helper : {"TonquillConvert", "TonquillMP3"})
            std::filesystem::create_symlink(std::filesystem::path(tq::testsupport::binDir()) / helper,
                                            tools / helper);
    }

    // TonquillOgg as built, or one whose decode turns the nine bytes "bad input" into a valid WAV.
    void oggHelper(bool lying) {
        const auto real = std::filesystem::path(tq::testsupport::binDir()) / "TonquillOgg";
        if (!lying) {
            std::filesystem::create_symlink(real, tools / "TonquillOgg");
            return;
        }
        const auto valid = scratch.dir / "valid.wav";
        tqtest::writeBytes(valid, tqtest::sineClip(1, 48000, 0.1).wav(true));
        std::ofstream script(tools / "TonquillOgg");
        script << "#!/bin/sh\n"
               << "if [ \"$1\" = decode ] && [ \"$(head -c 9 \"$2\")\" = 'bad input' ]; then cp '"
               << valid.string() << "' \"$3\"; exit 0; fi\n"
               << "exec '" << real.string() << "' \"$@\"\n";
        script.close();
        std::filesystem::permissions(tools / "TonquillOgg", std::filesystem::perms::owner_all);
    }

    tq::testsupport::ProcessResult runMode() {
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        ::setenv("TQ_TOOL_DIR", tools.c_str(), 1);
        ::unsetenv("LV2_PATH");
        return tq::testsupport::runProcess({tq::testsupport::binDir() + "/Marrowdeck", "--test-export"},
                                           tq::testsupport::ErrorStream::merged);
    }
};

TEST_F(ExportSelfTestMode, SavedOptionsAndScratchFoldersAreRestoredWhetherItPassesOrEndsAtAHardCheck) {
    struct Case {
        bool lying;
        bool passes;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.lying ? "hard check" : "pass");
        std::filesystem::remove(tools / "TonquillOgg");
        oggHelper(c.lying);
        const auto result = runMode();
        if (c.passes) {
            EXPECT_EQ(result.exitCode, 0) << result.output;
            EXPECT_NE(result.output.find("\nPASS: WAV, AIFF, CAF, FLAC, ALAC"), std::string::npos)
                << result.output;
        } else {
            EXPECT_NE(result.exitCode, 0) << result.output;
            // A hard check prints nothing of its own.
            EXPECT_EQ(result.output.find("FAIL"), std::string::npos) << result.output;
            EXPECT_EQ(result.output.find("PASS"), std::string::npos) << result.output;
        }
        EXPECT_EQ(tq::testsupport::readFile(settingsFile.string()), kSaved);
        for (const std::string& name : leftovers())
            EXPECT_NE(name.rfind("Tonquill", 0), 0u) << name;
    }
}

} // namespace
