// The manual's pictures, demonstration WAV and parameter reference, drawn by the real views on the
// offscreen platform: what the folder holds afterwards (read by pngcheck, sndfile-info, exiftool and
// jq), the pixel size and a few sampled pixels of the pictures, the user's stored workspace left
// byte for byte as it was, the folders and files in the way of a run, and the manual made from the
// result by the manual's own build script (read back with pdfinfo, pdffonts, pdfimages, pdftotext).
#include "main/renderers/ManualRenderer.hpp"

#include "main/audio/clip/PluginError.hpp"
#include "main/audio/model/EffectKind.hpp"
#include "main/workspace/ApplicationSettings.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "tests/support/TestPaths.hpp"
#include "tests/support/TestSupport.hpp"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

namespace {

namespace fs = std::filesystem;
using tq::testsupport::runProcess;
using tq::testsupport::ScratchFolder;

// Every picture with its size in device-independent pixels, in writing order.
const std::vector<std::tuple<std::string, int, int>> allPictures{
    {"workspace", 1420, 980},     {"effect-00", 860, 550},  {"effect-01", 860, 550},
    {"effect-02", 860, 550},      {"effect-03", 860, 550},  {"effect-04", 860, 550},
    {"effect-05", 860, 550},      {"effect-06", 860, 950},  {"effect-07", 860, 550},
    {"effect-08", 860, 960},      {"effect-09", 860, 550},  {"effect-10", 860, 550},
    {"effect-11", 1200, 1050},    {"effect-12", 860, 550},  {"effect-13", 860, 960},
    {"effect-14", 860, 960},      {"effect-15", 860, 550},  {"effect-16", 860, 550},
    {"effect-17", 860, 550},      {"export", 800, 750},     {"metadata", 1080, 850},
    {"normalisation", 800, 700},  {"restoration", 800, 850}, {"analysis", 1080, 1000},
    {"about", 610, 590},          {"startup", 680, 340},    {"wave-controls", 1200, 70},
    {"direct", 1300, 720},        {"spatial", 820, 850},    {"timing", 1000, 900},
    {"loop", 1000, 1100},         {"devices", 900, 700},    {"workspace-settings", 800, 850},
    {"comparison", 1000, 760},    {"laboratory", 1000, 1000},
};

std::set<std::string> pictureFiles() {
    std::set<std::string> names;
    for (const auto& [name, width, height] : allPictures)
        names.insert(name + ".png");
    return names;
}

QByteArray fileBytes(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

struct Outcome {
    std::string printed;
    std::optional<std::string> error;
};

Outcome render(const fs::path& folder) {
    Outcome outcome;
    testing::internal::CaptureStdout();
    try {
        tq::renderManualAssets(folder);
    } catch (const tq::PluginError& error) {
        outcome.error = error.what();
    }
    outcome.printed = testing::internal::GetCapturedStdout();
    return outcome;
}

// One run into a folder whose parents do not exist yet, over a stored layout and dock tab.
class ManualAssets : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch = new ScratchFolder("tq-manual.");
        folder = fs::path(scratch->path()) / "new parent" / "manual assets";
        // A user's stored workspace: the pictures choose their own, which must not reach the file.
        tq::WorkspaceTools::shared().setTab(QStringLiteral("Loudness"));
        tq::WorkspacePreferences::shared().update([](tq::WorkspaceLayout& layout) { layout.libraryHeight = 333; });
        tq::applicationSettings().sync();
        settingsBefore = new QByteArray(fileBytes(tq::applicationSettings().fileName().toStdString()));
        outcome = new Outcome(render(folder));
        tq::applicationSettings().sync();
    }
    static void TearDownTestSuite() {
        delete outcome;
        delete settingsBefore;
        delete scratch;
    }
    static QImage picture(const std::string& name) {
        return QImage(QString::fromStdString((folder / (name + ".png")).string()));
    }

    void writesEveryPictureTheAudioAndTheReferenceAndPrintsOneLine() {
        ASSERT_FALSE(outcome->error) << *outcome->error;
        EXPECT_EQ(outcome->printed, "Manual interface renders and parameter reference saved to " + folder.string() + "\n");
        std::set<std::string> expected = pictureFiles();
        expected.insert("Demonstration audio.wav");
        expected.insert("reference.json");
        EXPECT_EQ(entries(folder), expected);
        for (const std::string& name : pictureFiles()) {
            const auto check = runProcess({"pngcheck", (folder / name).string()});
            EXPECT_EQ(check.exitCode, 0) << name << ": " << check.output;
        }
    }

    void eachPictureHasItsSizeAtTheScreensPixelRatio() {
        ASSERT_EQ(tq::manualPictures().size(), allPictures.size());
        const qreal ratio = qGuiApp->devicePixelRatio();
        for (std::size_t i = 0; i < allPictures.size(); ++i) {
            const auto& [name, width, height] = allPictures[i];
            const tq::ManualPicture& listed = tq::manualPictures()[i];
            SCOPED_TRACE(name);
            EXPECT_EQ(listed.name, name);
            EXPECT_EQ(QSize(listed.width, listed.height), QSize(width, height));
            EXPECT_EQ(picture(name).size(), QSize(qRound(width * ratio), qRound(height * ratio)));
        }
    }

    void paddedPicturesShowThePanelColourAndTheWorkspaceDrewItsWaveform() {
        // The padding of a picture of each panel kind and of each padding width.
        const std::vector<std::pair<std::string, int>> padded{
            {"effect-00", 20}, {"effect-06", 20}, {"effect-11", 20}, {"effect-13", 20}, {"export", 20},
            {"wave-controls", 10}, {"direct", 12}, {"timing", 15}, {"laboratory", 15}};
        for (const auto& [name, inset] : padded) {
            const QImage image = picture(name);
            ASSERT_FALSE(image.isNull()) << name;
            for (const QPoint point : {QPoint(inset / 2, inset / 2), QPoint(image.width() - 1 - inset / 2, inset / 2),
                                       QPoint(inset / 2, image.height() - 1 - inset / 2)})
                EXPECT_EQ(image.pixelColor(point).rgb(), tq::panel().rgb()) << name << " at " << point.x() << ","
                                                                             << point.y();
        }
        // The editor's band: the peaks were there before the first paint, so the wave is drawn.
        const QImage workspace = picture("workspace");
        QSet<QRgb> colours;
        for (int x = 400; x < 1100; x += 3)
            for (int y = 300; y < 560; y += 3)
                colours.insert(workspace.pixel(x, y));
        EXPECT_GT(colours.size(), 8);
    }

    // The restoration picture's live spectrum is the measured, frozen one: its curve (in the accent
    // colour) climbs and falls across the plot rather than lying flat on the floor.
    void theRestorationPictureShowsTheMeasuredSpectrum() {
        const QImage image = picture("restoration");
        ASSERT_FALSE(image.isNull());
        const qreal ratio = qreal(image.width()) / 800;
        const QColor accent = tq::accent();
        const auto curve = [&](const QColor& c) {
            return std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                       std::abs(c.blue() - accent.blue()) <
                   90;
        };
        // The plot lies between x 40 and 480 and y 318 and 432 of the 800 × 850 picture.
        int highest = 1 << 30, lowest = -1, columns = 0;
        for (int x = 60; x < 470; x += 2) {
            for (int y = 318; y < 432; ++y) {
                if (!curve(image.pixelColor(QPoint(qRound(x * ratio), qRound(y * ratio))))) continue;
                highest = std::min(highest, y);
                lowest = std::max(lowest, y);
                ++columns;
                break;
            }
        }
        EXPECT_GT(columns, 150) << "the curve is missing";
        // The tones of the demonstration audio rise above −48 dB; the floor is at −96.
        EXPECT_LT(highest, 376);
        EXPECT_GT(lowest - highest, 40);
    }

    void theDemonstrationFileIsTaggedFloatStereo() {
        const std::string wav = (folder / "Demonstration audio.wav").string();
        const auto info = runProcess({"sndfile-info", wav});
        ASSERT_EQ(info.exitCode, 0) << info.error;
        for (const char* line : {"Channels    : 2", "Sample Rate : 44100", "Frames      : 793800"})
            EXPECT_NE(info.output.find(line), std::string::npos) << line << "\n" << info.output;
        EXPECT_NE(info.output.find("WAVE_FORMAT_IEEE_FLOAT"), std::string::npos) << info.output;
        EXPECT_NE(info.output.find("Bit Width     : 32"), std::string::npos) << info.output;

        const auto tags = runProcess({"exiftool", "-s", "-s", "-s", "-RIFF:Title", "-RIFF:Artist", "-RIFF:Product",
                                      "-RIFF:Comment", "-RIFF:Software", wav});
        ASSERT_EQ(tags.exitCode, 0) << tags.error;
        EXPECT_EQ(tags.output, "Studio texture\nLorvane Sounds\nBrindlewick manual examples\n"
                               "Synthetic demonstration recording\nLorvane Brindlewick " BRINDLEWICK_VERSION "\n");
    }

    void theReferenceListsTheEighteenKindsWithTheirTableDefaults() {
        const std::string file = (folder / "reference.json").string();
        const auto sorted = runProcess({"jq", "-S", ".", file}), plain = runProcess({"jq", ".", file});
        ASSERT_EQ(plain.exitCode, 0) << plain.error;
        EXPECT_EQ(sorted.output, plain.output);
        const auto images = runProcess({"jq", "-r", "[.effects[].image] | join(\" \")", file});
        EXPECT_EQ(images.output, "effect-00.png effect-01.png effect-02.png effect-03.png effect-04.png "
                                 "effect-05.png effect-06.png effect-07.png effect-08.png effect-09.png "
                                 "effect-10.png effect-11.png effect-12.png effect-13.png effect-14.png "
                                 "effect-15.png effect-16.png effect-17.png\n");
        // Drawn with threshold -24, knee 8 and ratio 4; listed with the table's own defaults.
        const auto compressor = runProcess(
            {"jq", "-r", ".effects[13] | .name + \" \" + ([.parameters[] | .key + \"=\" + (.default | tostring)] | join(\" \"))",
             file});
        const auto table = tq::EffectKind(tq::EffectKind::compressor).parameters();
        std::string expected = "Compressor";
        for (const auto& parameter : table) {
            const auto number = runProcess({"jq", "-n", std::to_string(parameter.initial)});
            expected += " " + parameter.id + "=" + number.output.substr(0, number.output.size() - 1);
        }
        EXPECT_EQ(compressor.output, expected + "\n");
    }

    void leavesTheStoredWorkspaceAsItWas() {
        EXPECT_EQ(fileBytes(tq::applicationSettings().fileName().toStdString()).toStdString(),
                  settingsBefore->toStdString());
        EXPECT_EQ(tq::WorkspaceTools::shared().tab(), QStringLiteral("Loudness"));
        EXPECT_EQ(tq::WorkspacePreferences::shared().value().libraryHeight, 333);
    }

    void theManualIsBuiltFromTheFolder() {
        ScratchFolder work("tq-manual-book.");
        const fs::path assets = fs::path(work.path()) / "assets";
        fs::copy(folder, assets);
        const std::string pdf = work.file("manual.pdf");
        const auto build = runProcess({"python3", tq::testsupport::sourceDir() + "/manual/make_manual.py",
                                       assets.string(), pdf, "--version", BRINDLEWICK_VERSION});
        ASSERT_EQ(build.exitCode, 0) << build.output << build.error;
        const std::vector<std::string> command{
            "python3", tq::testsupport::sourceDir() + "/tests/renderers/check_manual.py", assets.string(),
            pdf, tq::testsupport::sourceDir() + "/manual/chapters"};
        const auto check = runProcess(command);
        EXPECT_EQ(check.exitCode, 0) << check.output << check.error;

        // For a person to look at: the pictures, the title page, the first workspace page and the
        // first page of the effect reference.
        const fs::path review = fs::path(tq::testsupport::reviewDir()) / "manual";
        fs::create_directories(review);
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".png")
                fs::copy_file(entry.path(), review / entry.path().filename(), fs::copy_options::overwrite_existing);
        fs::copy_file(pdf, review / "manual.pdf", fs::copy_options::overwrite_existing);
        const auto text = runProcess({"pdftotext", "-layout", pdf, "-"});
        int workspacePage = 0, referencePage = 0, page = 1;
        std::size_t start = 0;
        for (std::size_t end; (end = text.output.find('\f', start)) != std::string::npos; start = end + 1, ++page) {
            const std::string content = text.output.substr(start, end - start);
            if (page > 2 && !workspacePage && content.find("The workspace") != std::string::npos) workspacePage = page;
            if (page > 2 && !referencePage && content.find("Every built-in effect, in the order") != std::string::npos)
                referencePage = page;
        }
        for (const auto& [name, number] : std::vector<std::pair<std::string, int>>{
                 {"page-title", 1}, {"page-workspace", workspacePage}, {"page-effect-reference", referencePage + 1}}) {
            const auto render = runProcess({"pdftoppm", "-png", "-r", "110", "-singlefile", "-f", std::to_string(number),
                                            "-l", std::to_string(number), pdf, (review / name).string()});
            EXPECT_EQ(render.exitCode, 0) << name << ": " << render.error;
        }
    }

    static inline ScratchFolder* scratch = nullptr;
    static inline fs::path folder;
    static inline QByteArray* settingsBefore = nullptr;
    static inline Outcome* outcome = nullptr;
};

// One run (the render takes seconds): the folder, the pictures, the audio, the reference, the
// stored workspace, and the manual built from the folder by the manual's own script.
TEST_F(ManualAssets, OneRunWritesTheFolderAndTheManualIsBuiltFromIt) {
    {
        SCOPED_TRACE("WritesEveryPictureTheAudioAndTheReferenceAndPrintsOneLine");
        writesEveryPictureTheAudioAndTheReferenceAndPrintsOneLine();
    }
    {
        SCOPED_TRACE("EachPictureHasItsSizeAtTheScreensPixelRatio");
        eachPictureHasItsSizeAtTheScreensPixelRatio();
    }
    {
        SCOPED_TRACE("PaddedPicturesShowThePanelColourAndTheWorkspaceDrewItsWaveform");
        paddedPicturesShowThePanelColourAndTheWorkspaceDrewItsWaveform();
    }
    {
        SCOPED_TRACE("TheRestorationPictureShowsTheMeasuredSpectrum");
        theRestorationPictureShowsTheMeasuredSpectrum();
    }
    {
        SCOPED_TRACE("TheDemonstrationFileIsTaggedFloatStereo");
        theDemonstrationFileIsTaggedFloatStereo();
    }
    {
        SCOPED_TRACE("TheReferenceListsTheEighteenKindsWithTheirTableDefaults");
        theReferenceListsTheEighteenKindsWithTheirTableDefaults();
    }
    {
        SCOPED_TRACE("LeavesTheStoredWorkspaceAsItWas");
        leavesTheStoredWorkspaceAsItWas();
    }
    {
        SCOPED_TRACE("TheManualIsBuiltFromTheFolder");
        theManualIsBuiltFromTheFolder();
    }
}

// Folders and files in the way of a run.
struct InTheWay {
    std::string name;
    // Prepares the scratch folder; returns the output folder to render into.
    std::function<fs::path(const fs::path& scratch)> prepare;
    std::string error; // a part of the thrown message
    std::function<void(const fs::path& output)> after;
};

TEST(ManualAssetsInTheWay, EndsWithTheErrorAndKeepsWhatWasThere) {
    const std::vector<InTheWay> cases{
        {"a regular file at the path: nothing is written",
         [](const fs::path& scratch) {
             tq::testsupport::writeFile((scratch / "assets").string(), "not a folder");
             return scratch / "assets";
         },
         "Could not create the folder",
         [](const fs::path& output) {
             EXPECT_EQ(fileBytes(output), QByteArray("not a folder"));
             EXPECT_EQ(entries(output.parent_path()), std::set<std::string>{"assets"});
         }},
        {"a folder in place of the first picture: nothing after it",
         [](const fs::path& scratch) {
             fs::create_directories(scratch / "assets" / "workspace.png");
             return scratch / "assets";
         },
         "workspace.png",
         [](const fs::path& output) { EXPECT_EQ(entries(output), std::set<std::string>{"workspace.png"}); }},
        {"a folder in place of the reference: every picture and the audio, other files kept",
         [](const fs::path& scratch) {
             fs::create_directories(scratch / "assets" / "reference.json");
             tq::testsupport::writeFile((scratch / "assets" / "notes.txt").string(), "mine");
             tq::testsupport::writeFile((scratch / "assets" / "about.png").string(), "an older picture");
             return scratch / "assets";
         },
         "reference.json",
         [](const fs::path& output) {
             std::set<std::string> expected = pictureFiles();
             expected.insert({"Demonstration audio.wav", "reference.json", "notes.txt"});
             EXPECT_EQ(entries(output), expected);
             EXPECT_TRUE(fs::is_directory(output / "reference.json"));
             EXPECT_TRUE(fs::is_empty(output / "reference.json"));
             EXPECT_EQ(fileBytes(output / "notes.txt"), QByteArray("mine"));
             EXPECT_EQ(QImage(QString::fromStdString((output / "about.png").string())).size(), QSize(610, 590));
         }},
    };
    for (const InTheWay& item : cases) {
        SCOPED_TRACE(item.name);
        ScratchFolder scratch("tq-manual-way.");
        const fs::path output = item.prepare(scratch.path());
        const Outcome outcome = render(output);
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_NE(outcome.error->find(item.error), std::string::npos) << *outcome.error;
        EXPECT_EQ(outcome.printed, "");
        item.after(output);
    }
}

} // namespace

namespace {

TEST(ManualSoftwareTag, NamesTheVersionOrDevelopment) {
    EXPECT_EQ(tq::manualSoftwareTag("0.1.0"), "Lorvane Brindlewick 0.1.0");
    EXPECT_EQ(tq::manualSoftwareTag(""), "Lorvane Brindlewick development");
}

} // namespace
