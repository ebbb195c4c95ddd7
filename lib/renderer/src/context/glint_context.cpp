// The renderer context bridge: construction with the settings translation
// and the multisampling probe, and the operations the Gfx Thread calls.
#include "glint/glint_context.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "application/application.h"
#include "context/context_translation.h"
#include "interpreter/interpreter.h"
#include "kestrel/graphics_config.h"
#include "kestrel/kestrel.h"
#include "queues/shared_resources.h"
#include "rsp_rdp/rdp.h"
#include "rsp_rdp/rsp.h"

namespace xlateui::renderer {

using Glint::UserConfiguration;

namespace {

// Keeps 26 bits, which turns a CPU address into an offset in RDRAM: 0x80123456 becomes 0x00123456.
constexpr uint32_t kPhysicalMask = 0x3FFFFFF;
constexpr uint32_t kBlankWidth = 320;
// Fill mode includes the lower-right pixel: 1276 and 956 in 10.2 end the
// rectangle at pixel 319 and 239.
constexpr int32_t kBlankRight = 1276;
constexpr int32_t kBlankBottom = 956;
// Bits 20 and 21 are both set (0x300000), which is the fill cycle type; without it fillRect would
// not write the fill colour directly.
constexpr uint32_t kFillCycleOtherModeHigh = 0x382C30;

// The console memories and registers the application reads besides RDRAM;
// they belong to no game here, so they stay zero apart from what the State
// writes into them.
struct ConsoleBlocks {
    uint8_t header[64] = {};
    uint8_t dmem[4096] = {};
    uint8_t imem[4096] = {};
    uint32_t registers[9] = {}; // MI interrupt, then the eight DPC registers
};

// Made on first use and never freed, so the pointers that make_core hands out stay valid for the
// rest of the process. Every context shares this one set.
ConsoleBlocks& console_blocks() {
    static auto* blocks = new ConsoleBlocks;
    return *blocks;
}

// A function-local static exists from the first call on, so callbacks can be stored at any time,
// even before other globals are built.
ContextCallbacks& callbacks() {
    static ContextCallbacks stored;
    return stored;
}

// Lives outside the context, so it can be read from another thread and before any context exists;
// it is 0 until a set-up succeeds, and keeps its value after the context is gone.
std::atomic<uint32_t> msaaSupportLevel{0};

// The Core receives pointers, not copies: RDRAM stays the caller's and must outlive the
// application, and the other blocks come from console_blocks().
Glint::Application::Core make_core(uint8_t* rdram, kestrel::WindowHandle window) {
    ConsoleBlocks& blocks = console_blocks();
    Glint::Application::Core core;
    core.window = reinterpret_cast<uint64_t>(window.window);
    core.headerBlock = blocks.header;
    core.rdram = rdram;
    core.dmem = blocks.dmem;
    core.imem = blocks.imem;
    core.miInterrupt = &blocks.registers[0];
    // Cell 0 is the MI interrupt, so DPC register i sits at 1 + i, and i = 7 uses the last of the
    // nine cells.
    for (int i = 0; i < 8; ++i) {
        core.dpcRegisters[i] = &blocks.registers[1 + i];
    }
    // The Gfx Thread fills this block before each screen update.
    auto* vi = const_cast<kestrel::renderer::ViRegisters*>(kestrel::renderer::get_vi_registers());
    // The position in this list is the register's index in viRegisters, from status at 0 to
    // y_scale at 13, so the order must not change. The const_cast is needed because the Core's
    // cells are not const.
    uint32_t* cells[14] = {&vi->status,  &vi->origin,  &vi->width,   &vi->v_intr, &vi->v_current,
                           &vi->burst,   &vi->v_sync,  &vi->h_sync,  &vi->leap,   &vi->h_start,
                           &vi->v_start, &vi->v_burst, &vi->x_scale, &vi->y_scale};
    for (int i = 0; i < 14; ++i) {
        core.viRegisters[i] = cells[i];
    }
    // The OS layer posts the SP and DP events itself.
    core.checkInterrupts = [] {};
    return core;
}

// Ends the process after printing the message. Being noreturn, it lets the constructor go on
// without a failure path after its range checks.
[[noreturn]] void unhandled(const char* what) {
    std::fprintf(stderr, "Unhandled `%s` ?\n", what);
    kestrel::quick_exit(BRX_RENDERER_SOURCE "/src/context/glint_context.cpp", __LINE__, "GlintContext", 1);
}

} // namespace

// Has to be called before a context is constructed, since the constructor itself calls two of the
// callbacks: the render hooks first and the multisampling availability last.
void set_context_callbacks(const ContextCallbacks& cb) {
    callbacks() = cb;
}

const ContextCallbacks& get_context_callbacks() {
    return callbacks();
}

uint32_t get_msaa_support_level() {
    return msaaSupportLevel.load();
}

// Each bit's value is its sample count, and the levels 0 to 3 stand for none, 2x, 4x and 8x. A
// level counts only if all lower ones are there: counts of 2 and 4 give 2, but 2 and 8 without 4
// give 1. Without sample locations the answer is 0 whatever the counts.
uint32_t msaa_support_level_of(bool sampleLocations, strata::RenderSampleCounts counts) {
    if (!sampleLocations || (counts & 2) == 0) {
        return 0;
    }
    if ((counts & 4) == 0) {
        return 1;
    }
    return (counts & 8) == 0 ? 2 : 3;
}

void translate_graphics_config(const kestrel::renderer::GraphicsConfig& config, UserConfiguration& out) {
    // Any option below 2, negative ones included, means no downsampling and becomes 1, so the
    // multipliers below are never 0.
    const int32_t d = config.ds_option >= 2 ? config.ds_option : 1;
    switch (config.res_option) {
        case 0: // Original
            out.resolution = UserConfiguration::Resolution::Manual;
            out.resolutionMultiplier = d;
            out.downsampleMultiplier = d;
            break;
        case 1: // Original2x
            out.resolution = UserConfiguration::Resolution::Manual;
            // The picture is rendered larger by the downsampling factor and then reduced by it:
            // with d = 2 the multiplier is 4.0 and the downsampling 2, which leaves twice the
            // original size.
            out.resolutionMultiplier = 2.0 * d;
            out.downsampleMultiplier = d;
            break;
        default: // Auto: the multiplier of the last manual choice stays
            out.resolution = UserConfiguration::Resolution::WindowIntegerScale;
            out.downsampleMultiplier = 1;
            break;
    }
    switch (config.hr_option) {
        case 1: // Clamp16x9
            out.extAspectRatio = UserConfiguration::AspectRatio::Manual;
            // The target is written only in this case; in the other two it keeps its last value.
            out.extAspectTarget = 16.0 / 9.0;
            break;
        case 2:
            out.extAspectRatio = UserConfiguration::AspectRatio::Expand;
            break;
        default:
            out.extAspectRatio = UserConfiguration::AspectRatio::Original;
            break;
    }
    // These three casts rely on the options being numbered like the renderer's enums, and a number
    // out of range passes through unchecked.
    out.aspectRatio = static_cast<UserConfiguration::AspectRatio>(config.ar_option);
    out.antialiasing = static_cast<UserConfiguration::Antialiasing>(config.msaa_option);
    out.refreshRate = static_cast<UserConfiguration::RefreshRate>(config.rr_option);
    out.refreshRateTarget = config.rr_manual_value;
    switch (config.hpfb_option) {
        case 1:
            out.internalColorFormat = UserConfiguration::InternalColorFormat::High;
            break;
        case 2:
            out.internalColorFormat = UserConfiguration::InternalColorFormat::Standard;
            break;
        default:
            out.internalColorFormat = UserConfiguration::InternalColorFormat::Automatic;
            break;
    }
    out.displayBuffering = 1; // three swap-chain textures
}

// Option 0 and unknown numbers become Automatic. The kHostApi table in the constructor makes the
// opposite translation, so the two must change together.
UserConfiguration::GraphicsAPI graphics_api_of(int32_t apiOption) {
    switch (apiOption) {
        case 1:
            return UserConfiguration::GraphicsAPI::D3D12;
        case 2:
            return UserConfiguration::GraphicsAPI::Vulkan;
        case 3:
            return UserConfiguration::GraphicsAPI::Metal;
        default:
            return UserConfiguration::GraphicsAPI::Automatic;
    }
}

// Names the four options whose change publishUserConfiguration must be told about as a change of
// size. A change of window mode, refresh rate or colour format alone gives false.
bool resolution_changed(const kestrel::renderer::GraphicsConfig& a, const kestrel::renderer::GraphicsConfig& b) {
    return a.res_option != b.res_option || a.ar_option != b.ar_option || a.ds_option != b.ds_option ||
           a.msaa_option != b.msaa_option;
}

float resolution_scale_of(const UserConfiguration& configuration, uint32_t height) {
    switch (configuration.resolution) {
        case UserConfiguration::Resolution::Manual:
            return static_cast<float>(configuration.resolutionMultiplier);
        case UserConfiguration::Resolution::WindowIntegerScale:
            // The height is 0 until the swap chain has a size, and the scale is then reported as
            // 1.
            if (height == 0) {
                return 1.0f;
            }
            // Integer division rounded up to whole multiples of 240 lines: 720 gives 959 / 240 =
            // 3, and 1080 gives 1319 / 240 = 5.
            return std::max(1.0f, static_cast<float>((height + 239u) / 240u));
        default:
            return 1.0f;
    }
}

// Image and mode are set before the rectangle because fillRect uses what is current. The fill
// colour is not set here, so the State's current one is used. The profiling section stays open:
// the caller has to follow with the full sync and endProfiling(), as submit_blank_frame does.
void record_blank_frame(Glint::State& state, uint32_t framebuffer) {
    state.startProfiling();
    state.rdp->setColorImage(0, 2, kBlankWidth, framebuffer); // RGBA, 16-bit
    state.rdp->setOtherMode(kFillCycleOtherModeHigh, 0);
    state.rdp->fillRect(0, 0, kBlankRight, kBlankBottom);
}

// Uses the host's real platform; the other constructor takes one from its caller.
GlintContext::GlintContext(uint8_t* rdram, kestrel::WindowHandle window, int32_t presentationMode, bool developerMode)
    : GlintContext(rdram, window, presentationMode, developerMode, Glint::ApplicationPlatform::host()) {}

GlintContext::GlintContext(uint8_t* rdram, kestrel::WindowHandle window, int32_t presentationMode, bool developerMode,
                           Glint::ApplicationPlatform platform) {
    // The hooks are installed before the application exists, so that they are in place when it
    // sets itself up.
    if (const auto hooks = callbacks().set_render_hooks; hooks != nullptr) {
        hooks();
    }
    const Glint::AppConfiguration configuration{"glint", {}, true, false};
    application = std::make_unique<Glint::Application>(make_core(rdram, window), configuration, std::move(platform));

    const kestrel::renderer::GraphicsConfig config = kestrel::renderer::get_graphics_config();
    UserConfiguration& user = application->userConfig;
    // The configuration is written straight into the application ahead of setup(), so no publish
    // call is needed here, unlike in apply_graphics_config.
    translate_graphics_config(config, user);
    user.graphicsAPI = graphics_api_of(config.api_option);
    user.developerMode = developerMode;
    // A set-up that fails before it resolves the API reports the one asked for.
    application->chosenGraphicsAPI = static_cast<uint32_t>(user.graphicsAPI);

    Glint::EnhancementConfiguration& enhancements = application->enhancementConfig;
    enhancements.forceBranch = true;
    enhancements.scaleLOD = true;
    // Console, Skip Buffering or Present Early; any other number is Console.
    enhancements.presentationMode =
        presentationMode >= 0 && presentationMode <= 2
            ? static_cast<Glint::EnhancementConfiguration::PresentationMode>(presentationMode)
            : Glint::EnhancementConfiguration::PresentationMode::Console;

    const uint32_t result = application->setup(window.thread_id);
    // NoCompatibleDevice is the highest result the bridge can pass on; a number above it would
    // have no counterpart, so the process ends here.
    if (result > Glint::Application::SetupNoCompatibleDevice) {
        unhandled("Glint::Application::SetupResult");
    }
    // Result and API are copied into members because a failed set-up destroys the application
    // below, and both getters must still answer after that.
    setupResult = result;
    static constexpr uint32_t kHostApi[] = {1, 2, 3, 0}; // D3D12, Vulkan, Metal, Automatic
    // The bounds test must come before the table is indexed. The renderer counts from 0 and the
    // host from 1, with Automatic at 0: Vulkan is 1 here and becomes 2.
    if (application->chosenGraphicsAPI >= std::size(kHostApi)) {
        unhandled("Glint::UserConfiguration::GraphicsAPI");
    }
    chosenApi = kHostApi[application->chosenGraphicsAPI];

    if (result != Glint::Application::SetupSuccess) {
        // An empty pointer is what is_valid() tests. Most other operations use the application
        // without a check, so they may be called only when is_valid() is true.
        application.reset();
        return;
    }
    application->setFullScreen(config.wm_option == 1);
    const strata::RenderDevice& device = *application->device;
    const bool sampleLocations = device.getCapabilities().sampleLocations;
    // A multisampled pass needs colour and depth targets with the same count, so only counts
    // supported for both formats remain: 2, 4 and 8 for colour with 2 and 4 for depth leave 2 and
    // 4.
    const strata::RenderSampleCounts counts = device.getSampleCountsSupported(strata::RenderFormat::R8G8B8A8_UNORM) &
                                              device.getSampleCountsSupported(strata::RenderFormat::D32_FLOAT);
    // Stored ahead of the callback, so a callback that asks for the support level already gets the
    // new one.
    msaaSupportLevel.store(msaa_support_level_of(sampleLocations, counts));
    if (const auto availability = callbacks().set_msaa_availability; availability != nullptr) {
        availability(sampleLocations);
    }
}

GlintContext::~GlintContext() = default;

bool GlintContext::is_valid() {
    return application != nullptr;
}

kestrel::renderer::SetupResult GlintContext::get_setup_result() {
    return static_cast<kestrel::renderer::SetupResult>(setupResult);
}

kestrel::renderer::GraphicsApi GlintContext::get_chosen_api() {
    return static_cast<kestrel::renderer::GraphicsApi>(chosenApi);
}

// Returns false only when the two configurations are equal. The changed values are written first,
// then published, and the targets are rebuilt last so that the rebuild finds the new sample count.
bool GlintContext::apply_graphics_config(const kestrel::renderer::GraphicsConfig& oldConfig,
                                         const kestrel::renderer::GraphicsConfig& newConfig) {
    if (oldConfig == newConfig) {
        return false;
    }
    // The window is touched only when its mode really changed, so other settings can be applied
    // without a full-screen switch.
    if (oldConfig.wm_option != newConfig.wm_option) {
        application->setFullScreen(newConfig.wm_option == 1);
    }
    translate_graphics_config(newConfig, application->userConfig);
    application->publishUserConfiguration(resolution_changed(oldConfig, newConfig));
    if (oldConfig.msaa_option != newConfig.msaa_option) {
        application->rebuildForSampleCount();
    }
    // A new API or developer mode takes effect when the renderer is next made.
    return true;
}

void GlintContext::select_present_mode_two() {
    application->enhancementConfig.presentationMode = Glint::EnhancementConfiguration::PresentationMode::PresentEarly;
    application->publishEnhancementConfiguration();
}

// The order matters: pending texture pack actions are handled before the list begins, the RSP is
// reset so nothing is left from the last task, and the microcode is loaded before the walk because
// it decides which handlers the opcodes reach. A null task returns before any of this, so the
// pending actions wait for the next one.
void GlintContext::process_display_list(const kestrel::OSTask* task) {
    if (task == nullptr) {
        return;
    }
    drain_texture_pack_actions();
    application->state->rsp->reset();
    application->interpreter->loadUCodeGBI(task->ucode & kPhysicalMask, task->ucode_data & kPhysicalMask, true);
    application->processDisplayLists(application->core.rdram, task->data_ptr & kPhysicalMask, 0, true);
}

// Completes what record_blank_frame began: the full sync ends the frame, and endProfiling() closes
// the section opened there.
void GlintContext::submit_blank_frame(uint32_t framebuffer) {
    Glint::State& state = *application->state;
    record_blank_frame(state, framebuffer);
    state.fullSync();
    state.endProfiling();
}

void GlintContext::update_screen() {
    // Read once into a local, so the comparison, the report and the stored value agree even if
    // another thread changes the rate meanwhile.
    const uint32_t rate = application->sharedResources->refreshRate.load();
    if (rate != lastRefreshRate) {
        // A rate of 0 means none is known yet: kept, not reported.
        if (const auto report = callbacks().set_display_refresh_rate; report != nullptr && rate != 0) {
            report(rate);
        }
        // Stored also when it is 0, so a rate that goes from 60 to 0 and back to 60 is reported
        // again. An unchanged rate is reported once, not at every update.
        lastRefreshRate = rate;
    }
    application->updateScreen();
}

// The check lets this be called after a failed set-up. The application object is kept, so
// is_valid() still returns true afterwards.
void GlintContext::shut_down() {
    if (application != nullptr) {
        application->shutdown();
    }
}

int GlintContext::get_display_framerate() {
    return static_cast<int>(application->sharedResources->refreshRate.load());
}

// Uses the configuration and the swap chain's height as they are at the call, so the result can
// change when the window is resized.
float GlintContext::get_resolution_scale() {
    return resolution_scale_of(application->userConfig, application->sharedResources->swapChainHeight.load());
}

// The caller owns the result. A failed set-up still yields an object, so is_valid() has to be
// asked before use. If out already holds a context, the new one is built before the old one is
// destroyed.
void create_glint_context(std::unique_ptr<kestrel::renderer::RendererContext>& out, uint8_t* rdram,
                          kestrel::WindowHandle window, int32_t presentationMode, bool developerMode) {
    out = std::make_unique<GlintContext>(rdram, window, presentationMode, developerMode);
}

} // namespace xlateui::renderer
