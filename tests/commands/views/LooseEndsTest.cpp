// Buttons of the main window that open landed tools: the library pane's "Markers", "Precision" and
// "Colours" and the command bar's "Record / Devices", each in the dock at the tool's size.
#include "tests/commands/views/CommandViewsFixture.hpp"

#include "main/workspace/views/StripButton.hpp"

#include <QPushButton>

namespace {

using namespace tq::commandstest;
using LooseEnds = MenusFixture;

TEST_F(LooseEnds, LibraryAndCommandBarButtonsOpenTheirTools) {
    load({wav("tools.wav", 1.0)});
    struct Row {
        const char* button;
        const char* tool;
        double width, height;
    };
    for (const Row& row : std::vector<Row>{{"Markers", "Markers & Notes", 720, 620},
                                           {"Precision", "Precision editing", 610, 480},
                                           {"Colours", "Waveform colours", 490, 340},
                                           {"Record / Devices", "Audio devices & recording", 0, 0}}) {
        SCOPED_TRACE(row.button);
        tq::EmbeddedToolState::shared().clear();
        QWidget* button = nullptr;
        for (QAbstractButton* found : window()->findChildren<QAbstractButton*>())
            if (found->accessibleName() == QString::fromLatin1(row.button) && found->isVisible())
                button = found;
        ASSERT_TRUE(button);
        ASSERT_TRUE(button->isEnabled());
        click(button);
        bool shown = false;
        for (const auto& [tab, item] : tq::EmbeddedToolState::shared().items()) {
            if (item.title != QString::fromUtf8(row.tool)) continue;
            shown = true;
            if (row.width > 0) {
                EXPECT_EQ(item.width, row.width);
                EXPECT_EQ(item.height, row.height);
            }
        }
        EXPECT_TRUE(shown);
    }
    tq::EmbeddedToolState::shared().clear();
}

} // namespace
