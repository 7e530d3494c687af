// The export panel on the offscreen platform over a real Studio: the opening commands and their
// refusals, the dock's compact layout and Expand, the format controls and their settings steps,
// single, all-formats and batch export through the buttons (checked with ffprobe and sox), Close
// from every host, "Show output folder", and the renders kept in review/.
// Before any Qt header: the LV2 host names a member "signals".
#include "platform/lv2/LV2Unit.hpp"

#include "export/model/ExportModelFixture.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/export/views/AudioExportView.hpp"
#include "main/export/views/ExportSheet.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/plugins/RackPluginUnit.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStandardItemModel>

#include <regex>

using namespace exporttest;
using tq::AudioExportFormat;
using tq::AudioExportOptions;
using tq::AudioExportView;
using tq::EffectKind;
using tq::RackEffect;

namespace {

// Receives the URLs the desktop is asked to open.
class UrlCatcher : public QObject {
    Q_OBJECT
  public:
    std::vector<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

class ExportView : public ExportModelFixture {
  protected:
    void SetUp() override {
        ExportModelFixture::SetUp();
        tq::ParameterUndoContext::active = false;
        tq::ParameterUndoContext::depth = 0;
        tq::ParameterUndoContext::now = [this] { return clock; };
        tq::EmbeddedToolState::shared().clear();
        std::filesystem::create_directories(out);
        // A generated WAV, opened as the document.
        tones(1.0, 44100).writeWav((scratch / "Take.wav").string(), true);
        open({document("Take.wav", tq::AudioClip::read(scratch / "Take.wav"))});
    }
    void TearDown() override {
        tq::EmbeddedToolState::shared().clear();
        if (QWidget* window = tq::ToolWindows::shared().window("Export audio")) window->close();
        tq::ParameterUndoContext::now = [] { return std::chrono::system_clock::now(); };
        ExportModelFixture::TearDown();
    }

    // One user input event a second after the last, as the event monitor opens it.
    void input(const std::function<void()>& handling) {
        clock += std::chrono::seconds(1);
        tq::ParameterUndoContext::beginEvent(tq::InputEventType::leftMouseUp);
        handling();
        QCoreApplication::processEvents();
    }
    // A picker entry chosen by its data, as a click on it does.
    void choose(QComboBox* picker, const QVariant& data) {
        const int index = picker->findData(data);
        ASSERT_GE(index, 0) << data.toString().toStdString();
        input([&] {
            picker->setCurrentIndex(index);
            emit picker->activated(index);
        });
    }
    void click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible() || !button->isWindow());
        ASSERT_TRUE(button->isEnabled()) << button->text().toStdString();
        input([&] { QTest::mouseClick(button, Qt::LeftButton); });
    }
    std::unique_ptr<AudioExportView> expanded() {
        auto view = std::make_unique<AudioExportView>(*studio);
        view->show();
        QCoreApplication::processEvents();
        return view;
    }
    // The visible text of a control's row; a hidden control counts as absent.
    static bool shown(QWidget* widget) { return widget && widget->isVisibleTo(widget->window()); }

    static RackEffect lv2Slot(const std::string& uri, const std::map<std::uint64_t, float>& settings = {}) {
        auto unit = tq::LV2Unit::instantiate(uri);
        for (const auto& [address, value] : settings)
            unit->setParameter(address, value);
        RackEffect slot(EffectKind::audioUnit);
        slot.plugin = tq::describeRackUnit(*unit);
        return slot;
    }
    std::string soxFile(const std::string& name, int frequency) {
        const auto file = scratch / name;
        const auto result = tqtest::runTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "24", file.string(),
                                             "synth", "1", "sine", std::to_string(frequency), "gain", "-12"});
        EXPECT_EQ(result.status, 0) << result.output;
        return file.string();
    }

    std::chrono::system_clock::time_point clock{std::chrono::hours(24 * 365 * 50)};
    std::filesystem::path out = scratch / "out";
};

TEST_F(ExportView, ExportCommandRefusesWithoutFileWhileBusyAndWithAPreview) {
    tq::EmbeddedToolState& state = tq::EmbeddedToolState::shared();
    studio->setBusy(true);
    studio->exportAudio();
    studio->batchExport();
    EXPECT_TRUE(state.items().empty());
    studio->setBusy(false);

    // The gain preview is named before the rack preview.
    studio->setPreviewEnabled(true);
    studio->setSelectionGainDB(-3);
    studio->exportAudio();
    EXPECT_EQ(studio->status(), "Apply or reset the gain preview before exporting.");
    studio->setSelectionGainDB(0);
    studio->exportAudio();
    EXPECT_EQ(studio->status(), "Apply or discard the preview before exporting.");
    EXPECT_TRUE(state.items().empty());
    studio->setPreviewEnabled(false);

    model().setMessage("old");
    studio->exportAudio();
    ASSERT_EQ(state.items().size(), 1u);
    const auto& item = state.items().begin()->second;
    EXPECT_EQ(item.title, "Export audio");
    EXPECT_EQ(item.width, 780);
    EXPECT_EQ(item.height, 620);
    EXPECT_FALSE(model().batch());
    EXPECT_TRUE(model().message().isEmpty());

    // Batch mode needs no file and looks at no preview.
    studio->setPreviewEnabled(true);
    studio->batchExport();
    EXPECT_TRUE(model().batch());
    EXPECT_EQ(state.items().begin()->second.height, 760);
    studio->setPreviewEnabled(false);
    open({});
    studio->exportAudio();
    EXPECT_TRUE(model().batch()) << "no file: the single command does nothing";
}

TEST_F(ExportView, DockShowsTheCompactStripAndExpandTheFullColumnOnOneModel) {
    studio->exportAudio();
    tq::EmbeddedToolState& state = tq::EmbeddedToolState::shared();
    ASSERT_EQ(state.items().size(), 1u);
    const auto [tab, item] = *state.items().begin();
    auto panel = std::make_unique<tq::EmbeddedToolPanel>(item, tab, state);
    panel->resize(1100, 300);
    panel->show();
    QCoreApplication::processEvents();
    auto* docked = qobject_cast<AudioExportView*>(panel->body());
    ASSERT_TRUE(docked);
    EXPECT_TRUE(docked->compact());
    EXPECT_EQ(docked->formatGroup()->width(), 470);

    QWidget* window = panel->expand();
    ASSERT_TRUE(window);
    auto* full = window->findChild<AudioExportView*>();
    ASSERT_TRUE(full);
    QCoreApplication::processEvents();
    EXPECT_FALSE(full->compact());
    // One model: a format chosen in the window shows in the dock at once.
    choose(full->formatPicker(), int(AudioExportFormat::flac));
    EXPECT_EQ(docked->formatPicker()->currentText(), "FLAC");
    EXPECT_EQ(model().options().format, AudioExportFormat::flac);

    // Close in the window ends both presentations.
    click(full->closeButton());
    EXPECT_TRUE(state.items().empty());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ExportView, FormatControlsWriteTheOptionsAndShowOnlyWhatTheFormatUses) {
    auto view = expanded();
    choose(view->ratePicker(), 96000);
    choose(view->depthPicker(), 32);
    EXPECT_EQ(model().options().sampleRate, 96000);
    EXPECT_EQ(model().options().bits, 32);
    // Float output: nothing to dither.
    EXPECT_FALSE(view->ditherBox()->isEnabled());
    choose(view->depthPicker(), 16);
    EXPECT_TRUE(view->ditherBox()->isEnabled());
    choose(view->depthPicker(), 32);

    // Opus: no rate picker, the stored rate kept; WAV shows it again.
    choose(view->formatPicker(), int(AudioExportFormat::opus));
    EXPECT_FALSE(shown(view->ratePicker()));
    EXPECT_TRUE(shown(view->opusText()));
    EXPECT_EQ(view->opusText()->text(), "48 kHz · Opus");
    EXPECT_EQ(model().options().sampleRate, 96000);
    EXPECT_EQ(model().options().bits, 24) << "32-bit float exists for WAV and CAF only";
    EXPECT_EQ(view->bitratePicker()->count(), 8);
    pictures::grab(*view, tq::panel(), "export-expanded-opus");
    choose(view->formatPicker(), int(AudioExportFormat::wav));
    EXPECT_TRUE(shown(view->ratePicker()));
    EXPECT_EQ(view->ratePicker()->currentText(), "96.0 kHz");
    EXPECT_EQ(view->depthPicker()->count(), 3);

    // The rates the list offers: an MP3 or AAC stream cannot carry 88.2, 96 or 192 kHz.
    const auto offeredRates = [&] {
        const auto* rates = qobject_cast<QStandardItemModel*>(view->ratePicker()->model());
        std::vector<int> offered;
        for (int i = 0; rates && i < rates->rowCount(); ++i)
            if (rates->item(i)->isEnabled()) offered.push_back(view->ratePicker()->itemData(i).toInt());
        return offered;
    };
    EXPECT_EQ(offeredRates(), (std::vector<int>{0, 32000, 44100, 48000, 88200, 96000, 192000}));
    choose(view->formatPicker(), int(AudioExportFormat::aac));
    EXPECT_EQ(offeredRates(), (std::vector<int>{0, 32000, 44100, 48000}));

    // MP3: the caption follows VBR at once.
    choose(view->formatPicker(), int(AudioExportFormat::mp3));
    EXPECT_EQ(offeredRates(), (std::vector<int>{0, 32000, 44100, 48000}));
    EXPECT_TRUE(shown(view->bitratePicker()));
    EXPECT_FALSE(shown(view->depthPicker()));
    EXPECT_EQ(view->qualityCaption()->text(), "Use 44.1 or 48 kHz for broad playback compatibility.");
    click(view->vbrBox());
    EXPECT_TRUE(model().options().vbr);
    EXPECT_EQ(view->qualityCaption()->text(),
              "VBR quality 2 (~170–210 kb/s); bit-rate setting applies to CBR.");
    pictures::grab(*view, tq::panel(), "export-expanded-mp3");

    // Vorbis: the slider at 6 with no stored quality; moved to 9 it stores 9.
    choose(view->formatPicker(), int(AudioExportFormat::ogg));
    EXPECT_EQ(offeredRates().size(), 7u) << "Vorbis takes any rate";
    EXPECT_TRUE(shown(view->vorbisSlider()));
    EXPECT_EQ(view->vorbisSlider()->value(), 6);
    EXPECT_EQ(view->vorbisText()->text(), "6 / 10");
    input([&] { view->vorbisSlider()->setValue(9); });
    EXPECT_EQ(model().options().vorbisQuality, 9.0);
    EXPECT_EQ(view->vorbisText()->text(), "9 / 10");

    choose(view->channelsPicker(), QString("Mono mix"));
    click(view->normalizeBox());
    EXPECT_EQ(model().options().channels, "Mono mix");
    EXPECT_TRUE(model().options().normalize);
    pictures::grab(*view, tq::panel(), "export-expanded-vorbis");
}

TEST_F(ExportView, AFormatChangeAndItsCorrectionsAreOneSettingsStep) {
    auto view = expanded();
    AudioExportOptions start;
    // CAF keeps 32-bit float and any bit rate; MP3 takes neither.
    start.format = AudioExportFormat::caf;
    start.bitrate = 64;
    start.bits = 32;
    {
        tq::ParameterUndoContext::Suppression quiet;
        model().setOptions(start);
    }
    choose(view->formatPicker(), int(AudioExportFormat::mp3));
    EXPECT_EQ(model().options().format, AudioExportFormat::mp3);
    EXPECT_EQ(model().options().bitrate, 96);
    EXPECT_EQ(model().options().bits, 24);
    ASSERT_TRUE(studio->canUndo());
    click(view->undoButton());
    EXPECT_EQ(model().options(), start) << "format, bits and bit rate come back together";
    EXPECT_TRUE(studio->canRedo()) << "the view's rule records nothing on undo";
    EXPECT_EQ(view->formatPicker()->currentText(), "CAF");
    EXPECT_EQ(view->depthPicker()->currentText(), "32-bit float");
    click(view->redoButton());
    EXPECT_EQ(model().options().format, AudioExportFormat::mp3);
    EXPECT_EQ(model().options().bitrate, 96);
    EXPECT_EQ(model().options().bits, 24);
}

TEST_F(ExportView, SingleExportThroughTheButtonsWritesWhatFfprobeReads) {
    studio->exportAudio();
    auto view = expanded();
    EXPECT_EQ(view->mainButton()->text(), "Export…");
    EXPECT_FALSE(shown(view->showFolderButton()));
    EXPECT_FALSE(view->selectionOnlyBox()->isEnabled()) << "no selection";
    choose(view->formatPicker(), int(AudioExportFormat::flac));
    choose(view->depthPicker(), 16);
    choose(view->ratePicker(), 48000);
    dialogs.saveAnswers.push_back(path("single.flac"));
    click(view->mainButton());
    // Running: nothing to edit, no way to cancel.
    EXPECT_TRUE(model().working());
    EXPECT_FALSE(view->mainButton()->isEnabled());
    EXPECT_EQ(view->mainButton()->text(), "Export…");
    EXPECT_FALSE(view->closeButton()->isEnabled());
    EXPECT_FALSE(view->undoButton()->isEnabled());
    EXPECT_FALSE(view->formatGroup()->isEnabled());
    settle();
    const auto probe = tqtest::probeAudio(scratch / "single.flac");
    EXPECT_EQ(probe.at("codec_name"), "flac");
    EXPECT_EQ(probe.at("sample_rate"), "48000");
    EXPECT_EQ(probe.at("bits_per_raw_sample"), "16");
    EXPECT_EQ(view->statusLine()->text(), "Exported single.flac");
    EXPECT_TRUE(view->statusLine()->textInteractionFlags() & Qt::TextSelectableByMouse);

    // All nine formats into a folder; the same locks while it runs.
    dialogs.openAnswers.push_back({QString::fromStdString(out.string())});
    click(view->exportAllButton());
    EXPECT_TRUE(model().working());
    EXPECT_FALSE(view->exportAllButton()->isEnabled());
    EXPECT_FALSE(view->mainButton()->isEnabled());
    EXPECT_FALSE(view->closeButton()->isEnabled());
    EXPECT_FALSE(view->undoButton()->isEnabled());
    pictures::grab(*view, tq::panel(), "export-expanded-single-running");
    settle();
    EXPECT_EQ(filesIn(out).size(), 9u);
    EXPECT_EQ(model().message(), "Exported 9 / 9 formats.");
    pictures::grab(*view, tq::panel(), "export-expanded-single");
}

TEST_F(ExportView, BatchThroughTheRackFollowsCancelsAndColoursAFailure) {
    // Two open documents besides the three files.
    open({document("One.wav", tones(0.5, 48000)), document("Two.wav", tones(0.5, 48000, 2, 0.01f))});
    // The rack after the documents: each document brings its own.
    studio->setRack({lv2Slot(tq::testing::kBandEq,
                             [] {
                                 std::map<std::uint64_t, float> settings{{tq::testing::kEqGain, -6}};
                                 for (int band = 0; band < 4; ++band)
                                     settings[tq::testing::eqBand(band, tq::testing::eqBypass)] = 1;
                                 return settings;
                             }()),
                     lv2Slot("http://drobilla.net/plugins/mda/Delay")});
    studio->batchExport();
    auto view = expanded();
    const auto& rack = studio->rack();
    EXPECT_EQ(view->rackLine()->text(), "Rack: " + QString::fromStdString(rack[0].plugin->name) + " → " +
                                            QString::fromStdString(rack[1].plugin->name));
    EXPECT_FALSE(rack[0].plugin->name.empty());
    EXPECT_EQ(view->mainButton()->text(), "Process & export 0 files");
    EXPECT_FALSE(view->mainButton()->isEnabled());
    EXPECT_EQ(view->countLabel()->text(), "0 / 0");
    EXPECT_FALSE(shown(view->progressBar()));
    EXPECT_EQ(view->folderText()->toolTip(), "Choose an output folder");

    // Three files (the second unreadable), then the two documents.
    tqtest::writeBytes(scratch / "broken.wav", {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    dialogs.openAnswers.push_back({QString::fromStdString(soxFile("a.wav", 440)), path("broken.wav"),
                                   QString::fromStdString(soxFile("c.wav", 659))});
    click(view->addFilesButton());
    click(view->addOpenButton());
    ASSERT_EQ(model().items().size(), 5u);
    EXPECT_EQ(view->batchList()->model()->rowCount(), 5);
    EXPECT_FALSE(view->mainButton()->isEnabled()) << "no folder yet";
    dialogs.openAnswers.push_back({QString::fromStdString(out.string())});
    click(view->folderButton());
    EXPECT_TRUE(shown(view->showFolderButton()));
    EXPECT_EQ(view->mainButton()->text(), "Process & export 5 files");
    EXPECT_FALSE(view->removeButtonRect(0).isEmpty());
    pictures::grab(*view, tq::panel(), "export-expanded-batch");

    // When the third file starts: the count, the bar, then the cancel request.
    bool checked = false;
    QObject::connect(&model(), &tq::AudioExportModel::itemChanged, view.get(), [&](int index) {
        if (checked || index != 2 || model().items()[2].result != QStringLiteral("Processing…")) return;
        checked = true;
        QCoreApplication::processEvents();
        EXPECT_EQ(view->countLabel()->text(), "2 / 5");
        EXPECT_TRUE(shown(view->progressBar()));
        EXPECT_EQ(view->progressBar()->value(), 2);
        EXPECT_EQ(view->progressBar()->maximum(), 5);
        EXPECT_EQ(view->mainButton()->text(), "Cancel remaining");
        EXPECT_TRUE(view->removeButtonRect(0).isEmpty());
        EXPECT_FALSE(view->addFilesButton()->isEnabled());
        pictures::grab(*view, tq::panel(), "export-expanded-batch-running");
        QTest::mouseClick(view->mainButton(), Qt::LeftButton);
        EXPECT_EQ(view->mainButton()->text(), "Stopping after current file…");
        EXPECT_FALSE(view->mainButton()->isEnabled());
    });
    click(view->mainButton());
    settle();
    ASSERT_TRUE(checked);
    std::vector<QString> results;
    for (const auto& item : model().items())
        results.push_back(item.result);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0], "Done");
    EXPECT_TRUE(results[1].startsWith("Failed")) << results[1].toStdString();
    EXPECT_EQ(results[2], "Done");
    EXPECT_EQ(results[3], "Waiting");
    EXPECT_EQ(results[4], "Waiting");
    const auto outputs = filesIn(out);
    ASSERT_EQ(outputs.size(), 2u);
    for (const auto& file : outputs) {
        const auto probe = tqtest::probeAudio(file);
        EXPECT_EQ(probe.at("channels"), "2");
        const auto stat = tqtest::runTool({"sox", file.string(), "-n", "stat"});
        std::smatch match;
        ASSERT_TRUE(std::regex_search(stat.output, match, std::regex(R"(Maximum amplitude:\s+([0-9.]+))")));
        // A −12 dB sine through −6 dB (the delay adds its echo below that).
        EXPECT_LT(std::stod(match[1]), 0.25 * 1.6) << file;
        EXPECT_GT(std::stod(match[1]), 0.05) << file;
    }

    // The failed row is drawn in the system orange.
    QCoreApplication::processEvents();
    const QImage picture = view->batchList()->viewport()->grab().toImage();
    const QRect row = view->batchList()->visualRect(view->batchList()->model()->index(1, 0));
    bool orange = false;
    const QColor want = tq::systemColor(tq::SystemColor::orange);
    for (int x = row.left() + 262; x < row.right() - 30 && !orange; ++x)
        for (int y = row.top(); y <= row.bottom() && !orange; ++y)
            orange = pictures::near(picture.pixelColor(x, y), want, 40);
    EXPECT_TRUE(orange);

    // Remove a row by its button, then clear the list.
    const QRect remove = view->removeButtonRect(0);
    ASSERT_FALSE(remove.isEmpty());
    input([&] { QTest::mouseClick(view->batchList()->viewport(), Qt::LeftButton, {}, remove.center()); });
    ASSERT_EQ(model().items().size(), 4u);
    EXPECT_TRUE(model().items()[0].result.startsWith("Failed"));
    click(view->clearButton());
    EXPECT_TRUE(model().items().empty());
    EXPECT_EQ(view->countLabel()->text(), QString("%1 / 0").arg(model().completed()));
}

TEST_F(ExportView, CompactRendersAndCloseFromTheDock) {
    for (const bool batch : {false, true}) {
        batch ? studio->batchExport() : studio->exportAudio();
        tq::EmbeddedToolState& state = tq::EmbeddedToolState::shared();
        ASSERT_EQ(state.items().size(), 1u);
        const auto [tab, item] = *state.items().begin();
        auto panel = std::make_unique<tq::EmbeddedToolPanel>(item, tab, state);
        panel->show();
        QCoreApplication::processEvents();
        auto* view = qobject_cast<AudioExportView*>(panel->body());
        ASSERT_TRUE(view);
        EXPECT_TRUE(view->compact());
        if (batch) {
            EXPECT_EQ(view->folderText()->toolTip(), "Choose output folder");
        }
        // The dock's least height for a tool, then a roomier one for the batch column.
        panel->resize(1100, 220);
        QTest::qWait(20);
        EXPECT_LE(panel->height(), 220);
        pictures::grab(*panel, tq::panel(), batch ? "export-compact-batch-least" : "export-compact-single");
        if (batch) {
            panel->resize(1100, 380);
            QTest::qWait(20);
            pictures::grab(*panel, tq::panel(), "export-compact-batch");
        }
        QTest::mouseClick(view->closeButton(), Qt::LeftButton);
        EXPECT_TRUE(state.items().empty());
    }
}

TEST_F(ExportView, SheetClosesByCloseAndKeepsAgainstEscapeWhileBusy) {
    QWidget host;
    host.resize(900, 700);
    host.show();
    tq::ExportSheet::attach(&host, *studio);
    studio->setExportVisible(true);
    tq::ExportSheet* sheet = tq::ExportSheet::shown(&host);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    auto* view = sheet->findChild<AudioExportView*>();
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->compact());

    studio->setBusy(true);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_TRUE(studio->exportVisible());
    studio->setBusy(false);
    QTest::keyClick(sheet, Qt::Key_Escape);
    EXPECT_FALSE(studio->exportVisible());
    EXPECT_FALSE(tq::ExportSheet::shown(&host));

    studio->setExportVisible(true);
    sheet = tq::ExportSheet::shown(&host);
    ASSERT_TRUE(sheet);
    QTest::mouseClick(sheet->findChild<AudioExportView*>()->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(studio->exportVisible());
    EXPECT_FALSE(tq::ExportSheet::shown(&host));
}

TEST_F(ExportView, ShowOutputFolderHandsTheFolderToTheDesktop) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const std::string folder = (scratch / "Mixes für Übergabe 2").string();
    std::filesystem::create_directories(folder);
    studio->batchExport();
    model().setFolder(QString::fromStdString(folder));
    auto view = expanded();
    click(view->showFolderButton());
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), folder);
}

} // namespace

#include "AudioExportViewTest.moc"
