// Files handed over on the command line: which arguments are files, and how they open (projects one
// by one, then the rest in one load) on a launched shell.
#include "tests/app/menus/MenusFixture.hpp"

#include "main/devices/AudioHardware.hpp"
#include "main/documents/Project.hpp"

#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
        // A name that is not UTF-8 would lose its bytes as text: it comes as the URL of its bytes.
        {{"bad\xff\xfename.wav", "../x/\xe9.wav", "file:///srv/%FF.wav"},
         {"file:///work/dir/bad%FF%FEname.wav", "file:///work/x/%E9.wav", "file:///srv/%FF.wav"}},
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

// A name that is not UTF-8 opens in the window from the command line, from the open panel (which
// names files as text, each stray byte turned into U+FFFD), from any other caller that has it only
// as text (the file browser) and from the recent item it leaves.
TEST_F(HandedOver, NamesThatAreNotUtf8Open) {
    const std::string bad = wav("bad\xff\xfename.wav", 0.25);
    const QByteArray bytes = QByteArray::fromStdString(bad);
    ASSERT_NE(QFile::encodeName(QFile::decodeName(bytes)), bytes); // as text the name is lost
    wav("bad\xfe\xffname.wav", 0.5); // the same text: while both are there, text names neither
    const auto opens = [&](const char* way, const std::function<void()>& open) {
        SCOPED_TRACE(way);
        const size_t before = studio().sessions().size();
        open();
        ASSERT_TRUE(waitUntil([&] { return !studio().busy(); }));
        ASSERT_EQ(studio().sessions().size(), before + 1) << studio().status().toStdString();
        EXPECT_EQ(studio().sessions().back().clip.frames(), 12000);
        EXPECT_EQ(studio().status(),
                  "Opened 1 audio file(s). Switch files using the tabs above the waveform.");
    };
    opens("command line", [&] {
        tq::openPendingDocuments(studio(), tq::handedOverFiles({"Marrowdeck", bad}));
    });
    dialogs.openAnswers = {QStringList{QFile::decodeName(bytes)}};
    action("open")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !studio().busy(); }));
    EXPECT_EQ(studio().sessions().size(), 1u);
    EXPECT_TRUE(studio().status().endsWith("there is no such file.")) << studio().status().toStdString();
    std::remove(scratch.file("bad\xfe\xffname.wav").c_str());
    opens("open panel", [&] {
        dialogs.openAnswers = {QStringList{QFile::decodeName(bytes)}};
        action("open")->trigger();
    });
    opens("another caller's text", [&] { studio().load({QUrl::fromLocalFile(QFile::decodeName(bytes))}); });
    opens("recent item", [&] {
        ASSERT_FALSE(studio().recents().items().empty());
        const tq::RecentEntry entry = studio().recents().items().front();
        EXPECT_FALSE(entry.project);
        studio().openRecent(entry);
    });
}

// A FIFO with an audio file's name, handed over or reopened from the recent items, is refused at
// once with what it is; the window never waits on it. One still being opened after 20 s is set
// free (by opening the FIFO's other end) and fails.
TEST_F(HandedOver, AFifoIsRefusedAtOnce) {
    const std::string fifo = scratch.file("pipe.wav");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const QString refusal =
        QStringLiteral("pipe.wav: The file could not be read. (not a regular file: a named pipe)");
    const auto refused = [&](const char* way, const std::function<void()>& open) {
        SCOPED_TRACE(way);
        open();
        if (!waitUntil([&] { return !studio().busy(); }, 20000)) {
            ADD_FAILURE() << "still opening";
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
            ASSERT_TRUE(waitUntil([&] { return !studio().busy(); }));
        }
        EXPECT_EQ(studio().status(), refusal);
        EXPECT_TRUE(studio().sessions().empty());
    };
    refused("command line", [&] {
        tq::openPendingDocuments(studio(), tq::handedOverFiles({"Marrowdeck", fifo}));
    });
    refused("recent item", [&] { studio().openRecent({QString::fromStdString(fifo), false}); });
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
