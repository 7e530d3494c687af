// Files handed over on the command line: which arguments are files, and how they open (projects one
// by one, then the rest in one load) on a launched shell.
#include "tests/app/menus/MenusFixture.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/documents/Project.hpp"

namespace {

TEST(HandedOverFiles, ArgumentsBecomeAbsoluteLocalFiles) {
    struct Case {
        std::vector<std::string> arguments; // after the program path
        QStringList files;
    };
    const std::vector<Case> cases = {
        {{"take.wav", "../mix/final.flac", "/abs/one.wav"},
         {"/work/dir/take.wav", "/work/mix/final.flac", "/abs/one.wav"}},
        // Qt's leading options and their values are no files; later switches are skipped.
        {{"-style", "fusion", "a.wav", "--verbose", "b.wav"}, {"/work/dir/a.wav", "/work/dir/b.wav"}},
        // After "--" everything is a file, even what looks like a switch.
        {{"--", "-x.wav", "--", "c.wav"}, {"/work/dir/-x.wav", "/work/dir/--", "/work/dir/c.wav"}},
        {{"a.wav", "--", "-y.wav"}, {"/work/dir/a.wav", "/work/dir/-y.wav"}},
        // file: URIs are local files; other addresses are never fetched.
        {{"file:///srv/a%20b.wav", "https://example.org/x.wav", "sftp://host/y.wav", "take:2.wav"},
         {"/srv/a b.wav", "/work/dir/take:2.wav"}},
        {{"file://remote.host/z.wav", "-"}, {"/work/dir/-"}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"Marrowdeck"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(tq::handedOverFiles(arguments, QStringLiteral("/work/dir")), c.files)
            << ::testing::PrintToString(c.arguments);
    }
}

using HandedOver = MenusFixture;

// A small project file named `name` whose document is called `title`.
void writeProject(const std::string& path, const QString& title) {
    tq::Project project;
    project.name = title;
    project.rate = 8000;
    project.original = {tq::AudioClip::fromSamples({tq::test::sine(100, 8000, 800, 0.3)}, 8000).channels[0]};
    project.edited = project.original;
    project.write(path);
}

TEST_F(HandedOver, ProjectsOpenFirstThenTheAudioInOneLoad) {
    writeProject(scratch.file("one.brdlwk"), "Project one");
    writeProject(scratch.file("two.MARROW"), "Project two");
    const std::string a = wav("a.wav", 0.2), b = wav("b.wav", 0.2), c = wav("c.wav", 0.2);
    int loads = 0;
    QObject::connect(&studio(), &tq::Studio::statusChanged,
                     [&] { loads += studio().status() == QStringLiteral("Opening audio…"); });
    tq::openPendingDocuments(studio(),
                             {QString::fromStdString(b), QString::fromStdString(scratch.file("one.brdlwk")),
                              QString::fromStdString(a), QString::fromStdString(scratch.file("two.MARROW")),
                              QString::fromStdString(c)});
    ASSERT_TRUE(waitUntil([&] { return !studio().busy() && studio().sessions().size() == 5; }))
        << studio().status().toStdString();
    QStringList names;
    for (const tq::Session& session : studio().sessions())
        names << session.name;
    EXPECT_EQ(names, QStringList({"Project one", "Project two", "b.wav", "a.wav", "c.wav"}));
    EXPECT_EQ(loads, 1); // one background load for the three
}

TEST_F(HandedOver, ProjectNamesAsTheTrimmedExtensionSays) {
    // Each holds a project; only the name decides how it opens.
    for (const char* name : {"X.BRDLWK", "a.brdlwk.", ".brdlwk"})
        writeProject(scratch.file(name), QString::fromLatin1(name).toUpper());
    tq::openPendingDocuments(studio(), {QString::fromStdString(scratch.file("X.BRDLWK")),
                                        QString::fromStdString(scratch.file("a.brdlwk."))});
    // Projects open one after the other, without a load.
    ASSERT_TRUE(waitUntil([&] { return !studio().busy() && studio().sessions().size() == 2; }));
    EXPECT_EQ(studio().sessions()[1].name, "A.BRDLWK.");
    // ".brdlwk" has no extension once trimmed: it goes to the audio load, which cannot read it.
    tq::openPendingDocuments(studio(), {QString::fromStdString(scratch.file(".brdlwk"))});
    ASSERT_TRUE(waitUntil([&] { return !studio().busy(); }));
    EXPECT_EQ(studio().sessions().size(), 2u);
    EXPECT_TRUE(studio().status().contains(".brdlwk")) << studio().status().toStdString();
}

TEST(HandedOverLaunch, AMissingFileGetsTheLoadsStatusAndTheWindowOpens) {
    tq::testsupport::ScratchFolder scratch("tq-handed.");
    const QString missing = QString::fromStdString(scratch.file("missing.wav"));
    tq::ScriptedDialogs dialogs;
    tq::AppDelegate::contentFactory() = &tq::RootView::make;
    {
        tq::AppDelegate delegate;
        delegate.buildMenus = [](tq::AppDelegate& launched) { tq::AppMenus::makeMenu(launched); };
        delegate.openDocuments = [&](const QStringList& files) {
            tq::openPendingDocuments(*delegate.studio(), files);
        };
        delegate.open(tq::handedOverFiles({"Marrowdeck", missing.toStdString()}));
        EXPECT_EQ(delegate.pendingOpenURLs(), QStringList{missing}); // queued until launch
        delegate.launch();
        tq::Dialogs::install(&dialogs);
        EXPECT_TRUE(delegate.window()->isVisible());
        // The handed-over file is read once the window has been drawn.
        ASSERT_TRUE(MenusFixture::waitUntil(
            [&] { return delegate.pendingOpenURLs().isEmpty() && !delegate.studio()->busy(); }));
        EXPECT_TRUE(delegate.studio()->sessions().empty());
        EXPECT_TRUE(delegate.studio()->status().contains("missing.wav"))
            << delegate.studio()->status().toStdString();
        EXPECT_TRUE(delegate.window()->isVisible());
        // The device list, held back while the documents were read, is asked for once they are in
        // (the answer, or the server's silence past its deadline, ends the wait).
        ASSERT_TRUE(MenusFixture::waitUntil(
            [] { return tq::AudioHardware::shared().listState() != tq::AudioHardware::ListState::waiting; }));
    }
    tq::AppDelegate::contentFactory() = nullptr;
    tq::Dialogs::install(nullptr);
    QApplication::setQuitOnLastWindowClosed(true);
}

} // namespace
