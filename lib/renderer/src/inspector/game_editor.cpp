// The "Game editor" window and its four tabs.
#include "inspector/game_editor.h"

#include <imgui.h>

#include "framebuffers/render_target.h"
#include "inspector/debugger.h"
#include "inspector/draw_call_picking.h"
#include "inspector/free_camera.h"
#include "inspector/inspector.h"
#include "inspector/plot.h"
#include "presets/preset_library.h"
#include "raster/raster_shader_cache.h"
#include "shaders/shader_library.h"
#include "textures/texture_cache.h"
#include "utilities/emulator_configuration.h"
#include "utilities/profiling_timer.h"

namespace Glint {

// The colour format combo has three entries, 0 to 2, so 3 cannot be mistaken for a chosen format
// and serves as "not taken yet".
uint32_t startupColorFormat = 3;

namespace {

using Config = UserConfiguration;

// A combo over an enumeration of consecutive values from 0; true on a change.
template <typename Enum>
bool enumCombo(const char* label, Enum& value, const char* const* names, int count) {
    // ImGui edits an int, so the enumeration goes through a local copy and is written back on a
    // change alone. The names must stand in the order of the enumeration's values, and count must
    // not exceed the array.
    int current = static_cast<int>(value);
    if (!ImGui::Combo(label, &current, names, count)) {
        return false;
    }
    value = static_cast<Enum>(current);
    return true;
}

// Takes the result of a control that has already been drawn, as the argument is evaluated before
// the call. The flags are set here and not cleared, so a later unchanged control cannot undo an
// earlier change in the same frame. With `resolution` the change also counts as one of the render
// resolution.
void markUser(bool changed, GameEditorChanges& changes, bool resolution = false) {
    if (changed) {
        changes.userConfiguration = true;
        changes.resolution = changes.resolution || resolution;
    }
}

void drawSectionTitle(const char* title) {
    ImGui::NewLine();
    ImGui::Separator();
    ImGui::Text("%s", title);
    ImGui::Separator();
}

void drawGraphicsAPI(GameEditorContext& context, GameEditorChanges& changes) {
    static const char* const names[] = {"D3D12", "Vulkan", "Metal", "Automatic"};
    Config& config = *context.userConfig;
    markUser(enumCombo("Graphics API", config.graphicsAPI, names, 4), changes);
    // Tested before the comparison below, so choosing Metal shows this text and not the restart
    // hint. The comparison itself uses the resolved choice, because the running API is a concrete
    // one while the setting may be "Automatic".
    if (config.graphicsAPI == Config::GraphicsAPI::Metal) {
        ImGui::Text("This API is not available on this platform!");
    } else if (static_cast<uint32_t>(resolveGraphicsAPI(config.graphicsAPI)) != context.graphicsAPI) {
        ImGui::Text("%s", kRestartText);
    }
}

// Built by hand instead of with enumCombo because the list leaves out sample counts the device
// does not offer. The names are still indexed by the enumeration's value, not by the position in
// the list: with None and MSAA 4X on offer, the second row reads names[2].
void drawAntialiasing(GameEditorContext& context, GameEditorChanges& changes) {
    static const char* const names[] = {"None", "MSAA 2X", "MSAA 4X", "MSAA 8X"};
    Config& config = *context.userConfig;
    const int current = static_cast<int>(config.antialiasing);
    // A stored value outside the four names gives an empty preview instead of a read past the
    // array.
    const char* preview = current >= 0 && current < 4 ? names[current] : "";
    ImGui::BeginDisabled(!antialiasingEditable(context.device));
    if (ImGui::BeginCombo("Antialiasing", preview)) {
        const bool usesHDR = context.shaderLibrary != nullptr && context.shaderLibrary->usesHDR;
        // Runs while the combo is open, so the device is not asked for its sample counts in the
        // other frames.
        for (const Config::Antialiasing choice : antialiasingChoices(context.device, usesHDR)) {
            const bool selected = choice == config.antialiasing;
            // A click counts even on the current choice.
            if (ImGui::Selectable(names[static_cast<int>(choice)], selected)) {
                config.antialiasing = choice;
                changes.userConfiguration = true;
            }
            if (selected) {
                ImGui::SetItemDefaultFocus();
            }
        }
        ImGui::EndCombo();
    }
    ImGui::EndDisabled();
}

// The mode and the manual multiplier raise the resolution flag as well as the user one; the
// downsample multiplier raises the user flag alone. The mode is edited first, so picking "Manual"
// brings up the multiplier field in the same frame.
void drawResolutionControls(Config& config, GameEditorChanges& changes) {
    static const char* const modes[] = {"Original", "Window Integer Scale", "Manual"};
    markUser(enumCombo("Resolution Mode", config.resolution, modes, 3), changes, true);
    if (config.resolution == Config::Resolution::Manual) {
        markUser(ImGui::InputDouble("Resolution Multiplier", &config.resolutionMultiplier, 0.0, 0.0, "%.6f"), changes,
                 true);
    }
    markUser(ImGui::InputInt("Downsample Multiplier", &config.downsampleMultiplier, 1, 100), changes);
}

// The two pairs look alike but report differently: a change of the main aspect ratio also raises
// the resolution flag, while one of the extended GBI ratio does not. Keep that difference when
// adding a field to either pair.
void drawAspectControls(Config& config, GameEditorChanges& changes) {
    static const char* const modes[] = {"Original", "Expand", "Manual"};
    markUser(enumCombo("Aspect Ratio Mode", config.aspectRatio, modes, 3), changes, true);
    if (config.aspectRatio == Config::AspectRatio::Manual) {
        markUser(ImGui::InputDouble("Aspect Ratio", &config.aspectTarget, 0.0, 0.0, "%.6f"), changes, true);
    }
    markUser(enumCombo("Extended GBI Aspect Ratio Mode", config.extAspectRatio, modes, 3), changes);
    if (config.extAspectRatio == Config::AspectRatio::Manual) {
        markUser(ImGui::InputDouble("Extended GBI Aspect Ratio", &config.extAspectTarget, 0.0, 0.0, "%.6f"), changes);
    }
}

void drawRefreshAndFormatControls(GameEditorContext& context, GameEditorChanges& changes) {
    static const char* const upscale[] = {"Original", "Scaled Only", "All"};
    static const char* const refresh[] = {"Original", "Display", "Manual"};
    static const char* const formats[] = {"Standard", "High", "Automatic"};
    static const char* const resolve[] = {"Disabled", "Enabled", "Automatic"};
    Config& config = *context.userConfig;
    markUser(enumCombo("Upscale 2D Mode", config.upscale2D, upscale, 3), changes);
    markUser(enumCombo("Refresh Rate Mode", config.refreshRate, refresh, 3), changes);
    if (config.refreshRate == Config::RefreshRate::Manual) {
        markUser(ImGui::InputInt("Refresh Rate Target", &config.refreshRateTarget, 1, 100), changes);
    }
    // Must come before the combo below: taken after it, a change made in this very frame would
    // pass for the startup format and the restart hint would stay hidden. Choosing the first
    // format again makes the hint go away.
    if (startupColorFormat == 3) {
        startupColorFormat = static_cast<uint32_t>(config.internalColorFormat);
    }
    markUser(enumCombo("Color Format", config.internalColorFormat, formats, 3), changes);
    if (static_cast<uint32_t>(config.internalColorFormat) != startupColorFormat) {
        ImGui::Text("%s", kRestartText);
    }
    // The shader library's switch is set here at once, besides the flag for publishing.
    // "Automatic" counts as enabled, since the test is for anything but Disabled; without a
    // library just the configuration changes.
    if (enumCombo("Hardware Resolve", config.hardwareResolve, resolve, 3)) {
        changes.userConfiguration = true;
        if (context.shaderLibrary != nullptr) {
            context.shaderLibrary->usesHardwareResolve = config.hardwareResolve != Config::HardwareResolve::Disabled;
        }
    }
}

// The controls write straight into the user configuration; `changes` merely tells the caller that
// something was edited.
void drawUserConfiguration(GameEditorContext& context, GameEditorChanges& changes) {
    static const char* const filtering[] = {"Nearest", "Linear", "Pixel Scaling"};
    Config& config = *context.userConfig;
    drawSectionTitle("User Configuration (persistent)");
    drawGraphicsAPI(context, changes);
    drawResolutionControls(config, changes);
    drawAntialiasing(context, changes);
    markUser(enumCombo("Filtering", config.filtering, filtering, 3), changes);
    drawAspectControls(config, changes);
    drawRefreshAndFormatControls(context, changes);
    markUser(ImGui::Checkbox("Three-Point Filtering", &config.threePointFiltering), changes);
    markUser(ImGui::Checkbox("High Performance State", &config.idleWorkActive), changes);
}

void drawEmulatorConfiguration(EmulatorConfiguration& config, GameEditorChanges& changes) {
    drawSectionTitle("Emulator Configuration (not persistent)");
    bool changed = false;
    ImGui::Text("Dither");
    ImGui::Indent();
    // The |= operator does not short-circuit, so the checkboxes after a changed one are still
    // drawn. With || they would vanish for the frame of the click.
    changed |= ImGui::Checkbox("Post Blend Noise", &config.postBlendNoise);
    changed |= ImGui::Checkbox("Post Blend Noise Negative", &config.postBlendNoiseNegative);
    ImGui::Unindent();
    ImGui::Text("Framebuffer");
    ImGui::Indent();
    changed |= ImGui::Checkbox("Render to RAM", &config.renderToRAM);
    changed |= ImGui::Checkbox("Copy with GPU", &config.copyWithGPU);
    ImGui::Unindent();
    changes.emulatorConfiguration = changes.emulatorConfiguration || changed;
}

// A text heading with the body indented under it.
template <typename Body>
void group(const char* heading, Body body) {
    // The heading goes through "%s" so that a percent sign in it is not read as a format. The body
    // runs at once, which is why the callers' lambdas may capture their locals by reference.
    ImGui::Text("%s", heading);
    ImGui::Indent();
    body();
    ImGui::Unindent();
}

void drawEnhancementConfiguration(EnhancementConfiguration& config, GameEditorChanges& changes) {
    static const char* const modes[] = {"Console", "Skip Buffering", "Present Early"};
    drawSectionTitle("Enhancement Configuration (not persistent)");
    // The switches the State reads in place on this thread publish nothing.
    bool changed = false;
    group("Framebuffer", [&] { ImGui::Checkbox("Reinterpretation Fix ULS", &config.reinterpretFixULS); });
    group("Presentation", [&] {
        // ImGui hides what follows "##" but uses it in the widget's ID, so the label reads "Mode"
        // and still differs from another "Mode" in the window.
        changed |= enumCombo("Mode##Presentation", config.presentationMode, modes, 3);
        changed |= ImGui::Checkbox("Remove Black Borders", &config.removeBlackBorders);
    });
    group("Rect", [&] { changed |= ImGui::Checkbox("Fix LR with Scissor", &config.fixRectLR); });
    group("F3DEX", [&] { ImGui::Checkbox("Force Branch", &config.forceBranch); });
    group("S2DEX", [&] {
        ImGui::Checkbox("Fix Bilerp Mismatch", &config.fixBilerpMismatch);
        ImGui::Checkbox("Framebuffer Fast Path", &config.framebufferFastPath);
    });
    group("Textures", [&] { changed |= ImGui::Checkbox("Scale LOD", &config.scaleLOD); });
    changes.enhancementConfiguration = changes.enhancementConfiguration || changed;
}

void drawReplacementProperties(TextureCache& cache, bool singleFolder) {
    static const char* const shifts[] = {"None", "Half"};
    static const char* const operations[] = {"Preload", "Stream", "Stall"};
    // A copy: the combos below show its values and send a change through the cache's setters. The
    // copy is not updated, so the warning about other operations than Stream follows a new choice
    // from the next frame on.
    const ReplacementConfiguration config = cache.editableConfiguration();
    ImGui::BeginDisabled(!singleFolder);
    int shift = static_cast<int>(config.defaultShift);
    if (ImGui::Combo("Default Shift", &shift, shifts, 2)) {
        cache.setReplacementDefaultShift(static_cast<ReplacementShift>(shift));
    }
    // The automatic operation is none of the items: the combo shows none.
    int operation = static_cast<int>(config.defaultOperation);
    if (ImGui::Combo("Default Operation", &operation, operations, 3)) {
        cache.setReplacementDefaultOperation(static_cast<ReplacementOperation>(operation));
    }
    if (config.defaultOperation != ReplacementOperation::Stream) {
        ImGui::Text("Operation modes other than 'Stream' are not good for performance.");
        ImGui::Text("Only set this if you know what you're doing!");
    }
    // The disabled block ends before the explanation, so that the reason for the greyed-out combos
    // is drawn in normal text.
    ImGui::EndDisabled();
    if (!singleFolder) {
        ImGui::Text("Properties can only be edited when loading a texture pack as a single directory.");
    }
}

// Hands the whole list to the cache in one call, in the order the paths were chosen. An empty
// list, from a first dialog that was cancelled, returns early and leaves the loaded packs as they
// are.
void loadPaths(TextureCache& cache, const std::vector<std::filesystem::path>& paths) {
    if (paths.empty()) {
        return;
    }
    std::vector<xlateui::renderer::ReplacementDirectory> packs;
    for (const std::filesystem::path& path : paths) {
        packs.push_back({path, ""});
    }
    cache.loadReplacementDirectories(packs);
}

// The dialogs are called from inside the frame, which goes on once they return; an empty path
// means cancelled and loads nothing. Both flags were read before the buttons were drawn, so a pack
// loaded or unloaded here changes the set of buttons in the next frame.
void drawPackButtons(GameEditorContext& context, bool singleFolder, bool anyLoaded) {
    TextureCache& cache = *context.textureCache;
    const auto openPack = [] { return FileDialog::openFile({kPackFilter}); };
    if (ImGui::Button("Load pack")) {
        const std::filesystem::path chosen = openPack();
        if (!chosen.empty()) {
            cache.loadReplacementDirectory({chosen, ""});
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Load directory")) {
        const std::filesystem::path chosen = FileDialog::pickFolder();
        if (!chosen.empty()) {
            cache.loadReplacementDirectory({chosen, ""});
        }
    }
    ImGui::SameLine();
    if (ImGui::Button("Save directory")) {
        cache.saveReplacementDatabase();
    }
    ImGui::SameLine();
    if (context.textureDumpFolder != nullptr) {
        std::filesystem::path& folder = *context.textureDumpFolder;
        if (!folder.empty()) {
            if (ImGui::Button("Stop dumping textures")) {
                folder.clear();
            }
        } else if (ImGui::Button("Start dumping textures")) {
            // A cancelled dialog gives an empty path, which leaves dumping off. The noted hashes
            // are cleared in either case, so those from an earlier folder do not carry over to the
            // new one.
            folder = FileDialog::pickFolder();
            if (context.dumpedTextureHashes != nullptr) {
                context.dumpedTextureHashes->clear();
            }
        }
    }
    if (singleFolder) {
        ImGui::SameLine();
        if (ImGui::Button("Remove unused entries")) {
            cache.removeUnusedEntries();
        }
    }
    if (anyLoaded) {
        ImGui::SameLine();
        if (ImGui::Button("Unload textures")) {
            cache.clearReplacements();
        }
    }
    // Starts the second row, as no SameLine precedes it. These two buttons repeat their dialog
    // until it is cancelled and then load everything chosen together.
    if (ImGui::Button("Load packs")) {
        loadPaths(cache, chooseUntilCancelled(openPack));
    }
    ImGui::SameLine();
    if (ImGui::Button("Load directories")) {
        loadPaths(cache, chooseUntilCancelled([] { return FileDialog::pickFolder(); }));
    }
}

void drawTimerAverages(GameEditorContext& context) {
    // The entries follow the order of EditorTimer, as do the labels in drawFrametimes; a new timer
    // needs its line at the same index in both. The strings serve as printf formats, so each must
    // keep its two floating-point fields.
    static const char* const formats[kEditorTimerCount] = {
        "Average Present (OS): %fms (%.1f FPS)\n",
        "Average Renderer (CPU): %fms (%.1f FPS)\n",
        "Average Renderer (GPU): %fms (%.1f FPS)\n",
        "Average Matching (CPU): %fms (%.1f FPS)\n",
        "Average Workload: %fms (%.1f FPS)\n",
        "Average Display List (API): %fms (%.1f FPS)\n",
        "Average Display List (CPU): %fms (%.1f FPS)\n",
        "Average Update Screen (API): %fms (%.1f FPS)\n",
        "Average Update Screen (VI Changed): %fms (%.1f FPS)\n",
        "Average Update Screen (CPU): %fms (%.1f FPS)\n",
    };
    for (std::size_t i = 0; i < kEditorTimerCount; i++) {
        const double average = context.timers[i] != nullptr ? context.timers[i]->average() : 0.0;
        // The rate is the inverse of the average in milliseconds: 20 ms reads as 50.0 FPS.
        ImGui::Text(formats[i], average, 1000.0 / average);
    }
    ImGui::NewLine();
    if (context.textureCache != nullptr) {
        const TextureCache::ReplacementStatistics stats = context.textureCache->getReplacementStats();
        constexpr double kMegabyte = 1024.0 * 1024.0;
        ImGui::Text("Texture Pool Used: %.1f MB\n", double(stats.used) / kMegabyte);
        ImGui::Text("Texture Pool Cached: %.1f MB\n", double(stats.cached) / kMegabyte);
        ImGui::Text("Texture Pool Limit: %1.f MB\n", double(stats.limit) / kMegabyte);
        // The cache's figure is divided by 1000 to be shown in milliseconds, so 2500 reads as 2.5
        // ms.
        ImGui::Text("Average Texture Stream: %fms\n", double(context.textureCache->getStreamStats()) / 1000.0);
    }
}

void drawFrametimes(GameEditorContext& context) {
    static const char* const labels[kEditorTimerCount] = {
        "Present",
        "Renderer (CPU)",
        "Renderer (GPU)",
        "Matching",
        "Workload",
        "Display List (API)",
        "Display List (CPU)",
        "Update Screen (API)",
        "Update Screen (VI Changed)",
        "Update Screen (CPU)",
    };
    // When the plot does not begin, endPlot must not be called, and the averages below it are left
    // out too.
    if (!beginPlot("Frametimes")) {
        return;
    }
    setupPlotYAxis("ms", true);
    setupPlotYLimits(0.0, 20.0, true);
    for (std::size_t i = 0; i < kEditorTimerCount; i++) {
        const ProfilingTimer* timer = context.timers[i];
        // Applies to the plot item that follows, so it has to come before this timer's plotLine.
        if (i == static_cast<std::size_t>(EditorTimer::UpdateScreenAPI)) {
            hideNextPlotItem(true, true);
        }
        if (timer != nullptr) {
            plotLine(labels[i], timer->data(), int(timer->size()), 1.0, 0.0, int(timer->cursor()), sizeof(double));
        }
    }
    endPlot();
    // Asks about the last item, which is the plot just ended; nothing may be drawn in between.
    // With the plot scrolled out of view the averages and texture pool figures are skipped.
    if (ImGui::IsItemVisible()) {
        drawTimerAverages(context);
    }
}

void drawUbershaderSwitches(GameEditorContext& context) {
    // ImGui's checkbox needs a plain bool, so the atomic flag is loaded into a local, edited there
    // and stored back. A null flag draws no checkbox.
    const auto toggle = [](const char* label, std::atomic<bool>* flag) {
        if (flag == nullptr) {
            return;
        }
        bool value = flag->load();
        ImGui::Checkbox(label, &value);
        flag->exchange(value);
    };
    toggle("Ubershaders Only", context.ubershadersOnly);
    toggle("Ubershaders Visible", context.ubershadersVisible);
}

void drawDeviceFacts(GameEditorContext& context) {
    static const char* const apis[] = {"Graphics API: D3D12", "Graphics API: Vulkan", "Graphics API: Metal"};
    ImGui::NewLine();
    // The range test guards the three-entry table; a number past Metal's 2 prints "Unknown".
    ImGui::Text("%s", context.graphicsAPI < 3 ? apis[context.graphicsAPI] : "Graphics API: Unknown");
    ImGui::Text("Display Refresh Rate (OS): %d\n", int(context.displayRefreshRate));
    if (context.device == nullptr) {
        return;
    }
    const strata::RenderDeviceCapabilities caps = context.device->getCapabilities();
    // The swap chain is asked for its refresh rate just when the device reports display timing;
    // otherwise the operating system's figure above stands alone.
    if (caps.displayTiming && context.swapChain != nullptr) {
        ImGui::Text("Display Refresh Rate (RHI): %d\n", int(context.swapChain->getRefreshRate()));
    }
    const strata::RenderDeviceDescription description = context.device->getDescription();
    ImGui::Text("Vendor ID: 0x%08x", description.vendorId);
    // The cast matches the argument to %llx, whose type is unsigned long long whatever the width
    // of the field's own type.
    ImGui::Text("Driver Version: 0x%016llx", static_cast<unsigned long long>(description.driverVersion));
    ImGui::Text("Raytracing: %d", caps.raytracing);
    ImGui::Text("Raytracing State Update: %d", caps.raytracingStateUpdate);
    ImGui::Text("Sample Locations: %d", caps.sampleLocations);
    ImGui::Text("Descriptor Indexing: %d", caps.descriptorIndexing);
    ImGui::Text("Scalar Block Layout: %d", caps.scalarBlockLayout);
    ImGui::Text("Sampler Mirror Clamp To Edge: %d", caps.samplerMirrorClampToEdge);
    ImGui::Text("Present Wait: %d", caps.presentWait);
    ImGui::Text("Display Timing: %d", caps.displayTiming);
    ImGui::Text("Prefer HDR: %d", caps.preferHDR);
}

} // namespace

bool antialiasingEditable(strata::RenderDevice* device) {
    return device != nullptr && device->getCapabilities().sampleLocations;
}

std::vector<UserConfiguration::Antialiasing> antialiasingChoices(strata::RenderDevice* device, bool usesHDR) {
    std::vector<Config::Antialiasing> choices;
    if (device == nullptr) {
        return choices;
    }
    // The & keeps the sample counts both targets support, since colour and depth are rendered
    // together with the same count. If colour offers None, 2X and 4X but depth None and 4X, the
    // list becomes None and 4X.
    const strata::RenderSampleCounts counts =
        device->getSampleCountsSupported(RenderTarget::colorBufferFormat(usesHDR)) &
        device->getSampleCountsSupported(RenderTarget::depthBufferFormat());
    for (const Config::Antialiasing choice : {Config::Antialiasing::None, Config::Antialiasing::MSAA2X,
                                              Config::Antialiasing::MSAA4X, Config::Antialiasing::MSAA8X}) {
        if ((counts & msaaSampleCountOf(choice)) != 0) {
            choices.push_back(choice);
        }
    }
    return choices;
}

std::vector<std::filesystem::path> chooseUntilCancelled(const std::function<std::filesystem::path()>& dialog) {
    std::vector<std::filesystem::path> chosen;
    // The path is moved into the list and then assigned anew by the next dialog before it is
    // tested, so the moved-from value is not read. Answers A, B and empty take three dialogs and
    // return A and B.
    for (std::filesystem::path path = dialog(); !path.empty(); path = dialog()) {
        chosen.push_back(std::move(path));
    }
    return chosen;
}

void drawConfigurationTab(GameEditorContext& context, GameEditorChanges& changes) {
    // Without its configuration a section is left out and the others are still drawn.
    if (context.userConfig != nullptr) {
        drawUserConfiguration(context, changes);
    }
    if (context.emulatorConfig != nullptr) {
        drawEmulatorConfiguration(*context.emulatorConfig, changes);
    }
    if (context.enhancementConfig != nullptr) {
        drawEnhancementConfiguration(*context.enhancementConfig, changes);
    }
}

void drawTexturesTab(GameEditorContext& context) {
    if (context.textureCache == nullptr) {
        return;
    }
    TextureCache& cache = *context.textureCache;
    // Read once for the frame, and used for the path lines, for showing the properties and for the
    // "Unload textures" button.
    const std::vector<xlateui::renderer::ReplacementDirectory> packs = cache.loadedReplacementDirectories();
    for (const xlateui::renderer::ReplacementDirectory& pack : packs) {
        // The cast turns UTF-8 text of type char8_t, as u8string returns it from C++20 on, into
        // the char pointer ImGui takes. The temporary string lives until the call has ended.
        ImGui::Text("Texture replacement path: %s", reinterpret_cast<const char*>(pack.path.u8string().c_str()));
    }
    const bool singleFolder = cache.singleFolderLoaded();
    if (!packs.empty()) {
        drawReplacementProperties(cache, singleFolder);
    }
    // A negative height makes ImGui stop the child 64 pixels above the bottom of the window's
    // content, which leaves that strip for the rows of buttons.
    ImGui::BeginChild("##textureReplacements", ImVec2(0, -64));
    ImGui::EndChild();
    drawPackButtons(context, singleFolder, !packs.empty());
}

void drawDebuggerTab(GameEditorContext& context) {
    // The pointers tested here are dereferenced to build the frame below, so one null among them
    // leaves the tab empty. The framebuffer manager and the texture cache are handed on as
    // pointers and are not tested.
    if (context.debugger == nullptr || context.paused == nullptr || context.viewFramebuffer == nullptr ||
        context.viewedFramebufferAddress == nullptr || context.debuggerView == nullptr || context.vi == nullptr ||
        context.workload == nullptr) {
        return;
    }
    DrawCallKey key;
    bool createPreset = false;
    // The initialisers go by position, so their order must follow the members of DebuggerFrame.
    // The last two are locals of this function, through which the drawing hands back a request for
    // a preset.
    DebuggerFrame frame{*context.debugger,
                        *context.paused,
                        *context.viewFramebuffer,
                        *context.viewedFramebufferAddress,
                        *context.debuggerView,
                        *context.vi,
                        *context.workload,
                        context.framebufferManager,
                        context.textureCache,
                        key,
                        createPreset};
    drawDebugger(frame);
    // Acts after the debugger has been drawn, when the key belonging to the request is complete.
    // Without a preset editor the request is dropped.
    if (createPreset && context.presetEditor != nullptr) {
        context.presetEditor->beginCreate(key);
    }
}

void drawRenderTab(GameEditorContext& context) {
    drawFrametimes(context);
    ImGui::NewLine();
    // Without a shader cache the line stays and shows 0.
    const uint32_t shaders = context.rasterShaderCache != nullptr ? context.rasterShaderCache->shaderCount() : 0;
    ImGui::Text("Specialized Shaders: %u", shaders);
    ImGui::NewLine();
    drawUbershaderSwitches(context);
    drawDeviceFacts(context);
}

GameEditorChanges buildEditorFrame(EditorFrame& frame) {
    // The debugger state and the workload are dereferenced here without a test, so unlike the
    // optional services of the context they must be set. Everything drawn has to lie between
    // beginFrame and endFrame; the changes are returned after the latter.
    GameEditorContext& context = frame.context;
    DebuggerState& debugger = *context.debugger;
    GameEditorChanges changes;
    frame.inspector.beginFrame();
    // A newly opened inspector starts with the free camera off. The flag is cleared here, so this
    // happens once per opening.
    if (frame.inspectorOpened) {
        frame.inspectorOpened = false;
        debugger.freeCameraEnabled = false;
    }
    const ImGuiIO& io = ImGui::GetIO();
    // Moves the camera before the popup and the window are built, so both see this frame's
    // matrices.
    if (debugger.freeCameraEnabled) {
        freeCameraControl(frame.lastCursor, debugger, int32_t(io.MousePos.x), int32_t(io.MousePos.y),
                          int32_t(io.DisplaySize.x), int32_t(io.DisplaySize.y));
    }
    float cursorX = 0.0f;
    float cursorY = 0.0f;
    // A click the back end saw while the window had neither the mouse nor
    // the keyboard comes without a position.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Right, false) && !io.WantCaptureMouse && ImGui::IsMousePosValid() &&
        frame.mapCursor && frame.mapCursor(io.MousePos.x, io.MousePos.y, cursorX, cursorY)) {
        drawCallInspector(debugger, *context.workload, cursorX, cursorY);
    }
    // Comes after the pick, so the popup works with this frame's click. Its result makes the
    // window below switch to the "Debugger" tab.
    const bool reveal = drawCallIndicesPopup(debugger, *context.workload);
    drawGameEditor(context, reveal, changes);
    frame.inspector.endFrame();
    return changes;
}

void drawGameEditor(GameEditorContext& context, bool revealDebugger, GameEditorChanges& changes) {
    // Until the settings file remembers another place.
    ImGui::SetNextWindowPos(ImVec2(kGameEditorPlace.x, kGameEditorPlace.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(kGameEditorPlace.width, kGameEditorPlace.height), ImGuiCond_FirstUseEver);
    // ImGui wants End for each Begin, even when the window is collapsed and Begin returns false,
    // but EndTabBar and EndTabItem just where their Begin returned true. That is why End stands
    // outside this block.
    if (ImGui::Begin(kGameEditorWindow) && ImGui::BeginTabBar("##tabs")) {
        if (ImGui::BeginTabItem("Configuration")) {
            drawConfigurationTab(context, changes);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Textures")) {
            drawTexturesTab(context);
            ImGui::EndTabItem();
        }
        // The null pointer leaves the tab without a close button. SetSelected is passed for the
        // frame of the reveal alone, so the user can switch to another tab afterwards.
        if (ImGui::BeginTabItem("Debugger", nullptr, revealDebugger ? ImGuiTabItemFlags_SetSelected : 0)) {
            drawDebuggerTab(context);
            ImGui::EndTabItem();
        }
        if (ImGui::BeginTabItem("Render")) {
            drawRenderTab(context);
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
}

} // namespace Glint
