#pragma once
// The look of the tagging views' standard controls on the dark panels: rounded text fields, the
// rule picker with its list, slim scroll bars and the split views' dividers. Main thread only.
#include <QString>

namespace tq {

QString metadataViewStyle();

} // namespace tq
