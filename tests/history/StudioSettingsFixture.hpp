#pragma once
// The Studio fixture with one user key press: the settings-history tests of Studio record through it.
#include "studio/StudioFixture.hpp"

#include <functional>

class StudioSettingsFixture : public StudioFixture {
  protected:
    // One key press, a second after the last, whose handling runs `handling`.
    void press(const std::function<void()>& handling) {
        wait(1000);
        input(tq::InputEventType::keyDown, handling);
    }
};
