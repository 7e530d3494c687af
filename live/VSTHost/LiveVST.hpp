#pragma once

#include "live/VSTHost/EditorRunLoop.hpp"
#include "live/VSTHost/EditorServices.hpp"
#include "live/VSTHost/Frame.hpp"
#include "live/VSTHost/Plugin.hpp"
#include "pluginterfaces/gui/iplugview.h"

#include <memory>
#include <string>
#include <vector>

namespace tq::vst {

// A VST3 effect of the live rack inside the application's process. It wraps a Plugin with the
// live parameter table, processes render slices in chunks of 1024 frames through preallocated
// scratch, and owns the editor: a Qt window of its own (frame kept under the geometry key) or a
// view embedded in a host widget. Editor windows and the run loop come from the editor services
// (EditorServices.hpp), so this code never touches Qt. process runs on the render thread, every
// other member on the main thread.
class LiveVST : public FrameHost {
  public:
    // Throws VSTFailure.
    LiveVST(const std::string& bundlePath, const std::string& classID, const std::string& statePath);
    ~LiveVST() override;

    void configure(int channels, double sampleRate);
    bool process(float* left, float* right, int frames) noexcept;
    void save(const std::string& path);
    void setName(const std::string& name);
    void show();
    void attach(void* view);
    void detachFrom(void* view);

    Plugin& plugin() { return *plugin_; }
    const std::string& geometryKey() const { return geometryKey_; }

    // FrameHost
    void resizeContent(int width, int height) override;

  private:
    const TqEditorServices& services();
    Steinberg::IPlugView* createEditorView(Steinberg::ViewRect& size);
    void detach(bool closeWindow);
    std::string windowTitle() const;

    static void windowResized(void* context, int width, int height);
    static void windowConstrain(void* context, int* width, int* height);
    static void windowClosing(void* context);

    std::unique_ptr<Plugin> plugin_;
    std::string name_ = "VST3";
    std::string geometryKey_;
    void* window_ = nullptr;
    void* parentView_ = nullptr;
    Steinberg::IPlugView* plugView_ = nullptr;
    EditorRunLoop runLoop_;
    Frame frame_;
    TqEditorWindowEvents events_{};
    std::vector<float> scratchLeft_;
    std::vector<float> scratchRight_;
};

} // namespace tq::vst
