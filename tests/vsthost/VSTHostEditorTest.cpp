// The helper's editor operation under a real X server: the suite starts its own Xvfb, runs the
// helper as a child and looks at and talks to its window through Xlib, as a user's desktop would.
#include "HostTestSupport.hpp"
#include "tests/support/TestSupport.hpp"

#include <gtest/gtest.h>

// After gtest: Xlib's macros would clash with its names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

using namespace tq;
using namespace tq::hosttest;

namespace {

const char* const title = "Lorvane Brindlewick \u00B7 VST3 rack editor";

pid_t spawn(const std::vector<std::string>& arguments, const std::string& output) {
    std::vector<char*> argv;
    std::vector<std::string> copy = arguments;
    for (std::string& a : copy) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

// The exit status, or -1 when it did not end in time (it is then killed).
int waitFor(pid_t pid, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

class HostEditor : public ::testing::Test {
  protected:
    static inline pid_t server = -1;

    static void SetUpTestSuite() {
        server = testsupport::startVirtualDisplay();
        ASSERT_GT(server, 0) << "Xvfb did not start";
    }

    static void TearDownTestSuite() { testsupport::stopVirtualDisplay(server); }

    void SetUp() override {
        ASSERT_GT(server, 0);
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override {
        if (x != nullptr) {
            XCloseDisplay(x);
        }
    }

    // The helper's editor window, once it is shown (0 when none appears in time).
    Window editorWindow(double seconds = 15) {
        const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            Window root = 0;
            Window parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            Window found = 0;
            if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
                for (unsigned i = 0; i < count && found == 0; ++i) {
                    Atom type = 0;
                    int format = 0;
                    unsigned long items = 0;
                    unsigned long after = 0;
                    unsigned char* data = nullptr;
                    XWindowAttributes attributes{};
                    if (XGetWindowProperty(x, children[i], name, 0, 1024, False, utf8, &type, &format, &items,
                                           &after, &data) == Success &&
                        data != nullptr) {
                        if (std::string(reinterpret_cast<char*>(data), items) == title &&
                            XGetWindowAttributes(x, children[i], &attributes) != 0 &&
                            attributes.map_state == IsViewable) {
                            found = children[i];
                        }
                        XFree(data);
                    }
                }
                XFree(children);
            }
            if (found != 0) {
                return found;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return 0;
    }

    std::pair<int, int> size(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(x, window, &attributes);
        return {attributes.width, attributes.height};
    }

    // What a window manager sends when the user clicks the close button.
    void closeByHand(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(x, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(x, window, False, NoEventMask, &event);
        XFlush(x);
    }

    Display* x = nullptr;
    ScratchFolder scratch;
    EnvGuard log{"TQ_FIXTURE_LOG", scratch.file("fixture.log")};
    std::string state = scratch.file("state");
    std::string output = scratch.file("output");
};

} // namespace

TEST_F(HostEditor, CloseRequestEndsTheEditorWithAFinalSave) {
    const pid_t helper = spawn({helperPath(), "editor", fixture("TqEditor"), kEditorClass, state}, output);
    ASSERT_GT(helper, 0);
    const Window window = editorWindow();
    ASSERT_NE(window, 0u) << readFile(output);
    // The view reports no size of its own: the window takes the default.
    EXPECT_EQ(size(window), std::make_pair(800, 500));
    // The editor's own timer turns its knob; the periodic save picks the change up.
    for (int i = 0; i < 100 && !(exists(state) && stateGain(readFile(state)) == 0.25); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    writeFile(state + ".close", "");
    EXPECT_EQ(waitFor(helper, 30), 0) << readFile(output);
    EXPECT_EQ(stateGain(readFile(state)), 0.25);
    EXPECT_EQ(readFile(output), "");
    const auto lines = readLines(scratch.file("fixture.log"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TqEditor size 800x500"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TqEditor removed"), lines.end());
}

TEST_F(HostEditor, ClosingTheWindowByHandEndsItTheSameWay) {
    EnvGuard view("TQ_PROBE_VIEW", "640x360");
    const pid_t helper = spawn({helperPath(), "editor", probeBundle(), kProbeClass, state}, output);
    ASSERT_GT(helper, 0);
    const Window window = editorWindow();
    ASSERT_NE(window, 0u) << readFile(output);
    EXPECT_EQ(size(window), std::make_pair(640, 360));
    closeByHand(window);
    EXPECT_EQ(waitFor(helper, 30), 0) << readFile(output);
    EXPECT_TRUE(exists(state));
    EXPECT_FALSE(exists(state + ".close"));
}

TEST_F(HostEditor, ViewTooSmallGetsTheDefaultWindow) {
    EnvGuard view("TQ_PROBE_VIEW", "60x40");
    const pid_t helper = spawn({helperPath(), "editor", probeBundle(), kProbeClass, state}, output);
    ASSERT_GT(helper, 0);
    const Window window = editorWindow();
    ASSERT_NE(window, 0u) << readFile(output);
    EXPECT_EQ(size(window), std::make_pair(800, 500));
    writeFile(state + ".close", "");
    EXPECT_EQ(waitFor(helper, 30), 0) << readFile(output);
    const auto lines = readLines(scratch.file("fixture.log"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TqProbe size 800x500"), lines.end());
}

TEST_F(HostEditor, EffectsWithoutAnEditorFail) {
    struct Case {
        std::string bundle;
        std::string classID;
        std::string message;
    };
    const std::vector<Case> cases = {
        {fixture("TqLatency"), kLatencyClass, "This plug-in has no editor controller.\n"},
        {fixture("TqGain"), kGainClass, "This plug-in does not supply a graphical editor.\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runHelper({"editor", c.bundle, c.classID, state}), c.message) << c.bundle;
    }
    EnvGuard view("TQ_PROBE_VIEW", "640x360");
    EnvGuard display("DISPLAY", std::nullopt);
    EXPECT_EQ(runHelper({"editor", probeBundle(), kProbeClass, state}),
              "The VST3 editor needs an X11 display.\n");
    EXPECT_FALSE(exists(state));
}
