#pragma once
// The audio files the program opens, as open panels filter them: every file-name pattern the
// desktop's MIME database gives its audio types, plus "*.opus" and "*.ogg". Open panels of
// documents and of export use the same list. Any thread.
#include <QStringList>

namespace tq {

// Name patterns ("*.wav", ...), sorted and without repeats.
QStringList tonquillAudioTypes();
// One open-panel filter over them: "Audio files (*.aif *.wav ...)".
QString tonquillAudioFilter();

} // namespace tq
