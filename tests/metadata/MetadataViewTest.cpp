// The metadata studio, the metadata dock and the change preview on the offscreen platform, over a
// fresh batch model with scripted panels and WAV files made by sox (one tagged by ffmpeg, one with
// a cover added by mutagen): the shared tables, the controls' writes and what the settings history
// records, the busy state, the status texts, hover texts, templates and tagged copies read back by
// independent tools, the thumbnail's bounded decode, and the review pictures.
#include "main/metadata/views/MetadataView.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/LocalSettingsHistory.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/metadata/MetadataModel.hpp"
#include "main/metadata/views/ArtworkThumbnail.hpp"
#include "main/metadata/views/MetadataDock.hpp"
#include "main/metadata/views/MetadataFieldRows.hpp"
#include "main/metadata/views/MetadataFileList.hpp"
#include "main/metadata/views/MetadataPreview.hpp"
#include "main/workspace/Dialogs.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/HoverDefinitions.hpp"
#include "main/workspace/ThemeColors.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "main/workspace/views/DynamicWorkspaceDock.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "platform/imaging/ImageBytes.hpp"
#include "tests/devices/EventLoopWait.hpp"
#include "tests/studio/StudioFixture.hpp"
#include "tests/support/TestSupport.hpp"
#include "tests/workspace/Pictures.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTest>

#include <filesystem>

namespace tq {
namespace {

using test::waitUntil;
using testsupport::readFile;
using testsupport::runProcess;

constexpr const char* systemPython = "/usr/bin/python3";

template <class T = QWidget> T* named(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>())
        if (widget->accessibleName() == name && widget->isVisibleTo(root)) return widget;
    return nullptr;
}

QString text(QWidget* root, const QString& name) {
    QLabel* label = named<QLabel>(root, name);
    return label ? label->text() : QString();
}

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A click as the user makes it: one input event, then the event loop.
void userClick(QWidget* widget) {
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    click(widget);
    QCoreApplication::processEvents();
}

void userType(QLineEdit* field, const QString& typed) {
    ParameterUndoContext::beginEvent(InputEventType::keyDown);
    field->setFocus();
    QTest::keyClicks(field, typed);
    QCoreApplication::processEvents();
}

class MetadataViews : public StudioFixture {
  protected:
    MetadataViews() : scope(dialogs) {}

    void SetUp() override {
        StudioFixture::SetUp();
        HoverDefinitions::shared().setEnabled(true);
        WorkspaceTools::shared().setTab(QStringLiteral("Metadata"));
    }
    void TearDown() override {
        EmbeddedToolState::shared().clear();
        QCoreApplication::processEvents();
        studioView.reset();
        dockView.reset();
        workspaceDock.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        StudioFixture::TearDown();
    }

    MetadataView* studioPage(bool compact = false, QSize size = {1080, 760}) {
        studioView = std::make_unique<MetadataView>(model);
        setCompactTool(studioView.get(), compact);
        studioView->resize(size);
        studioView->show();
        QCoreApplication::processEvents();
        return studioView.get();
    }
    MetadataDock* dock(QSize size = {900, 240}) {
        dockView = std::make_unique<MetadataDock>(model);
        dockView->resize(size);
        dockView->show();
        QCoreApplication::processEvents();
        return dockView.get();
    }

    // A WAV of 0.1 s of stereo noise made by sox.
    std::string sox(const std::string& name) {
        const std::string path = folder.file(name);
        EXPECT_EQ(runProcess({"sox", "-n", "-r", "48000", "-c", "2", "-b", "16", path, "synth", "0.1", "sine",
                              "440"})
                      .exitCode,
                  0);
        return path;
    }
    // A WAV with broadcast and INFO fields written by ffmpeg.
    std::string bext(const std::string& name) {
        const std::string plain = sox("plain-" + name);
        const std::string path = folder.file(name);
        EXPECT_EQ(runProcess({"ffmpeg", "-v", "error", "-y", "-i", plain, "-c", "copy", "-write_bext", "1",
                              "-metadata", "description=Field recording", "-metadata", "originator=Lorvane",
                              "-metadata", "title=Harbour", path})
                      .exitCode,
                  0);
        return path;
    }
    // A picture made by ImageMagick from `source` ("xc:#e02020" for one colour all over).
    std::string picture(const std::string& name, const std::string& source,
                        const std::string& size = "40x20") {
        const std::string path = folder.file(name);
        EXPECT_EQ(runProcess({"convert", "-size", size, source, path}).exitCode, 0);
        return path;
    }
    // A WAV whose id3 chunk carries `cover`, added by mutagen.
    std::string covered(const std::string& name, const std::string& cover, const std::string& mime) {
        const std::string path = sox(name);
        const std::string script = "import sys\n"
                                   "from mutagen.wave import WAVE\n"
                                   "from mutagen.id3 import APIC\n"
                                   "w = WAVE(sys.argv[1]); w.add_tags()\n"
                                   "w.tags.add(APIC(encoding=3, mime=sys.argv[3], type=3, desc='Cover',"
                                   " data=open(sys.argv[2], 'rb').read()))\n"
                                   "w.save()\n";
        EXPECT_EQ(runProcess({systemPython, "-c", script, path, cover, mime}).exitCode, 0);
        return path;
    }
    void add(const std::vector<std::string>& paths) {
        QStringList list;
        for (const std::string& path : paths)
            list << QString::fromStdString(path);
        dialogs.openAnswers.push_back(list);
        model.add();
        ASSERT_TRUE(waitUntil([&] { return !model.busy(); }, 60));
        QCoreApplication::processEvents();
    }
    std::vector<std::string> five() {
        std::vector<std::string> paths;
        for (int n = 1; n <= 5; ++n)
            paths.push_back(sox("take " + std::to_string(n) + ".wav"));
        return paths;
    }
    static QRect rowRect(QListView* list, int row) { return list->visualRect(list->model()->index(row, 0)); }
    static void clickRow(QListView* list, int row) {
        ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowRect(list, row).center());
        QCoreApplication::processEvents();
    }

    testsupport::ScratchFolder folder{"tq-metadata-views."};
    ScriptedDialogs dialogs;
    DialogsScope scope;
    MetadataModel model;
    std::unique_ptr<MetadataView> studioView;
    std::unique_ptr<MetadataDock> dockView;
    std::unique_ptr<DynamicWorkspaceDock> workspaceDock;
};

TEST_F(MetadataViews, TargetSummaryCountsEveryRuleEntry) {
    struct Case {
        bool selectedOnly;
        std::map<std::string, MetadataRule> rules;
        std::set<std::string> enabled;
        const char* shown;
    };
    const Case cases[] = {
        {false, {}, {}, "Targets: all queued files · 0 field rules."},
        {true, {}, {}, "Targets: checked files only · 0 field rules."},
        // A rule of an unchecked field counts too.
        {false, {{"INAM", MetadataRule::missing}}, {}, "Targets: all queued files · 1 field rules."},
        {true,
         {{"INAM", MetadataRule::replace}, {"ICMT", MetadataRule::clear}},
         {"INAM"},
         "Targets: checked files only · 2 field rules."},
    };
    MetadataView* page = studioPage();
    for (const Case& c : cases) {
        model.setSelectedOnly(c.selectedOnly);
        model.setRules(c.rules);
        model.setEnabled(c.enabled);
        const QString expected =
            QString::fromUtf8(c.shown) + " Review rules and targets in the Metadata workspace before saving.";
        EXPECT_EQ(targetSummary(model), expected);
        EXPECT_NE(named<QLabel>(page, expected), nullptr) << c.shown;
    }
}

TEST_F(MetadataViews, BothViewsShowTheEighteenRowsInOrder) {
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"INAM", "Title"},
        {"IART", "Artist / creator"},
        {"IPRD", "Album / project"},
        {"ICMT", "Comment"},
        {"ICOP", "Copyright"},
        {"ICRD", "Creation date"},
        {"IGNR", "Genre"},
        {"IKEY", "Keywords"},
        {"IENG", "Engineer"},
        {"ISRC", "Source"},
        {"ISFT", "Software"},
        {"description", "BWF description"},
        {"originator", "Originator"},
        {"reference", "Originator reference"},
        {"date", "BWF date (YYYY-MM-DD)"},
        {"time", "BWF time (HH:MM:SS)"},
        {"timeReference", "Time reference (samples)"},
        {"codingHistory", "Coding history"},
    };
    const auto& rows = metadataFieldRows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t n = 0; n < rows.size(); ++n) {
        EXPECT_EQ(rows[n].id, expected[n].first);
        EXPECT_EQ(rows[n].title, QString::fromUtf8(expected[n].second));
    }
    // In the studio the check boxes "Apply " + title, in the dock the rule rows' check boxes, both
    // top to bottom in this order; each check box writes its own id.
    MetadataView* page = studioPage();
    MetadataDock* panel = dock();
    const auto order = [](QWidget* root, const QString& prefix) {
        std::vector<std::pair<int, QString>> found;
        for (QCheckBox* box : root->findChildren<QCheckBox*>())
            if (box->accessibleName().startsWith(prefix) &&
                box->parentWidget()->accessibleName() == box->accessibleName().mid(prefix.size()))
                found.emplace_back(box->mapTo(root, QPoint(0, 0)).y(),
                                   box->accessibleName().mid(prefix.size()));
        std::sort(found.begin(), found.end());
        QStringList titles;
        for (const auto& [y, title] : found)
            titles << title;
        return titles;
    };
    QStringList titles;
    for (const auto& [id, title] : expected)
        titles << QString::fromUtf8(title);
    EXPECT_EQ(order(page, "Apply "), titles);
    EXPECT_EQ(order(panel, ""), titles);
    for (std::size_t n : {std::size_t(0), std::size_t(11), std::size_t(17)}) {
        model.setEnabled({});
        userClick(named<QCheckBox>(page, "Apply " + rows[n].title));
        EXPECT_EQ(model.enabled(), std::set<std::string>{rows[n].id});
        userClick(named<QCheckBox>(named(panel, rows[n].title), rows[n].title));
        EXPECT_TRUE(model.enabled().empty());
    }
}

TEST_F(MetadataViews, ButtonsFollowQueueCheckedFieldsAndArtworkAction) {
    const std::string a = sox("a.wav");
    MetadataView* page = studioPage();
    MetadataDock* panel = dock();
    struct Case {
        bool queued;
        std::set<std::string> enabled;
        bool artwork;
        bool copies, saveTemplate, preview;
    };
    const Case cases[] = {
        {false, {}, false, false, false, false},   {false, {"INAM"}, false, false, true, false},
        {false, {}, true, false, true, false},     {true, {}, false, false, false, true},
        {true, {"INAM"}, false, true, true, true}, {true, {}, true, true, true, true},
    };
    for (const Case& c : cases) {
        if (c.queued && model.files().empty()) add({a});
        if (!c.queued) model.setFiles({});
        model.setEnabled(c.enabled);
        model.setIncludeArtwork(c.artwork);
        const std::string label = std::to_string(c.queued) + "/" + std::to_string(c.enabled.size()) + "/" +
                                  std::to_string(c.artwork);
        EXPECT_EQ(named<QPushButton>(page, "Save tagged copies…")->isEnabled(), c.copies) << label;
        EXPECT_EQ(named<QPushButton>(panel, "Save tagged copies…")->isEnabled(), c.copies) << label;
        EXPECT_EQ(named<QPushButton>(page, "Save template…")->isEnabled(), c.saveTemplate) << label;
        EXPECT_EQ(named<QPushButton>(panel, "Preview…")->isEnabled(), c.preview) << label;
    }
    // "Remove artwork" alone makes a queued batch writable.
    model.setIncludeArtwork(false);
    userClick(named<QPushButton>(page, "Remove artwork"));
    EXPECT_TRUE(named<QPushButton>(panel, "Save tagged copies…")->isEnabled());
}

TEST_F(MetadataViews, StudioQueuesInspectsAndEditsThroughTheModel) {
    const std::string tagged = bext("tagged.wav");
    const std::string plain = sox("plain.wav");
    MetadataView* page = studioPage();
    userClick(named<QPushButton>(page, "Add WAV files…"));
    ASSERT_EQ(dialogs.panels.size(), 1u);
    dialogs.openAnswers.push_back({QString::fromStdString(tagged), QString::fromStdString(plain)});
    model.add();
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }, 60));
    QCoreApplication::processEvents();
    EXPECT_EQ(text(page, "BATCH · 2 FILES"), "BATCH · 2 FILES");
    auto* list = named<QListView>(page, "Queued files");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(0, 0).data().toString(), "tagged.wav");

    // A row click inspects that file and moves the highlight.
    clickRow(list, 0);
    EXPECT_EQ(model.selected(), model.files()[0].id);
    EXPECT_EQ(named<QLineEdit>(page, "Title")->text(), "Harbour");
    EXPECT_EQ(named<QLineEdit>(page, "BWF description")->text(), "Field recording");
    const QImage first = pictures::grab(*page, tq::panel(), "metadata-studio-row-first");
    clickRow(list, 1);
    EXPECT_EQ(model.selected(), model.files()[1].id);
    const QImage second = page->grab().toImage();
    const auto shade = [&](const QImage& image, int row) {
        const QRect r = rowRect(list, row);
        return image.pixelColor(list->viewport()->mapTo(page, QPoint(r.left() + 3, r.center().y())));
    };
    const QColor highlighted = pictures::over(accent(), 0.12, tq::panel());
    EXPECT_TRUE(pictures::near(shade(first, 0), highlighted, 3));
    EXPECT_FALSE(pictures::near(shade(first, 1), highlighted, 3));
    EXPECT_TRUE(pictures::near(shade(second, 1), highlighted, 3));
    EXPECT_FALSE(pictures::near(shade(second, 0), highlighted, 3));

    // Typing without ticking changes the values only.
    QLineEdit* genre = named<QLineEdit>(page, "Genre");
    userType(genre, "Ambient");
    EXPECT_EQ(model.values().at("IGNR"), "Ambient");
    EXPECT_TRUE(model.enabled().empty());
    EXPECT_EQ(text(page, "0 fields selected"), "0 fields selected");
    // Ticking inserts into the checked set; the typed value stays through an untick.
    userClick(named<QCheckBox>(page, "Apply Genre"));
    EXPECT_EQ(model.enabled(), std::set<std::string>{"IGNR"});
    EXPECT_EQ(text(page, "1 fields selected"), "1 fields selected");
    userClick(named<QCheckBox>(page, "Apply Genre"));
    EXPECT_TRUE(model.enabled().empty());
    EXPECT_EQ(model.values().at("IGNR"), "Ambient");
    // The template name is written on every keystroke.
    QLineEdit* name = named<QLineEdit>(page, "Template name");
    name->selectAll();
    userType(name, "Harbour set");
    EXPECT_EQ(model.templateName(), "Harbour set");
}

TEST_F(MetadataViews, RemoveArtworkIsOneUndoStepAndClearBatchTouchesTheQueueOnly) {
    MetadataView* page = studioPage();
    userClick(named<QPushButton>(page, "Remove artwork"));
    EXPECT_EQ(model.artworkName(), "Remove embedded pictures on export");
    EXPECT_TRUE(model.includeArtwork());
    EXPECT_TRUE(named<QCheckBox>(page, "Apply artwork to every queued file")->isChecked());
    EXPECT_NE(named<QLabel>(page, "Remove embedded pictures on export"), nullptr);
    model.settingsHistory().undo();
    EXPECT_EQ(model.artworkName(), "No image selected");
    EXPECT_FALSE(model.includeArtwork());
    EXPECT_FALSE(named<QCheckBox>(page, "Apply artwork to every queued file")->isChecked());
    EXPECT_NE(named<QLabel>(page, "No image selected"), nullptr);

    add(five());
    model.setTargets({model.files()[1].id});
    model.setEnabled({"INAM", "ICMT"});
    model.setValues({{"INAM", "Song"}, {"ICMT", ""}});
    model.setRules({{"INAM", MetadataRule::append}});
    model.inspect(model.files()[2]);
    model.setEnabled({"INAM", "ICMT"});
    model.setValues({{"INAM", "Song"}, {"ICMT", ""}});
    model.setRules({{"INAM", MetadataRule::append}});
    QCoreApplication::processEvents();
    const std::size_t steps = model.settingsHistory().past().size();
    userClick(named<QPushButton>(page, "Clear batch"));
    EXPECT_TRUE(model.files().empty());
    EXPECT_EQ(model.selected(), std::nullopt);
    EXPECT_EQ(text(page, "BATCH · 0 FILES"), "BATCH · 0 FILES");
    EXPECT_EQ(model.enabled(), (std::set<std::string>{"INAM", "ICMT"}));
    EXPECT_EQ(model.values().at("INAM"), "Song");
    EXPECT_EQ(model.rules().size(), 1u);
    EXPECT_EQ(model.targets().size(), 1u);
    EXPECT_EQ(text(page, "2 fields selected"), "2 fields selected");
    EXPECT_EQ(model.settingsHistory().past().size(), steps);
}

TEST_F(MetadataViews, DockRulesTargetsAndPreview) {
    add({sox("a.wav"), sox("b.wav")});
    workspaceDock = std::make_unique<DynamicWorkspaceDock>(*studio);
    workspaceDock->resize(900, 300);
    workspaceDock->show();
    MetadataDock* panel = dock();
    QWidget* row = named(panel, "Comment");
    auto* picker = row->findChild<QComboBox*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText(), "Replace");
    QStringList titles;
    for (int n = 0; n < picker->count(); ++n)
        titles << picker->itemText(n);
    EXPECT_EQ(titles, QStringList({"Replace", "Fill missing", "Append", "Prefix", "Template", "Clear"}));

    // A choice stores an explicit entry; "Replace" too.
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    emit picker->activated(1);
    EXPECT_EQ(model.rules().at("ICMT"), MetadataRule::missing);
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    picker->setCurrentIndex(4);
    emit picker->activated(4);
    EXPECT_EQ(model.rules().at("ICMT"), MetadataRule::templated);
    QComboBox* titlePicker = named(panel, "Title")->findChild<QComboBox*>();
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    emit titlePicker->activated(0);
    EXPECT_EQ(model.rules().at("INAM"), MetadataRule::replace);
    EXPECT_EQ(model.rules().size(), 2u);

    // A file tick is not a setting: undo skips it and restores the rules step by step.
    auto* files = named<QListView>(panel, "Target files");
    ASSERT_NE(files, nullptr);
    clickRow(files, 1);
    EXPECT_EQ(model.targets(), std::set<std::string>{model.files()[1].id});
    model.settingsHistory().undo();
    EXPECT_EQ(model.rules().count("INAM"), 0u);
    model.settingsHistory().undo();
    EXPECT_EQ(model.rules().at("ICMT"), MetadataRule::missing);
    EXPECT_EQ(picker->currentText(), "Fill missing");
    EXPECT_EQ(model.targets().size(), 1u);

    // Ticking a field and typing a template; "Selected files only" restricts the preview.
    userClick(named<QCheckBox>(row, "Comment"));
    userType(row->findChild<QLineEdit*>(), "{filename}");
    EXPECT_EQ(model.values().at("ICMT"), "{filename}");
    model.setTargets({});
    userClick(named<QCheckBox>(panel, "Selected files only"));
    EXPECT_TRUE(model.selectedOnly());
    userClick(named<QPushButton>(panel, "Preview…"));
    auto* frame = qobject_cast<EmbeddedToolPanel*>(workspaceDock->content());
    ASSERT_NE(frame, nullptr);
    auto* preview = qobject_cast<MetadataPreviewView*>(frame->body());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->toPlainText(), "No target files or fields selected.");
    const EmbeddedToolState::Item* item = EmbeddedToolState::shared().item(QStringLiteral("Metadata"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title, "Metadata change preview");
    EXPECT_EQ(item->width, 850);
    EXPECT_EQ(item->height, 600);

    clickRow(files, 1);
    userClick(named<QPushButton>(panel, "Preview…"));
    frame = qobject_cast<EmbeddedToolPanel*>(workspaceDock->content());
    preview = qobject_cast<MetadataPreviewView*>(frame->body());
    ASSERT_NE(preview, nullptr);
    const QString expected = QString::fromStdString(model.previewText());
    EXPECT_TRUE(expected.startsWith("b.wav · ICMT\n")) << expected.toStdString();
    EXPECT_TRUE(expected.endsWith("After:  {filename}")) << expected.toStdString();
    EXPECT_EQ(preview->toPlainText(), expected);
    EXPECT_TRUE(preview->isReadOnly());
    EXPECT_EQ(preview->font().pixelSize(), 11);
    EXPECT_TRUE(QFontInfo(preview->font()).fixedPitch());
    pictures::grab(*workspaceDock, tq::panel(), "metadata-change-preview");

    // The hover texts are the fixed ones.
    EXPECT_EQ(named(panel, "Coding history")->accessibleDescription(),
              "Enable Coding history and choose how it changes for each target file");
    EXPECT_EQ(named<QPushButton>(panel, "Full editor…")->accessibleDescription(),
              "Open all metadata fields, artwork and templates");
}

TEST_F(MetadataViews, EverythingIsInertWhileBusy) {
    MetadataView* page = studioPage();
    MetadataDock* panel = dock();
    const std::string a = sox("a.wav");
    dialogs.openAnswers.push_back({QString::fromStdString(a)});
    model.add();
    ASSERT_TRUE(model.busy());
    // The reading has not come back: nothing may be pressed, undo included.
    for (QWidget* root : std::initializer_list<QWidget*>{page, panel})
        for (const char* name : {"Clear batch", "Add WAVs…", "Add WAV files…", "Undo", "Preview…", "Reset"})
            if (auto* button = named<QPushButton>(root, name)) {
                EXPECT_FALSE(button->isEnabled()) << name;
            }
    EXPECT_FALSE(named<QCheckBox>(page, "Apply Title")->isEnabled());
    EXPECT_FALSE(named<QLineEdit>(panel, "Title")->isEnabled());
    EXPECT_FALSE(named<QCheckBox>(panel, "Selected files only")->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }, 60));
    QCoreApplication::processEvents();
    EXPECT_TRUE(named<QCheckBox>(page, "Apply Title")->isEnabled());
    EXPECT_TRUE(named<QPushButton>(panel, "Preview…")->isEnabled());
}

TEST_F(MetadataViews, TemplatesThroughTheStudioButtonsReadByJq) {
    MetadataView* page = studioPage();
    userType(named<QLineEdit>(page, "Title"), "Harbour");
    userClick(named<QCheckBox>(page, "Apply Title"));
    userClick(named<QCheckBox>(page, "Apply Comment"));
    model.setRules({{"INAM", MetadataRule::prefix}, {"IGNR", MetadataRule::clear}});
    QLineEdit* name = named<QLineEdit>(page, "Template name");
    name->selectAll();
    userType(name, "Harbour set");
    const std::string file = folder.file("harbour.brindlewick-metadata.json");
    dialogs.saveAnswers.push_back(QString::fromStdString(file));
    userClick(named<QPushButton>(page, "Save template…"));
    EXPECT_EQ(dialogs.panels.back().suggestedName, "Harbour set.brindlewick-metadata.json");
    EXPECT_EQ(model.message(), "Template ‘Harbour set’ saved: 2 fields.");
    const auto jq = runProcess({"jq", "-S", "-c", ".", file});
    ASSERT_EQ(jq.exitCode, 0) << jq.error;
    EXPECT_EQ(jq.output, "{\"applyArtwork\":false,\"artworkMIME\":\"image/png\",\"fields\":{\"ICMT\":\"\","
                         "\"INAM\":\"Harbour\"},\"name\":\"Harbour set\",\"rules\":{\"INAM\":\"Prefix\"},"
                         "\"version\":1}\n");

    userClick(named<QPushButton>(page, "Reset"));
    EXPECT_TRUE(model.enabled().empty());
    EXPECT_EQ(named<QLineEdit>(page, "Title")->text(), "");
    EXPECT_EQ(named<QLineEdit>(page, "Template name")->text(), "Untitled metadata");
    EXPECT_FALSE(named<QCheckBox>(page, "Apply Title")->isChecked());

    dialogs.openAnswers.push_back({QString::fromStdString(file)});
    userClick(named<QPushButton>(page, "Load template…"));
    EXPECT_EQ(named<QLineEdit>(page, "Title")->text(), "Harbour");
    EXPECT_TRUE(named<QCheckBox>(page, "Apply Title")->isChecked());
    EXPECT_TRUE(named<QCheckBox>(page, "Apply Comment")->isChecked());
    EXPECT_EQ(named<QLineEdit>(page, "Template name")->text(), "Harbour set");
    EXPECT_EQ(model.rules().at("INAM"), MetadataRule::prefix);
    EXPECT_NE(named<QLabel>(page, "Artwork unchanged"), nullptr);
    // Reset's hover text is its fixed one.
    EXPECT_EQ(named<QPushButton>(page, "Reset")->accessibleDescription(),
              "Reset the metadata template fields.");
}

TEST_F(MetadataViews, TaggedCopiesFromTheDockReadByExiftoolAndFfprobe) {
    const std::string jpeg = picture("cover.jpg", "xc:#3070c0");
    const std::vector<std::string> sources = {sox("one.wav"), bext("two.wav"),
                                              covered("three.wav", jpeg, "image/jpeg")};
    add(sources);
    MetadataView* page = studioPage();
    MetadataDock* panel = dock();
    QWidget* title = named(panel, "Title");
    userClick(named<QCheckBox>(title, "Title"));
    userType(title->findChild<QLineEdit*>(), "Take {index}");
    title->findChild<QComboBox*>()->setCurrentIndex(4);
    emit title->findChild<QComboBox*>()->activated(4);
    QWidget* originator = named(panel, "Originator");
    userClick(named<QCheckBox>(originator, "Originator"));
    userType(originator->findChild<QLineEdit*>(), "Brindlewick");
    const std::string out = folder.file("out");
    std::filesystem::create_directory(out);
    dialogs.openAnswers.push_back({QString::fromStdString(out)});
    userClick(named<QPushButton>(panel, "Save tagged copies…"));
    ASSERT_TRUE(waitUntil([&] { return !model.busy(); }, 60));
    QCoreApplication::processEvents();
    const QStringList lines = model.message().split('\n');
    ASSERT_EQ(lines.size(), 3) << model.message().toStdString();
    EXPECT_EQ(lines[0], "Saved one-tagged.wav");

    // The dock's status line stays one line; the studio's status area shows every line.
    auto* status = panel->findChild<StatusLine*>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->height(), status->fontMetrics().height());
    EXPECT_FALSE(status->shownText().contains("three"));
    EXPECT_TRUE(status->shownText().startsWith("Saved one-tagged.wav"));
    QLabel* area = named<QLabel>(page, "Status");
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->text(), model.message());
    EXPECT_GE(area->sizeHint().height(), 3 * area->fontMetrics().lineSpacing());
    EXPECT_EQ(named<QScrollArea>(page, "Status area")->height(), 80);

    for (int n = 0; n < 3; ++n) {
        const std::string base = std::filesystem::path(sources[std::size_t(n)]).stem().string();
        const std::string copy = out + "/" + base + "-tagged.wav";
        const auto exif = runProcess({"exiftool", "-s", "-s", "-s", "-Title", "-Originator", copy});
        ASSERT_EQ(exif.exitCode, 0) << exif.error;
        EXPECT_EQ(exif.output, "Take " + std::to_string(n + 1) + "\nBrindlewick\n") << base;
        const auto probe = runProcess({"ffprobe", "-v", "error", "-show_entries",
                                       "format_tags=title,encoded_by", "-of", "default=nw=1", copy});
        ASSERT_EQ(probe.exitCode, 0) << probe.error;
        EXPECT_NE(probe.output.find("TAG:title=Take " + std::to_string(n + 1)), std::string::npos)
            << probe.output;
        EXPECT_NE(probe.output.find("TAG:encoded_by=Brindlewick"), std::string::npos) << probe.output;
        const auto md5 = [](const std::string& path) {
            return runProcess({"ffmpeg", "-v", "error", "-i", path, "-map", "0:a", "-f", "md5", "-"}).output;
        };
        EXPECT_EQ(md5(copy), md5(sources[std::size_t(n)])) << base;
        EXPECT_FALSE(md5(copy).empty());
    }
}

// A PNG of one pixel whose header claims `width` × `height`, with valid checksums.
std::string claimingPng(testsupport::ScratchFolder& folder, int width, int height) {
    const std::string path = folder.file("claims.png");
    const std::string script =
        "import sys, struct, zlib\n"
        "def chunk(t, d): return struct.pack('>I', len(d)) + t + d +"
        " struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)\n"
        "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
        "ihdr = struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)\n"
        "idat = zlib.compress(b'\\x00' + b'\\x80' * 3)\n"
        "open(sys.argv[1], 'wb').write(b'\\x89PNG\\r\\n\\x1a\\n' + chunk(b'IHDR', ihdr) +"
        " chunk(b'IDAT', idat) + chunk(b'IEND', b''))\n";
    EXPECT_EQ(runProcess({systemPython, "-c", script, path, std::to_string(width), std::to_string(height)})
                  .exitCode,
              0);
    return path;
}

TEST_F(MetadataViews, ThumbnailDrawsCoversAndRefusesWhatItCannotBound) {
    const auto bytesOf = [](const std::string& path) {
        const std::string data = readFile(path);
        return std::vector<std::uint8_t>(data.begin(), data.end());
    };
    MetadataView* page = studioPage();
    auto* thumbnail = page->findChild<ArtworkThumbnail*>();
    ASSERT_NE(thumbnail, nullptr);
    EXPECT_EQ(thumbnail->width(), 112);
    EXPECT_TRUE(thumbnail->showsSymbol());
    const auto centre = [&] {
        const QImage image = thumbnail->grab().toImage();
        return image.pixelColor(image.width() / 2, image.height() / 2);
    };
    struct Case {
        std::string path;
        QColor colour;
    };
    const Case covers[] = {{picture("red.png", "xc:#e02020"), QColor("#e02020")},
                           {picture("blue.jpg", "xc:#2050e0"), QColor("#2050e0")}};
    for (const Case& c : covers) {
        const int before = page->thumbnails().decodes();
        model.setArtworkData(bytesOf(c.path));
        QCoreApplication::processEvents();
        EXPECT_FALSE(thumbnail->showsSymbol()) << c.path;
        EXPECT_TRUE(pictures::near(centre(), c.colour, 12)) << c.path;
        // Repaints never decode again.
        thumbnail->repaint();
        page->repaint();
        EXPECT_EQ(page->thumbnails().decodes(), before + 1);
    }
    // No picture, and a picture whose header claims 60000 × 60000: the symbol, caption unchanged.
    model.setArtworkName(QStringLiteral("Existing embedded artwork"));
    const std::string hostile = claimingPng(folder, 60000, 60000);
    for (const std::vector<std::uint8_t>& refused :
         {bytesOf(hostile), std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}}) {
        EXPECT_TRUE(decodeThumbnail(refused, 224).isNull());
        model.setArtworkData(refused);
        QCoreApplication::processEvents();
        EXPECT_TRUE(thumbnail->showsSymbol());
        EXPECT_TRUE(pictures::near(centre(), canvasColor(), 2) ||
                    !pictures::near(centre(), QColor("#2050e0"), 40));
    }
    EXPECT_NE(named<QLabel>(page, "Existing embedded artwork"), nullptr);
    // The same small picture with honest dimensions decodes.
    EXPECT_FALSE(decodeThumbnail(bytesOf(claimingPng(folder, 1, 1)), 224).isNull());
}

TEST_F(MetadataViews, HoverTextsOfTheCodingHistoryRow) {
    MetadataView* page = studioPage();
    QWidget* row = named(page, "Coding history");
    ASSERT_NE(row, nullptr);
    const QString glossary = "ASCII record of encoding and processing history in the Broadcast Wave header.";
    EXPECT_EQ(row->accessibleDescription(),
              "Check to replace this field in every queued file; unchecked fields are preserved. A checked "
              "empty value clears the field. " +
                  glossary);
    EXPECT_EQ(named<QLabel>(row, "Coding history")->accessibleDescription(), glossary);
    EXPECT_EQ(named<QLineEdit>(row, "Coding history")->accessibleDescription(), glossary);
    MetadataDock* panel = dock();
    EXPECT_EQ(named(panel, "Coding history")->accessibleDescription(),
              "Enable Coding history and choose how it changes for each target file");
    HoverDefinitions::shared().setEnabled(false);
    EXPECT_EQ(row->accessibleDescription(), "");
    HoverDefinitions::shared().setEnabled(true);
}

// Review pictures: the dock, the studio in both layouts with files, checked fields and a cover.
TEST_F(MetadataViews, RendersTheViews) {
    const std::string png = picture("cover.png", "gradient:#d04040-#4040d0", "120x120");
    std::vector<std::string> paths = {bext("harbour dawn.wav"), covered("pier.wav", png, "image/png")};
    for (const std::string& p : five())
        paths.push_back(p);
    add(paths);
    model.inspect(model.files()[1]);
    model.setEnabled({"INAM", "IART", "description"});
    model.setValues({{"INAM", "Pier at dusk"}, {"IART", "Lorvane field unit"}, {"description", "Waves"}});
    model.setRules({{"INAM", MetadataRule::templated}, {"IART", MetadataRule::missing}});
    model.setIncludeArtwork(true);
    model.setTargets({model.files()[0].id, model.files()[1].id});
    MetadataView* page = studioPage(false, {1080, 760});
    const QImage expanded = pictures::grab(*page, tq::panel(), "metadata-studio-expanded");
    auto* thumbnail = page->findChild<ArtworkThumbnail*>();
    EXPECT_FALSE(thumbnail->showsSymbol());
    // The template band: white at 4 % over the panel.
    QWidget* band = named(page, "Template");
    EXPECT_TRUE(pictures::near(expanded.pixelColor(band->mapTo(page, QPoint(band->width() - 3, 3))),
                               pictures::over(Qt::white, 0.04, tq::panel()), 3));
    EXPECT_GE(named<QListView>(page, "Queued files")->width(), 240);
    EXPECT_GE(named<QScrollArea>(page, "Fields")->width(), 540);
    EXPECT_EQ(page->minimumSize(), QSize(940, 650));
    studioView.reset();

    MetadataView* small = studioPage(true, {900, 420});
    pictures::grab(*small, tq::panel(), "metadata-studio-compact");
    // Only what the panes need: no page minimum.
    EXPECT_LT(small->minimumSize().width(), 940);
    EXPECT_LT(small->minimumSize().height(), 650);
    EXPECT_EQ(small->findChild<ArtworkThumbnail*>()->width(), 60);
    EXPECT_EQ(named<QScrollArea>(small, "Status area")->height(), 24);
    // No clipped button label in the compact studio.
    for (QPushButton* button : small->findChildren<QPushButton*>())
        if (button->isVisibleTo(small) && !button->text().isEmpty()) {
            EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        }

    model.setMessage("Saved harbour dawn-tagged.wav\nSaved pier-tagged.wav");
    MetadataDock* panelAtSmallest = dock({900, 150});
    pictures::grab(*panelAtSmallest, tq::panel(), "metadata-dock");
    // The top row keeps one line at the dock's smallest height.
    QPushButton* add = named<QPushButton>(panelAtSmallest, "Add WAVs…");
    QPushButton* save = named<QPushButton>(panelAtSmallest, "Save tagged copies…");
    EXPECT_EQ(add->mapTo(panelAtSmallest, QPoint(0, add->height() / 2)).y(),
              save->mapTo(panelAtSmallest, QPoint(0, save->height() / 2)).y());
    EXPECT_GE(save->width(), save->sizeHint().width());
}

} // namespace
} // namespace tq
