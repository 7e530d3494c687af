#pragma once
// BoundedText: what a view shows of a text of any length. A name that comes from someone else's
// file may be megabytes long, and laying a text out costs in proportion to its length at every
// measure and paint; a view is given a bounded part of it, its middle taken out, while the model
// keeps the whole text. Plain functions; any thread for boundedText, the GUI thread for the other.
#include <QFont>
#include <QString>

namespace tq {

// A recent item's title in a menu, in pixels, and its path in a hover text, in characters (a path
// of the system's longest).
inline constexpr int recentTitleWidth = 480;
inline constexpr qsizetype recentPathCharacters = 4096;

// The text itself when it has at most `characters` UTF-16 units, else its start and end around
// "…", `characters` units in all, never splitting a surrogate pair.
QString boundedText(const QString& text, qsizetype characters = 1024);
// The bounded text elided in the middle to `width` pixels of `font`.
QString elidedInMiddle(const QString& text, const QFont& font, int width);

} // namespace tq
