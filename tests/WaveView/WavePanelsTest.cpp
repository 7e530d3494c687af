// The markers and precision panels, the channel buttons, the quick controls and the gain knob on a
// real Studio, offscreen; their pictures go to <build>/review for a look.
#include "main/WaveView/panels/ChannelSelectors.hpp"
#include "main/WaveView/panels/MarkersPanel.hpp"
#include "main/WaveView/panels/PrecisionPanel.hpp"
#include "main/WaveView/panels/WaveGainKnob.hpp"
#include "main/WaveView/panels/WaveQuickControls.hpp"
#include "main/history/ParameterEventFilter.hpp"
#include "main/waveform/WaveFadeShape.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/StripButton.hpp"
#include "main/workspace/views/WaveEditingStrip.hpp"
#include "tests/WaveView/WaveCanvasFixture.hpp"
#include "tests/support/TestPaths.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QWheelEvent>
#include <QWindow>

using namespace tq;

namespace {

void review(QWidget& widget, const QString& name) {
    QDir().mkpath(QString::fromStdString(tq::testsupport::reviewDir()));
    widget.grab().save(QString::fromStdString(tq::testsupport::reviewDir()) + "/" + name + ".png");
}

template <class T> std::vector<T*> inOrder(QWidget& parent, const QString& accessibleName) {
    QCoreApplication::processEvents(); // lay the rows out
    std::vector<T*> found;
    for (T* child : parent.findChildren<T*>())
        if (child->accessibleName() == accessibleName && child->isVisibleTo(&parent)) found.push_back(child);
    std::sort(found.begin(), found.end(),
              [&](T* a, T* b) { return a->mapTo(&parent, QPoint()).y() < b->mapTo(&parent, QPoint()).y(); });
    return found;
}

// Types through the window, as the platform delivers keys, so the input hook sees each press.
void type(QWindow* window, const QString& text) {
    for (QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

Cue cue(double time, const QString& name) {
    Cue marker;
    marker.time = time;
    marker.name = name;
    return marker;
}

} // namespace

class WavePanels : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        qApp->installEventFilter(&hook);
        open(clip(2, 4000, 0.25f)); // 4 s at 1 kHz
    }
    void TearDown() override {
        qApp->removeEventFilter(&hook);
        StudioFixture::TearDown();
    }
    void show(QWidget& widget) {
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    void setMarkers(std::vector<Cue> markers) {
        studio->setMarkersOf(studio->active().id, std::move(markers));
    }

    ParameterEventFilter hook;
};

TEST_F(WavePanels, MarkerRowsFollowTimeOrderAndEditThroughUndoableSteps) {
    setMarkers({cue(2, "Chorus"), cue(1, "Verse A"), cue(1, "Verse B")});
    MarkersPanel panel(*studio);
    panel.resize(720, 620);
    show(panel);
    review(panel, "markers-panel");
    const auto names = [&] {
        QStringList shown;
        for (QLineEdit* field : inOrder<QLineEdit>(panel, "Name"))
            shown << field->text();
        return shown;
    };
    EXPECT_EQ(names(), QStringList({"Verse A", "Verse B", "Chorus"}));

    // A burst of typing is one step.
    QLineEdit* name = inOrder<QLineEdit>(panel, "Name")[2];
    name->setFocus();
    QTest::keyClick(panel.windowHandle(), Qt::Key_End);
    type(panel.windowHandle(), " two");
    EXPECT_EQ(studio->markers()[0].name, "Chorus two");
    studio->undo();
    EXPECT_EQ(studio->markers()[0].name, "Chorus");
    EXPECT_EQ(names(), QStringList({"Verse A", "Verse B", "Chorus"}));

    // Moving a marker reorders the rows.
    studio->moveMarker(studio->markers()[0].id, 0.5);
    EXPECT_EQ(names(), QStringList({"Chorus", "Verse A", "Verse B"}));

    // Remove takes exactly its row's marker, also among markers alike in time and name.
    setMarkers({cue(1, "Same"), cue(1, "Same")});
    const Uuid second = studio->markers()[1].id;
    inOrder<QPushButton>(panel, "Remove")[0]->click();
    ASSERT_EQ(studio->markers().size(), 1u);
    EXPECT_EQ(studio->markers()[0].id, second);

    studio->setBusy(true);
    EXPECT_FALSE(panel.isEnabled());
    studio->setBusy(false);
    EXPECT_TRUE(panel.isEnabled());
    setMarkers({});
    EXPECT_TRUE(inOrder<QLineEdit>(panel, "Name").empty());
}

TEST_F(WavePanels, TextsAreCutAtTenThousandWholeCharacters) {
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    const QString accented = QStringLiteral("e\u0301");          // a letter and its combining mark
    const QString many(9999, QLatin1Char('a'));
    const struct {
        QString text, kept;
    } cases[] = {
        {many + emoji + "b", many + emoji},
        {many + accented + "b", many + accented},
        {many + emoji, many + emoji},
        {"short", "short"},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkersPanel::leadingCharacters(c.text, 10000), c.kept) << c.text.size();

    setMarkers({cue(1, "")});
    MarkersPanel panel(*studio);
    show(panel);
    QLineEdit* field = inOrder<QLineEdit>(panel, "Name")[0];
    field->setFocus();
    QGuiApplication::clipboard()->setText(many + emoji + "tail");
    QTest::keyClick(panel.windowHandle(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(studio->markers()[0].name, many + emoji);
    EXPECT_EQ(field->text(), many + emoji);
}

TEST_F(WavePanels, SecondsFollowTheLocaleAndClampToTheFile) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    setMarkers({cue(1.25, "One")});
    MarkersPanel panel(*studio);
    show(panel);
    QLineEdit* seconds = inOrder<QLineEdit>(panel, "Seconds")[0];
    EXPECT_EQ(seconds->text(), "1,250000");
    const struct {
        const char* typed;
        double time;
    } entries[] = {{"2,5", 2.5}, {"-3", 0}, {"99", 4}, {"soon", 4}, {"0,0004", 0}};
    for (const auto& e : entries) {
        seconds->setFocus();
        seconds->selectAll();
        type(panel.windowHandle(), e.typed);
        QTest::keyClick(panel.windowHandle(), Qt::Key_Return);
        EXPECT_EQ(studio->markers()[0].time, e.time) << e.typed;
        EXPECT_EQ(seconds->text(), QLocale().toString(e.time, 'f', 6)) << e.typed;
    }
    QLocale::setDefault(before);
}

TEST_F(WavePanels, PrecisionPanelRunsItsToolsAndWaitsForTheSearch) {
    PrecisionPanel panel(*studio);
    panel.resize(610, 480);
    show(panel);
    review(panel, "precision-panel");
    auto* mark = inOrder<QPushButton>(panel, "Mark selection edges")[0];
    EXPECT_FALSE(mark->isEnabled());
    studio->setSelection(TimeRange{1, 2});
    ASSERT_TRUE(mark->isEnabled());
    mark->click();
    mark->click();
    EXPECT_EQ(studio->markers().size(), 4u);

    inOrder<QPushButton>(panel, "Locate highest sample peak")[0]->click();
    EXPECT_FALSE(panel.isEnabled());
    for (int i = 0; i < 2000 && studio->busy(); ++i)
        QTest::qWait(2);
    EXPECT_TRUE(panel.isEnabled());
    EXPECT_EQ(studio->playhead(), 1);
    EXPECT_TRUE(studio->status().startsWith("Sample peak"));

    studio->setEnvelopePoints(WaveFadeShape::points(0.2, 0));
    inOrder<QPushButton>(panel, "Reverse shape")[0]->click();
    EXPECT_NEAR(WaveFadeShape::fractions(studio->envelopePoints()).second, 0.2, 1e-12);
    inOrder<QPushButton>(panel, "Reset to unity")[0]->click();
    EXPECT_EQ(studio->envelopePoints().size(), 2u);
}

TEST_F(WavePanels, ChannelButtonsOfOneTwoAndSixChannels) {
    const struct {
        size_t channels;
        QStringList titles;
    } cases[] = {{1, {"Mono"}}, {2, {"All", "L", "R"}}, {6, {"All", "1", "2", "3", "4", "5", "6"}}};
    for (const auto& c : cases) {
        open(clip(c.channels, 100, 0.1f));
        ChannelSelectors selectors(*studio);
        selectors.resize(300, 28);
        show(selectors);
        QStringList titles;
        for (QAbstractButton* button : selectors.buttons())
            if (button->isVisibleTo(&selectors)) titles << button->text();
        EXPECT_EQ(titles, c.titles);
        EXPECT_EQ(selectors.buttons()[0]->accessibleName(), "Select all channels");
        EXPECT_TRUE(selectors.buttons()[0]->isChecked());
        if (c.channels > 1) {
            selectors.buttons()[2]->click();
            EXPECT_EQ(studio->selectedChannel(), 1);
            EXPECT_TRUE(selectors.buttons()[2]->isChecked());
            EXPECT_FALSE(selectors.buttons()[0]->isChecked());
            EXPECT_EQ(selectors.buttons()[2]->accessibleName(), "Select " + studio->channelName(1));
            selectors.buttons()[0]->click();
            EXPECT_FALSE(studio->selectedChannel());
        }
        studio->setBusy(true);
        EXPECT_FALSE(selectors.isEnabled());
        studio->setBusy(false);
    }
}

// In the command bar's width the row holds three or four channel buttons: the wheel scrolls it so
// that every channel's button can be pressed, and a channel chosen elsewhere is scrolled into view.
TEST_F(WavePanels, EveryChannelButtonIsReachableInTheCommandBarsWidth) {
    for (const size_t channels : {size_t(6), size_t(16)}) {
        SCOPED_TRACE(channels);
        open(clip(channels, 100, 0.1f));
        ChannelSelectors selectors(*studio);
        selectors.setFixedSize(110, 28);
        show(selectors);
        QWidget* viewport = selectors.findChild<QScrollArea*>()->viewport();
        const auto shown = [&](QAbstractButton* button) {
            return viewport->rect().contains(QRect(button->mapTo(viewport, QPoint()), button->size()));
        };
        // Whether the row took the wheel (one it cannot follow goes on to the strip around it).
        const auto wheel = [&](int notches) {
            const QPointF at(20, 10);
            QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(viewport, &event);
            return event.isAccepted();
        };
        EXPECT_FALSE(wheel(1)) << "at its start the row leaves the wheel to the strip";
        ASSERT_FALSE(shown(selectors.buttons().back()));
        for (size_t c = 1; c < selectors.buttons().size(); ++c) {
            QAbstractButton* button = selectors.buttons()[c];
            for (int notch = 0; notch < 40 && !shown(button); ++notch)
                wheel(-1);
            ASSERT_TRUE(shown(button)) << c;
            QTest::mouseClick(button, Qt::LeftButton);
            EXPECT_EQ(studio->selectedChannel(), int(c) - 1);
        }
        int notches = 0;
        while (wheel(-1) && ++notches < 80) {
        }
        EXPECT_LT(notches, 80) << "at its end the row leaves the wheel to the strip";
        for (int notch = 0; notch < 40; ++notch)
            wheel(1);
        EXPECT_TRUE(shown(selectors.buttons()[1]));
        QAbstractButton* nextToLast = selectors.buttons()[channels - 1];
        EXPECT_FALSE(shown(nextToLast));
        studio->setSelectedChannel(int(channels) - 2);
        EXPECT_TRUE(shown(nextToLast));
        studio->setSelectedChannel(std::nullopt);
    }
}

TEST_F(WavePanels, GainKnobDragsInHalfDecibelsFromItsStart) {
    WaveQuickControls controls(*studio);
    show(controls);
    review(controls, "quick-controls");
    WaveGainKnob& knob = *controls.knob();
    const QPoint centre = knob.rect().center();
    const auto drag = [&](double start, int dy) {
        studio->setSelection(TimeRange{1, 2});
        studio->setWaveGain(start);
        QTest::mousePress(&knob, Qt::LeftButton, {}, centre);
        // Several moves: every step quantises, the origin stays the drag's start.
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&knob, centre + QPoint(0, dy * step / 4));
        QTest::mouseRelease(&knob, Qt::LeftButton, {}, centre + QPoint(0, dy));
        EXPECT_FALSE(knob.dragStart());
        return studio->selectionGainDB();
    };
    const struct {
        double start;
        int dy;
        double gain;
    } drags[] = {{0, -2, 0}, {0, -3, 1}, {0, 3, -1}, {0, -40, 10}, {0, -60, 12}, {6, -10, 8.5}, {6, 6, 4.5}};
    for (const auto& d : drags)
        EXPECT_EQ(drag(d.start, d.dy), d.gain) << d.start << " " << d.dy;
    review(knob, "gain-knob");

    studio->setWaveGain(6);
    QTest::mouseDClick(&knob, Qt::LeftButton, {}, centre);
    EXPECT_EQ(studio->selectionGainDB(), 0);
    ASSERT_TRUE(studio->selection());
    EXPECT_EQ(studio->selection()->lower, 1);
    EXPECT_EQ(studio->selection()->upper, 2);
    QAbstractButton* apply = nullptr;
    for (auto* button : controls.findChildren<StripToolButton*>())
        if (button->accessibleName() == "Apply gain") apply = button;
    ASSERT_TRUE(apply);
    EXPECT_FALSE(apply->isEnabled());

    studio->setWaveGain(11.8);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&knob);
    ASSERT_TRUE(accessible && accessible->actionInterface());
    EXPECT_EQ(accessible->text(QAccessible::Name), "Gain preview");
    EXPECT_EQ(accessible->text(QAccessible::Value), "+11.8 dB");
    accessible->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(studio->selectionGainDB(), 12);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
    EXPECT_EQ(studio->selectionGainDB(), 11.5);
}

// The gain preview from the keyboard: Tab reaches the knob, the arrows move it in its steps, and
// the field beside it takes a typed value in dB, kept within the preview's bounds.
TEST_F(WavePanels, GainKnobTakesArrowKeysAndTheFieldTypedDecibels) {
    WaveQuickControls controls(*studio);
    show(controls);
    studio->setSelection(TimeRange{1, 2});
    studio->setWaveGain(0);
    WaveGainKnob& knob = *controls.knob();
    EXPECT_TRUE(knob.focusPolicy() & Qt::TabFocus);
    for (const auto& [key, gain] : std::vector<std::pair<Qt::Key, double>>{{Qt::Key_Up, 0.5},
                                                                           {Qt::Key_Right, 1},
                                                                           {Qt::Key_Down, 0.5},
                                                                           {Qt::Key_Left, 0},
                                                                           {Qt::Key_Left, -0.5}}) {
        QTest::keyClick(&knob, key);
        EXPECT_EQ(studio->selectionGainDB(), gain) << key;
    }
    QLineEdit* field = nullptr;
    for (QLineEdit* each : controls.findChildren<QLineEdit*>())
        if (each->accessibleName() == "Gain preview in dB") field = each;
    ASSERT_TRUE(field);
    const struct {
        const char* typed;
        double gain;
    } typed[] = {{"3.5", 3.5}, {"2.3", 2.5}, {"40", 12}, {"-100", -24}, {"loud", -24}};
    for (const auto& each : typed) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QString::fromLatin1(each.typed));
        QTest::keyClick(field, Qt::Key_Return);
        EXPECT_EQ(studio->selectionGainDB(), each.gain) << each.typed;
    }
    // The field shows the model's value again after every commit.
    EXPECT_EQ(field->text(), NumberField::format(-24, 1));
}

TEST_F(WavePanels, QuickControlsCallTheStudioAndColourFollowsState) {
    WaveQuickControls controls(*studio);
    show(controls);
    const auto button = [&](const QString& name) -> QAbstractButton* {
        for (auto* b : controls.findChildren<QAbstractButton*>())
            if (b->accessibleName() == name) return b;
        return nullptr;
    };
    ASSERT_TRUE(button("Apply fade curve"));
    EXPECT_FALSE(button("Apply fade curve")->isEnabled());
    button(QStringLiteral("In \u2197"))->click();
    EXPECT_TRUE(button("Apply fade curve")->isEnabled());
    EXPECT_NEAR(WaveFadeShape::fractions(studio->envelopePoints()).first, 0.15, 1e-12);

    // The snap and curve icons turn mint when their setting is on, wherever it is changed.
    const auto meanColour = [](QWidget* widget) {
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        double red = 0, blue = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                red += qRed(image.pixel(x, y));
                blue += qBlue(image.pixel(x, y));
            }
        return std::make_pair(red, blue);
    };
    for (const char* name : {"Snap to zero crossings", "Show or hide fade curve"}) {
        QAbstractButton* icon = button(name);
        if (std::string(name) == "Snap to zero crossings")
            studio->setSnapToZero(false);
        else
            studio->setShowEnvelope(false);
        const auto off = meanColour(icon);
        icon->click();
        const auto on = meanColour(icon);
        EXPECT_LT(on.first, off.first) << name;
        EXPECT_GT(on.second, off.second) << name;
    }
    EXPECT_TRUE(studio->snapToZero());

    // Without a document the row stays enabled: the gain resets, nothing else happens.
    studio->setSessions({});
    studio->setSelectionGainDB(3);
    button("Reset gain")->click();
    EXPECT_EQ(studio->selectionGainDB(), 0);
    button(QStringLiteral("Out \u2198"))->click();
    EXPECT_FALSE(studio->hasFile());
}

TEST_F(WavePanels, TheEditingStripLeadsWithTheQuickControls) {
    WaveEditingStrip strip(*studio, true);
    strip.resize(1100, WaveEditingStrip::stripHeight);
    show(strip);
    studio->setSelection(TimeRange{1, 2});
    studio->setWaveGain(4.5);
    studio->setShowEnvelope(true);
    QCoreApplication::processEvents();
    const QImage picture = strip.grab().toImage();
    picture.scaled(picture.size() * 2)
        .save(QString::fromStdString(tq::testsupport::reviewDir() + "/editing-strip.png"));
    auto* quick = strip.row()->findChild<WaveQuickControls*>();
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->mapTo(strip.row(), QPoint()).x(), 0);
    EXPECT_TRUE(quick->isEnabled());
    studio->setCompare(true);
    EXPECT_FALSE(quick->isEnabled());
    EXPECT_EQ(strip.height(), WaveEditingStrip::stripHeight);
    auto* channels = strip.row()->findChild<ChannelSelectors*>();
    ASSERT_TRUE(channels);
    EXPECT_EQ(channels->width(), 76);
}
