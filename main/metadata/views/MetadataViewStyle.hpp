#pragma once
// The look of the tagging views' standard controls on the dark panels: rounded text fields, the
// rule picker with its list, slim scroll bars and the split views' dividers. Main thread only.
#include <QFont>
#include <QString>

namespace tq {

QString metadataViewStyle();
// The system's monospaced font at `size` pixels (status texts and the change preview).
QFont monospacedFont(double size);

} // namespace tq
