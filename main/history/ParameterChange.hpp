#pragma once
// ParameterChange: one setting's contribution to a settings undo step. The actions put the
// setting back to its value before (undo) or after (redo) the change. Main thread only.
#include <QString>

#include <functional>

namespace tq {

struct ParameterChange {
    QString key;
    std::function<void()> undo;
    std::function<void()> redo;
};

} // namespace tq
