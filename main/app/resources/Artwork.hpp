#pragma once
// The program's artwork in its resources: the product logo "Tonquill", the maker's mark
// "Lorvane" and the splash picture "Brindlewick-Startup", each an SVG drawn for this project.
#include <QString>

namespace tq {

// The resource path of an artwork by name (":/artwork/Tonquill.svg").
QString artworkPath(const QString& name);

} // namespace tq
