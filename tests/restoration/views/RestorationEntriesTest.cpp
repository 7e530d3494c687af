// Every way a user reaches the restoration panel and the laboratory runs its operation: the quick
// actions "repair" and "lab", the sidebar's "Repair" and "Lab" tools and the waveform's context
// item "Audio laboratory…".
#include "tests/restoration/views/RestorationViewFixture.hpp"

#include "main/WaveView/WaveNSView.hpp"
#include "main/app/views/LibraryPane.hpp"
#include "main/commands/QuickAction.hpp"
#include "main/restoration/views/LaboratoryView.hpp"
#include "main/restoration/views/RepairMasterPanel.hpp"
#include "main/workspace/WorkspacePreferences.hpp"

#include <QPushButton>

namespace tq {
namespace {

using namespace restorationviewtest;

class RestorationEntries : public ViewFixture {
  protected:
    // The titles presented since `before` was cleared.
    std::vector<QString> presented;
    void SetUp() override {
        ViewFixture::SetUp();
        ToolWindows::shared().presentDocked = [this](const QString& title, QWidget* content, int, int) {
            presented.push_back(title);
            delete content;
            return true;
        };
    }
    void TearDown() override {
        ToolWindows::shared().presentDocked = nullptr;
        ViewFixture::TearDown();
    }
};

TEST_F(RestorationEntries, QuickActionsSidebarAndContextItemOpenTheTools) {
    open(material(2, 48000, 1));
    for (const auto& [id, title] : {std::pair{"repair", "Restoration & Mastering"}, std::pair{"lab", "Audio laboratory"}}) {
        presented.clear();
        bool found = false;
        for (const QuickAction& action : studio->quickActionCatalog()) {
            if (action.id != QLatin1String(id)) continue;
            found = true;
            EXPECT_TRUE(action.available);
            ASSERT_TRUE(bool(action.run)) << id;
            action.run();
        }
        EXPECT_TRUE(found) << id;
        EXPECT_EQ(presented, std::vector<QString>{title}) << id;
    }

    LibraryPane pane(*studio, WorkspacePreferences::shared(), WorkspaceTools::shared());
    for (const auto& [label, title] : {std::pair{"Repair", "Restoration & Mastering"}, std::pair{"Lab", "Audio laboratory"}}) {
        presented.clear();
        QPushButton* button = nullptr;
        for (QPushButton* b : pane.findChildren<QPushButton*>())
            if (b->text() == QLatin1String(label) || b->accessibleName() == QLatin1String(label)) button = b;
        ASSERT_TRUE(button) << label;
        EXPECT_TRUE(button->isEnabled()) << label;
        button->click();
        EXPECT_EQ(presented, std::vector<QString>{title}) << label;
    }

    presented.clear();
    WaveNSView wave;
    wave.setStudio(studio.get());
    wave.laboratory();
    EXPECT_EQ(presented, std::vector<QString>{"Audio laboratory"});
}

} // namespace
} // namespace tq
