#pragma once
// EditorTool: the tool of the waveform canvas.
namespace tq {

enum class EditorTool { pointer, envelope, hand, spectral };

} // namespace tq
