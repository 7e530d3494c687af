#pragma once
// The floating rack's parameter bindings against a real Studio, no window shown: a control keeps
// its effect when the rack is reordered, ignores non-finite input, clamps to its range, and writes
// nothing once its effect is gone; the EQ panel's logarithmic frequency slider stores 1 kHz, 20 Hz
// and 20 kHz at positions 3, 0 and 6. Hard checks; one PASS line. It runs alone for
// "--test-compact-eq" and as the 24th member of "--self-test". Main thread, on a QApplication.
namespace tq {

void detachedRackSelfTest();

} // namespace tq
