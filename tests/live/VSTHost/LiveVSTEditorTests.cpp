// Editor windows of live VST3 effects under a real X server: the suite starts its own Xvfb and
// runs Qt on its xcb platform, so the effect's X11 view really embeds, and its timer and X
// connection really run on Qt's event loop.
#include "VSTTestSupport.hpp"
#include "fixtures/FixtureIDs.hpp"
#include "live/TonquillLive.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QScreen>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace tq::vsttest;

namespace {

const char* const geometryKey = "Tonquill.VSTWindow." TQ_EDITOR_CLASS;

class LiveVSTEditor : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        server = tq::testsupport::startVirtualDisplay();
        ASSERT_GT(server, 0) << "Xvfb did not start";
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "vst_editor_tests";
        static char* arguments[] = {name, nullptr};
        application = new QApplication(argc, arguments);
        QCoreApplication::setOrganizationName("Tonquill");
        QCoreApplication::setApplicationName("Brindlewick");
    }

    static void TearDownTestSuite() {
        delete application;
        application = nullptr;
        tq::testsupport::stopVirtualDisplay(server);
        server = 0;
    }

    void SetUp() override {
        QSettings().remove(geometryKey);
        log = std::make_unique<FixtureLog>(folder);
    }
    void TearDown() override {
        settle(50);
        log.reset();
    }

    // Runs the event loop until the condition holds (at most 30 s: a deadline for a busy machine).
    static bool waitFor(const std::function<bool()>& condition) {
        QElapsedTimer clock;
        clock.start();
        while (!condition()) {
            if (clock.elapsed() > 30000) {
                return false;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    static void settle(int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

    static QWidget* editorWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible() &&
                widget->windowTitle().startsWith(QStringLiteral("Lorvane Brindlewick"))) {
                return widget;
            }
        }
        return nullptr;
    }
    static int editorWindowCount() {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            count += widget->isVisible() &&
                     widget->windowTitle().startsWith(QStringLiteral("Lorvane Brindlewick"));
        }
        return count;
    }

    TqLiveVST* create() {
        TqLiveVST* vst = tq_vst_create(bundle("TqEditor").c_str(), TQ_EDITOR_CLASS, nullptr);
        EXPECT_NE(vst, nullptr) << tq_vst_error();
        return vst;
    }

    static inline pid_t server = 0;
    static inline QApplication* application = nullptr;
    ScratchFolder folder;
    std::unique_ptr<FixtureLog> log;
};

TEST_F(LiveVSTEditor, OpensTheEditorWhoseEditsReachTheProcessor) {
    TqLiveVST* vst = create();
    ASSERT_EQ(tq_vst_configure(vst, 2, 48000), 1) << tq_vst_error();
    tq_vst_name(vst, "Tq Editor");
    ASSERT_EQ(tq_vst_show(vst), 1) << tq_vst_error();
    QWidget* window = editorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Lorvane Brindlewick \u00b7 Tq Editor"));
    // The view reports no size of its own: the window opens at 800 x 500.
    EXPECT_EQ(window->size(), QSize(800, 500));
    EXPECT_EQ(log->count("TqEditor attached"), 1);
    EXPECT_GE(log->count("TqEditor size 800x500"), 1);

    // The view's timer runs on Qt's loop and "turns the knob" to 0.25: -9 dB from now on.
    ASSERT_TRUE(waitFor([&] { return log->count("TqEditor edit") == 1; }));
    std::vector<float> left(512, 1.0f), right(512, 1.0f);
    ASSERT_EQ(tq_vst_process(vst, left.data(), right.data(), 512), 1);
    EXPECT_NEAR(left[0], std::pow(10.0, -9.0 / 20.0), 1e-6);

    // Renaming retitles the open window; showing again raises the same window.
    tq_vst_name(vst, "Other");
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Lorvane Brindlewick \u00b7 Other"));
    ASSERT_EQ(tq_vst_show(vst), 1);
    EXPECT_EQ(editorWindowCount(), 1);

    // Freeing closes the window, takes the view out and keeps the frame.
    tq_vst_free(vst);
    EXPECT_EQ(log->count("TqEditor removed"), 1);
    settle(50);
    EXPECT_EQ(editorWindowCount(), 0);
    EXPECT_TRUE(QSettings().contains(geometryKey));
}

TEST_F(LiveVSTEditor, ReopensAtTheSavedPlaceAndSize) {
    TqLiveVST* vst = create();
    ASSERT_EQ(tq_vst_show(vst), 1) << tq_vst_error();
    QWidget* window = editorWindow();
    ASSERT_NE(window, nullptr);
    window->setGeometry(120, 90, 640, 420);
    ASSERT_TRUE(waitFor([&] { return window->geometry() == QRect(120, 90, 640, 420); }));
    // The user closes the window: the editor leaves, the effect keeps running.
    window->close();
    ASSERT_TRUE(waitFor([&] { return log->count("TqEditor removed") == 1; }));
    EXPECT_EQ(QSettings().value(geometryKey).toRectF(), QRectF(120, 90, 640, 420));
    std::vector<float> left(64, 1.0f), right(64, 1.0f);
    EXPECT_EQ(tq_vst_process(vst, left.data(), right.data(), 64), 0); // never configured
    ASSERT_EQ(tq_vst_configure(vst, 2, 48000), 1);
    EXPECT_EQ(tq_vst_process(vst, left.data(), right.data(), 64), 1);

    settle(50);
    ASSERT_EQ(tq_vst_show(vst), 1) << tq_vst_error();
    window = editorWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitFor([&] { return window->geometry() == QRect(120, 90, 640, 420); }))
        << window->geometry().x() << "," << window->geometry().y() << " " << window->geometry().width() << "x"
        << window->geometry().height();
    EXPECT_GE(log->count("TqEditor size 640x420"), 1);
    tq_vst_free(vst);
}

// Opening, closing, reopening and freeing, three times over: the effect's own view shows each time
// (its window's blue, read back from the X server) and the event loop keeps answering.
TEST_F(LiveVSTEditor, OpensClosesAndReopensRoundAfterRound) {
    const auto drawn = [](QWidget* window) {
        bool blue = false;
        waitFor([&] {
            settle(20);
            const QImage image = window->screen()->grabWindow(window->winId()).toImage();
            blue = image.pixel(image.width() / 2, image.height() / 2) == qRgb(0x33, 0x66, 0x99);
            return blue;
        });
        return blue;
    };
    const auto answers = [] {
        bool came = false;
        QTimer::singleShot(0, [&] { came = true; });
        return waitFor([&] { return came; });
    };
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TqLiveVST* vst = create();
        ASSERT_NE(vst, nullptr);
        ASSERT_EQ(tq_vst_show(vst), 1) << tq_vst_error();
        QWidget* window = editorWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(drawn(window));
        window->close();
        ASSERT_TRUE(waitFor([&] { return log->count("TqEditor removed") == 2 * round - 1; }));
        ASSERT_TRUE(answers());
        ASSERT_EQ(tq_vst_show(vst), 1) << tq_vst_error();
        window = editorWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(drawn(window));
        ASSERT_TRUE(answers());
        tq_vst_free(vst);
        EXPECT_EQ(log->count("TqEditor removed"), 2 * round);
        ASSERT_TRUE(waitFor([&] { return editorWindowCount() == 0; }));
        ASSERT_TRUE(answers());
    }
    EXPECT_EQ(log->count("TqEditor attached"), 6);
}

TEST_F(LiveVSTEditor, IgnoresUnusableSavedFramesAndConstrainsSizes) {
    struct Case {
        QRectF saved;
        QSize size;
        bool centred;
    } cases[] = {
        {QRectF(40000, 40000, 640, 420), QSize(640, 420), true}, // on no screen: centred
        {QRectF(10, 10, 99, 400), QSize(800, 500), true},        // too narrow: ignored
        {QRectF(qInf(), 10, 640, 420), QSize(800, 500), true},   // origin not finite: ignored
        {QRectF(30, 40, 150, 120), QSize(300, 200), false},      // the view's own minimum
    };
    for (const Case& c : cases) {
        QSettings().setValue(geometryKey, c.saved);
        TqLiveVST* vst = create();
        ASSERT_EQ(tq_vst_show(vst), 1) << tq_vst_error();
        QWidget* window = editorWindow();
        ASSERT_NE(window, nullptr);
        settle(30);
        EXPECT_EQ(window->size(), c.size) << c.saved.x();
        const QRect screen = window->screen()->availableGeometry();
        if (c.centred) {
            EXPECT_LE(std::abs(window->geometry().center().x() - screen.center().x()), 1);
        } else {
            EXPECT_EQ(window->pos(), QPoint(30, 40));
        }
        tq_vst_free(vst);
        settle(30);
    }
}

TEST_F(LiveVSTEditor, EmbedsInAHostViewAndDetachesOnlyFromIt) {
    QWidget host;
    host.setAttribute(Qt::WA_NativeWindow);
    host.show();
    QWidget other;
    TqLiveVST* vst = create();
    ASSERT_EQ(tq_vst_attach(vst, &host), 1) << tq_vst_error();
    EXPECT_EQ(host.size(), QSize(800, 500));
    EXPECT_EQ(log->count("TqEditor attached"), 1);
    ASSERT_EQ(tq_vst_attach(vst, &host), 1); // already there: nothing new
    EXPECT_EQ(log->count("TqEditor attached"), 1);
    ASSERT_EQ(tq_vst_show(vst), 1); // brings the host's window forward
    EXPECT_EQ(editorWindowCount(), 0);
    tq_vst_detach(vst, &other);
    EXPECT_EQ(log->count("TqEditor removed"), 0);
    tq_vst_detach(vst, &host);
    EXPECT_EQ(log->count("TqEditor removed"), 1);
    tq_vst_free(vst);
}

} // namespace
