#pragma once
// ColourPreference: the waveform editor's three colours kept on this computer, one entry each under
// "Marrowdeck." + a short key ("waveform", "selection", "playhead"): three sRGB numbers in 0...1.
// An unusable entry (missing, wrong type or count, a component not finite or outside 0...1) reads
// as the fallback. The writer stores exactly the sRGB components the reader reads, clamped to
// 0...1, so a colour comes back unchanged at every launch. Main thread only.
#include <QColor>
#include <QString>

class QSettings;

namespace tq::ColourPreference {

// `settings` null means the application's settings.
QColor read(const QString& key, const QColor& fallback, QSettings* settings = nullptr);
void write(const QColor& colour, const QString& key, QSettings* settings = nullptr);

} // namespace tq::ColourPreference
