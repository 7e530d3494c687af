// The command bar and dock tests: the Studio fixture with the shared workspace models put back to
// their defaults before each test (the views and Studio's workspace operations use them).
#pragma once
#include "main/workspace/EmbeddedToolState.hpp"
#include "main/workspace/WorkspacePreferences.hpp"
#include "main/workspace/WorkspaceTools.hpp"
#include "tests/studio/StudioFixture.hpp"

#include <QAbstractButton>
#include <QWidget>

class BarFixture : public StudioFixture {
  protected:
    void SetUp() override {
        StudioFixture::SetUp();
        tools().setTab("Effects");
        tools().setTheme("Slate");
        tools().setBindings({});
        preferences().setValue(tq::WorkspaceLayout{});
        tq::EmbeddedToolState::shared().clear();
    }
    static tq::WorkspaceTools& tools() { return tq::WorkspaceTools::shared(); }
    static tq::WorkspacePreferences& preferences() { return tq::WorkspacePreferences::shared(); }
    static const tq::WorkspaceLayout& layout() { return preferences().value(); }

    // The visible button of `root` whose accessible name is `name`.
    template <class Button = QAbstractButton> static Button* button(QWidget* root, const QString& name) {
        for (Button* candidate : root->findChildren<Button*>())
            if (candidate->accessibleName() == name && candidate->isVisibleTo(root)) return candidate;
        return nullptr;
    }
};
