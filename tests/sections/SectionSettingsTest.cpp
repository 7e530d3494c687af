// The section settings tool over a real Studio: the form kept per section, settings steps of the
// gain slider, fades limited when applied, the Update button's conditions, both layouts, and the
// one expanded window reused from the dock.
#include "main/sections/views/SectionSettings.hpp"
#include "main/app/ToolWindows.hpp"
#include "main/history/ParameterUndoContext.hpp"
#include "main/sections/SectionSettingsForm.hpp"
#include "main/sections/views/SectionLane.hpp"
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/views/EmbeddedToolPanel.hpp"
#include "main/workspace/views/NumberField.hpp"
#include "main/workspace/views/ValueSlider.hpp"
#include "tests/app/views/MainWindowFixture.hpp"
#include "tests/support/TestPaths.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tq {
namespace {

using windowtest::waitUntil;

class SectionSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        studio = std::make_unique<Studio>();
        studio->timer()->stop();
        studio->setSessions({windowtest::stereoDocument("Take 1.wav", 480000)});
        ASSERT_TRUE(studio->choose(0, true));
        studio->enableSections();
        ASSERT_TRUE(studio->active().sections);
        id = studio->active().sections->sections[0].id;
    }
    void TearDown() override {
        studio->stop();
        studio.reset();
    }
    std::unique_ptr<SectionSettings> open(bool compact = false) {
        auto view = std::make_unique<SectionSettings>(*studio, id);
        setCompactTool(view.get(), compact);
        // The compact form stands in a dock tab (wide, at the dock's smallest height), the window
        // form at the tool's size.
        if (compact)
            view->resize(800, 200);
        else
            view->resize(SectionSettings::toolWidth, SectionSettings::toolHeight);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    void type(NumberField* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    size_t steps() { return studio->active().history.size(); }

    std::unique_ptr<Studio> studio;
    Uuid id;
};

TEST_F(SectionSettingsTest, ATypedNameSurvivesClosingAndReopening) {
    {
        auto view = open();
        EXPECT_EQ(view->nameField()->text(), "Take 1.wav");
        view->nameField()->setFocus();
        view->nameField()->selectAll();
        QTest::keyClicks(view->nameField(), "Intro");
        EXPECT_EQ(view->form().name(), "Intro");
    }
    auto again = open(true);
    EXPECT_EQ(again->nameField()->text(), "Intro");
    // The section itself keeps its name until "Update section".
    EXPECT_EQ(studio->active().sections->sections[0].name, "Take 1.wav");
}

TEST_F(SectionSettingsTest, AGainDragIsASettingsStepThatUndoPutsBack) {
    auto view = open();
    const AudioClip audio = studio->active().clip;
    ValueSlider* slider = view->gainSlider();
    const size_t before = steps();
    // On the handle, which stands at 0 dB: 60 of the range's 84 from the left.
    const QPoint from(6 + int((slider->width() - 12) * 60.0 / 84), slider->height() / 2);
    // Events sent to a widget pass no window: each input event is opened as the event monitor
    // opens it for a window's events.
    ParameterUndoContext::beginEvent(InputEventType::leftMouseDown);
    QTest::mousePress(slider, Qt::LeftButton, {}, from);
    for (int dx = 4; dx <= 40; dx += 4) {
        ParameterUndoContext::beginEvent(InputEventType::leftMouseDragged);
        QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(dx, 0)),
                         slider->mapToGlobal(QPointF(from + QPoint(dx, 0))), Qt::NoButton, Qt::LeftButton,
                         {});
        QCoreApplication::sendEvent(slider, &move);
    }
    ParameterUndoContext::beginEvent(InputEventType::leftMouseUp);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, from + QPoint(40, 0));
    QCoreApplication::processEvents();
    const double gain = view->form().gain();
    EXPECT_NE(gain, 0);
    EXPECT_EQ(view->gainText()->text(), QString::asprintf("%+.1f dB", gain));
    ASSERT_EQ(steps(), before + 1);
    EXPECT_EQ(studio->active().history.back().label, "Section gain");
    EXPECT_EQ(studio->active().clip.channel(0), audio.channel(0));
    studio->undo();
    EXPECT_EQ(view->form().gain(), 0);
    EXPECT_DOUBLE_EQ(slider->value(), 0);
    EXPECT_EQ(view->gainText()->text(), "+0.0 dB");
    EXPECT_EQ(studio->active().clip.channel(0), audio.channel(0));
}

TEST_F(SectionSettingsTest, FadesAreLimitedWhenApplied) {
    auto view = open();
    type(view->fadeInField(), "900");
    type(view->fadeOutField(), "-2");
    EXPECT_EQ(view->form().fadeIn(), 900);
    EXPECT_EQ(view->form().fadeOut(), -2);
    // Text that is no number changes nothing and the field shows the form's value again.
    type(view->fadeOutField(), "abc");
    EXPECT_EQ(view->form().fadeOut(), -2);
    EXPECT_EQ(view->fadeOutField()->text(), "-2");
    const size_t before = steps();
    QTest::mouseClick(view->updateButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !studio->busy() && steps() > before; }, 20));
    EXPECT_EQ(studio->active().history.back().label, "Section settings");
    const AudioSection& section = studio->active().sections->sections[0];
    EXPECT_EQ(section.fadeIn, 600);
    EXPECT_EQ(section.fadeOut, 0);
}

TEST_F(SectionSettingsTest, UpdateWaitsForAllChannelsAndForTheRender) {
    auto view = open();
    EXPECT_TRUE(view->updateButton()->isEnabled());
    studio->setSelectedChannel(0);
    EXPECT_FALSE(view->updateButton()->isEnabled());
    studio->setSelectedChannel(std::nullopt);
    EXPECT_TRUE(view->updateButton()->isEnabled());
    view->update();
    EXPECT_TRUE(studio->busy());
    EXPECT_FALSE(view->updateButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !studio->busy(); }, 20));
    EXPECT_TRUE(view->updateButton()->isEnabled());
}

TEST_F(SectionSettingsTest, BothLayoutsAndTheOneExpandedWindow) {
    {
        auto compact = open(true);
        QCoreApplication::processEvents();
        ASSERT_TRUE(compact->compact());
        // The third column is 190 wide and holds the Update button.
        QWidget* third = compact->updateButton()->parentWidget();
        EXPECT_EQ(third->width(), 190);
        for (QLabel* label : compact->findChildren<QLabel*>())
            if (label->isVisible() && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        QDir().mkpath(QString::fromStdString(testsupport::reviewDir()));
        ASSERT_TRUE(compact->grab().save(QString::fromStdString(testsupport::reviewDir()) +
                                         "/section-settings-compact.png"));
    }
    {
        auto expanded = open(false);
        QCoreApplication::processEvents();
        ASSERT_FALSE(expanded->compact());
        bool titled = false;
        for (QLabel* label : expanded->findChildren<QLabel*>()) {
            titled = titled || label->text() == "Section settings";
            if (label->isVisible() && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
            }
        }
        EXPECT_TRUE(titled);
        EXPECT_LE(expanded->updateButton()->geometry().bottom(), SectionSettings::toolHeight);
        // The two fade fields line up under each other, clear of the longer label.
        const QRect in(expanded->fadeInField()->mapTo(expanded.get(), QPoint(0, 0)),
                       expanded->fadeInField()->size());
        const QRect out(expanded->fadeOutField()->mapTo(expanded.get(), QPoint(0, 0)),
                        expanded->fadeOutField()->size());
        EXPECT_EQ(in.left(), out.left());
        EXPECT_EQ(in.width(), out.width());
        EXPECT_GT(out.top(), in.bottom());
        for (QLabel* label : expanded->findChildren<QLabel*>())
            if (label->text().startsWith("Fade ")) {
                EXPECT_LT(label->mapTo(expanded.get(), QPoint(label->width(), 0)).x(), in.left())
                    << label->text().toStdString();
            }
        ASSERT_TRUE(expanded->grab().save(QString::fromStdString(testsupport::reviewDir()) +
                                          "/section-settings-expanded.png"));
    }

    // From the lane's "Settings…" into the dock, then Expand twice: one window, reused.
    EmbeddedToolState& state = EmbeddedToolState::shared();
    SectionLane lane(*studio, studio->sectionDrag());
    lane.resize(700, 70);
    lane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lane));
    QTest::mouseClick(lane.button("Settings…"), Qt::LeftButton);
    const EmbeddedToolState::Item* item = nullptr;
    QString tab;
    for (const auto& [name, shown] : state.items())
        if (shown.title == "Section settings") {
            item = &shown;
            tab = name;
        }
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->width, 430);
    EXPECT_EQ(item->height, 330);
    EmbeddedToolPanel dock(*item, tab, state);
    QWidget* first = dock.expand();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), "Lorvane Brindlewick · Section settings");
    EXPECT_EQ(first->size(), QSize(430, 330));
    EXPECT_EQ(dock.expand(), first);
    EXPECT_EQ(ToolWindows::shared().window("Section settings"), first);
    first->close();
}

} // namespace
} // namespace tq
