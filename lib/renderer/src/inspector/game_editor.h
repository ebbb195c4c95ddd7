// The "Game editor" window of the inspector frame: its four tabs edit the
// renderer's configurations in place, load and dump texture replacements,
// hold the debugger and show the frame timers and the device. What changed
// comes back as flags; the State publishes it to the other threads once
// the frame has ended (state/state_inspect.cpp). Runs on the thread that
// builds inspector frames, between the inspector's begin and end of frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "inspector/debugger_state.h"
#include "strata/render_interface.h"
#include "utilities/file_dialog.h"
#include "utilities/user_configuration.h"
#include "workload/workload.h"

namespace Glint {

class FramebufferManager;
class PresetDrawCallEditor;
class ProfilingTimer;
class RasterShaderCache;
class ShaderLibrary;
class TextureCache;
struct EmulatorConfiguration;
struct EnhancementConfiguration;
struct VIRegisters;

inline constexpr const char* kGameEditorWindow = "Game editor";
// Where the window opens the first time, in display pixels.
inline constexpr struct { float x, y, width, height; } kGameEditorPlace{60, 60, 560, 640};
inline constexpr const char* kRestartText = "You must restart the application for this change to be applied.";

// The ten timer lines of the "Render" tab, in their order.
enum class EditorTimer : uint32_t {
    Present,
    RendererCPU,
    RendererGPU,
    Matching,
    Workload,
    DisplayListAPI,
    DisplayListCPU,
    UpdateScreenAPI,
    UpdateScreenVIChanged,
    UpdateScreenCPU,
    Count,
};
inline constexpr std::size_t kEditorTimerCount = static_cast<std::size_t>(EditorTimer::Count);

// What one frame of the window reads and edits; a null service hides or
// disables what needs it.
struct GameEditorContext {
    UserConfiguration* userConfig = nullptr;
    EmulatorConfiguration* emulatorConfig = nullptr;
    EnhancementConfiguration* enhancementConfig = nullptr;
    strata::RenderDevice* device = nullptr;
    strata::RenderSwapChain* swapChain = nullptr;
    ShaderLibrary* shaderLibrary = nullptr;
    TextureCache* textureCache = nullptr;
    const RasterShaderCache* rasterShaderCache = nullptr;
    uint32_t graphicsAPI = 0; // the running one, as the user configuration numbers them
    uint32_t displayRefreshRate = 0;
    const ProfilingTimer* timers[kEditorTimerCount] = {};
    std::atomic<bool>* ubershadersOnly = nullptr;
    std::atomic<bool>* ubershadersVisible = nullptr;
    // Texture dumping, on while the folder is not empty.
    std::filesystem::path* textureDumpFolder = nullptr;
    std::set<uint64_t>* dumpedTextureHashes = nullptr;
    // The debugger tab and the State's view limits it edits.
    DebuggerState* debugger = nullptr;
    bool* paused = nullptr;
    int32_t* viewFramebuffer = nullptr;
    uint32_t* viewedFramebufferAddress = nullptr;
    Workload::DebuggerView* debuggerView = nullptr;
    const VIRegisters* vi = nullptr;
    Workload* workload = nullptr;
    FramebufferManager* framebufferManager = nullptr;
    PresetDrawCallEditor* presetEditor = nullptr;
};

// Set by the controls whose change the State publishes after the frame.
struct GameEditorChanges {
    bool userConfiguration = false;
    bool resolution = false;
    bool emulatorConfiguration = false;
    bool enhancementConfiguration = false;
};

// The window; with `revealDebugger` the "Debugger" tab becomes the selected one.
void drawGameEditor(GameEditorContext& context, bool revealDebugger, GameEditorChanges& changes);

// The tabs, each drawn inside its tab item.
void drawConfigurationTab(GameEditorContext& context, GameEditorChanges& changes);
void drawTexturesTab(GameEditorContext& context);
void drawDebuggerTab(GameEditorContext& context);
void drawRenderTab(GameEditorContext& context);

// The antialiasing combo is greyed out on a device without programmable
// sample locations.
bool antialiasingEditable(strata::RenderDevice* device);
// The antialiasing values whose sample count the device offers for both the
// colour target (`usesHDR` picks its format) and the depth target, in value
// order; empty without a device.
std::vector<UserConfiguration::Antialiasing> antialiasingChoices(strata::RenderDevice* device, bool usesHDR);

// The chosen paths of a dialog shown again and again until it returns an
// empty path, in the order chosen.
std::vector<std::filesystem::path> chooseUntilCancelled(const std::function<std::filesystem::path()>& dialog);

// The filter of the texture packs' open-file dialog.
inline const FileFilter kPackFilter{"GLZ Files", "glz"};

// The colour format the process started with, which the "Configuration"
// tab takes at its first drawing (3 until then) and compares the current
// one with.
extern uint32_t startupColorFormat;

class Inspector;

// One inspector frame over the window: the free camera, a right click's
// pick (`mapCursor` turns the mouse into game screen pixels, false when it
// maps nowhere), the call popup and the "Game editor". `inspectorOpened` is
// the application's flag of a new inspector, cleared here.
struct EditorFrame {
    Inspector& inspector;
    GameEditorContext& context;
    bool& inspectorOpened;
    FreeCameraCursor& lastCursor;
    std::function<bool(float mouseX, float mouseY, float& cursorX, float& cursorY)> mapCursor;
};
GameEditorChanges buildEditorFrame(EditorFrame& frame);

} // namespace Glint
