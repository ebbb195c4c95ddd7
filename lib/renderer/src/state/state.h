// The display-list State: the renderer's model of the console's RSP and RDP
// while display lists run. The models report every changed drawing
// attribute as a draw-status bit; the State copies the changed attributes
// into the draw call under construction at the next draw, closes calls into
// the current framebuffer pair of the workload being recorded, and ends
// pairs when the colour or depth image changes. Owned by the application for
// its lifetime; used only on the thread that drives the renderer context.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framebuffers/framebuffer_change_pool.h"
#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "framebuffers/render_target_manager.h"
#include "inspector/debugger_state.h"
#include "interpreter/interpreter_state.h"
#include "presets/preset_library.h"
#include "rsp_rdp/model_state.h"
#include "shaders/multisampling.h"
#include "strata/render_interface.h"
#include "textures/tmem_hasher.h"
#include "utilities/profiling_timer.h"
#include "vi/vi.h"
#include "workload/draw_records.h"
#include "workload/workload.h"

namespace Glint {

class Application;
class ApplicationWindow;
class BufferUploader;
class Interpreter;
class PresentQueue;
class RasterShaderCache;
class RDP;
class RSP;
class ShaderLibrary;
class StateHandOver;
class TextureCache;
class WorkloadQueue;
struct EmulatorConfiguration;
struct GameEditorChanges;
struct GameEditorContext;
struct EnhancementConfiguration;
struct RenderWorker;
struct SharedResources;
struct UserConfiguration;
struct Workload;

// Whether the combiner of the two words reads texel n (0 or 1) in the cycle
// type of omH.
bool usesTexel(uint32_t ccL, uint32_t ccH, uint32_t omL, uint32_t omH, uint32_t texel, bool oneCycleFull);
// Abstract code of an alpha input (0 A, 1 B, 2 C, 3 D) of either cycle.
uint32_t combinerAlphaInput(uint32_t ccL, uint32_t ccH, uint32_t input, bool secondCycle);
// What the shader flags of a call read besides the call and its tiles.
struct ShaderFlagInputs {
    uint32_t projectionType = 0;
    bool threePointFiltering = true;
    uint32_t upscale2D = 1; // 0 Original, 1 Scaled Only, 2 All
    bool scaleLOD = false;
    bool usesHDR = false;
    uint32_t sampleCountShift = 0;
};
// The flags word of a call's raster shader description; `tiles` and
// `rdpTiles` are the call's own (tileCount of each). blenderWarning is set
// when the blender reads memory in a way no fast path covers.
uint32_t drawCallShaderFlags(const DrawCall& call, const DrawCallTile* tiles, const RDPTile* rdpTiles,
                             uint32_t tileCount, const ShaderFlagInputs& inputs, bool& blenderWarning);
// Bytes of the image the VI shows from its (24-bit) address, held to the
// end of RDRAM; 0 for a pixel size below 2.
uint32_t shownImageBytes(uint32_t address, const VIResolution& resolution, uint32_t pixelSize);
// The texts of the warnings the full sync records in developer mode.
std::string tileWarningText(uint32_t kind, uint32_t tileIndex); // kinds 0 to 2 below
inline constexpr uint32_t kWarningHorizontalClamp = 0;
inline constexpr uint32_t kWarningVerticalClamp = 1;
inline constexpr uint32_t kWarningTMEMSize = 2;
extern const char* const kBlenderWarningText;

// After an inspector frame: a user configuration change is validated and
// copied into the shared resources with the save requested, the enhancement
// and emulator records are copied when changed, each under the shared
// lock. True when the sample count differs from the one before the frame,
// which asks for the rebuild.
bool publishInspectorChanges(const GameEditorChanges& changes, uint32_t sampleCountBefore,
                             UserConfiguration& userConfig, const EnhancementConfiguration& enhancementConfig,
                             const EmulatorConfiguration& emulatorConfig, SharedResources& shared,
                             bool& configurationSaveRequest);

// The inspector's labels of the configuration fields.
const char* emulatorConfigurationLabel(uint32_t field);    // 0 to 3
const char* enhancementConfigurationLabel(uint32_t field); // 0 to 7
const char* presentationModeLabel(uint32_t mode);          // 0 to 2

class State {
public:
    struct ExternalContext {
        Application* app = nullptr;
        ApplicationWindow* appWindow = nullptr;
        Interpreter* interpreter = nullptr;
        strata::RenderDevice* device = nullptr;
        strata::RenderSwapChain* swapChain = nullptr;
        RenderWorker* framebufferGraphicsWorker = nullptr;
        const ShaderLibrary* shaderLibrary = nullptr;
        BufferUploader* uploaders[3] = {};
        WorkloadQueue* workloadQueue = nullptr;
        PresentQueue* presentQueue = nullptr;
        SharedResources* sharedResources = nullptr;
        RasterShaderCache* rasterShaderCache = nullptr;
        TextureCache* textureCache = nullptr;
        EmulatorConfiguration* emulatorConfig = nullptr;
        EnhancementConfiguration* enhancementConfig = nullptr;
        UserConfiguration* userConfig = nullptr;
        ProfilingTimer* displayListTimer = nullptr;
        ProfilingTimer* screenUpdateTimer = nullptr;
        uint32_t graphicsAPI = 0;
        // The application's flag of an inspector made since the last frame,
        // and its rebuild after a sample-count change.
        bool* inspectorCreated = nullptr;
        std::function<void()> rebuildForSampleCount;
    };

    // MI interrupt bits the console's RSP and RDP raise.
    static constexpr uint32_t kSPInterrupt = 0x01;
    static constexpr uint32_t kDPInterrupt = 0x20;

    State(uint8_t* rdram, uint32_t* miInterrupt, void (*checkInterrupts)());
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Takes the application's services; the workload at the queue's write
    // cursor is begun when it holds no pair yet.
    void setup(const ExternalContext& context);
    // After an antialiasing change: every render target is made again.
    void updateMultisampling();
    void dpInterrupt();
    void spInterrupt();
    void startProfiling() { displayListTimer.start(); }
    double endProfiling() { return displayListTimer.end(); }
    // A VI update: the VI history, the shown framebuffer brought up to date
    // when the CPU changed it, and a present entry when anything visible
    // changed. From the full sync in Present Early mode.
    void updateScreen(const VIRegisters& registers, bool fromFullSync);
    // Ends the workload being recorded, hands it to the workload thread and
    // begins the next.
    void fullSync();
    // Before every display-list or RDP-list run, while checkRAMNeeded.
    void checkFramebufferRAM();
    // Settings of a workload begun by the full sync start over.
    void beginWorkload(Workload& workload);

    void updateDrawStatus(DrawAttribute attribute) { drawStatus.set(attribute); }
    void updateDrawStatus(uint32_t bit) { drawStatus.mask |= 1u << (bit & 31); }
    bool flushIfChanged();
    void flush();
    void applyDrawStatus();
    void endFramebufferPair(EndReason reason);
    void beginCallGroup(const void* key);
    void endCallGroup();

    void pushReturnAddress(const uint8_t* command) { displayListStack.push(command); }
    // Null on an empty stack, which ends the list.
    const uint8_t* popReturnAddress() { return displayListStack.pop(); }
    uint8_t* fromRDRAM(uint32_t address) const { return rdram + address; }

    void setGameFramerateOverride(uint16_t value) { gameFramerateOverride = value; }
    void setRenderToRAMOverride(uint8_t value) { renderToRAMOverride = static_cast<int8_t>(value & 1); }
    void setDitherNoiseStrength(uint16_t value) { ditherNoiseStrength = static_cast<float>(value) / 1024.0f; }
    void setExtendedRDRAM(bool value) { extendedRDRAM = value; }
    void setExtendedCoordinates(int16_t a, int16_t b);
    void setExtendedOpcode(uint8_t opcode);
    void clearExtendedOpcode();
    // Installs the RDP-only command table of RDP-list mode.
    void setRDPGBI(const GBI& gbi);

    // The workload at the queue's write cursor; null before setup.
    Workload* workload() const;
    // The workload queue's hand-over points; null before setup.
    const StateHandOver* handOver() const;
    // That workload, or before setup one of the State's own.
    Workload& recordingWorkload();

    uint8_t* rdram;
    uint32_t* miInterrupt;
    void (*checkInterrupts)();
    std::unique_ptr<RSP> rsp;
    std::unique_ptr<RDP> rdp;
    FramebufferManager framebufferManager;
    FramebufferChangePool framebufferChangePool;
    RenderTargetManager renderTargetManager;
    std::unique_ptr<FramebufferStorageCache> framebufferStorageCache;
    uint64_t frameCounter = 0;
    std::vector<uint64_t> evictedTextures;
    TMEMHasher tmemHasher;
    std::unique_ptr<RenderTarget> sharedDepthTarget;
    DrawCall drawCall;
    DrawStatus drawStatus;
    CallGroup callGroup;
    const void* callGroupKey = nullptr;
    bool lightsOn = false;
    std::vector<FramebufferOperation> pendingOperations;
    std::vector<uint32_t> pendingDiscards;
    DisplayListStack displayListStack;
    std::vector<Framebuffer*> changedFramebuffers;
    float sunIntensity = 1.5f;
    float sunDistance = 25000.0f;
    bool estimateSunLight = false;
    bool defaultRspLightDiffuseMixOn = false;
    float defaultRspLightDiffuseMix = 1.0f;
    uint32_t displayListAddress = 0;
    uint64_t displayListCounter = 0;
    bool checkRAMNeeded = true;
    uint32_t lastWorkloadCursor = 0;
    VIRegisters lastVI{};
    uint64_t lastPresentHash = 0;
    uint32_t visSinceChange = 0;
    uint32_t visWithoutPicture = 0; // VI ticks since the game last gave something to present
    VIHistory viHistory;
    bool paused = false;                          // the debugger's "Pause (F4)"
    bool configurationChangedByInspector = false; // cleared once the change is saved
    ProfilingTimer displayListTimer{120};         // "Display List (CPU)"
    ProfilingTimer updateScreenTimer{120};        // "Update Screen (CPU)"
    ProfilingTimer viChangedTimer{120};           // "Update Screen (VI Changed)"
    std::wstring replacementPath;
    uint64_t workloadId = 0;
    uint64_t presentId = 0;
    uint32_t sampleCountShift = 0;
    bool sampleCountShiftSet = false;
    ExternalContext external;
    float extendedCoordinates[2] = {8092.0f, 8092.0f};
    uint16_t gameFramerateOverride = 0xFFFF;
    int8_t renderToRAMOverride = -1;
    bool vertexTestZActive = false;
    // The RDP half-word commands' values: half 1 is the branch target of the
    // depth branches and the data address of a microcode load.
    uint32_t rdpHalf1 = 0;
    uint32_t rdpHalf2 = 0;
    float ditherNoiseStrength = 1.0f;
    bool extendedRDRAM = false;
    // Length of the workload's load stream at the last tile rebuild.
    uint32_t loadsAtRebuild = 0;
    std::unique_ptr<Workload> unqueuedWorkload;
    PresetDrawCallLibrary presetLibrary;
    MaterialPresetMap materialPresets;
    LightsPresetMap lightPresets;
    // The debugger's selections a workload and a present entry copy.
    Workload::DebuggerView debuggerView;
    DebuggerState debugger;
    PresetDrawCallEditor presetEditor;
    FreeCameraCursor lastCursor;
    int32_t debugFramebufferIndex = -1;
    uint32_t debugFramebufferAddress = 0;
    // Render to RAM's renderer and vertex pass, made with its first full
    // sync (state_pair_recording.cpp, which alone knows them); the batches
    // the last full sync executed.
    struct PairDrawing;
    struct PairDrawingDeleter {
        void operator()(PairDrawing* drawing) const;
    };
    std::unique_ptr<PairDrawing, PairDrawingDeleter> pairDrawing;
    uint32_t renderToRAMBatches = 0;

    // One inspector frame when developer mode is on and an inspector is
    // open, then the publication of what it changed (state_inspect.cpp).
    void inspect();
    // The workload last recorded, which the inspector shows and picks in.
    Workload& shownWorkload();

private:
    Multisampling buildMultisampling() const;
    void installMultisampling(const Multisampling& multisampling);
    void rebuildTiles(Workload& workload);
    void sampleFramebufferTile(DrawCallTile& callTile, RDPTile& tile);
    void writeFramebuffer(Framebuffer& framebuffer, uint32_t rowWidth, uint8_t fmt, uint64_t timestamp);
    void checkTiles(Workload& workload, bool developerMode);
    // The running indices of the texture pass, carried from pair to pair.
    struct TexturePass {
        uint64_t loadIndex = 0;
        uint64_t tileIndex = 0;
    };
    void hashTile(DrawCallTile& tile, uint64_t workloadId);
    void advanceTexturePass(Workload& workload, TexturePass& pass, uint64_t loadEnd, uint64_t tileEnd);
    void validateTextureTiles(Workload& workload, uint32_t pairIndex, TexturePass& pass);
    void reinterpretTile(FramebufferPair& pair, const DrawCall& call, DrawCallTile& tile);
    void cacheTextures(Workload& workload);
    void finishCalls(Workload& workload, bool developerMode);
    void applyMaterials(Workload& workload);
    void submitDrawData(Workload& workload);
    void presentEarly(const Workload& workload);
    // Render to RAM (state_pair_recording.cpp).
    struct WriteBack;
    struct PairBatch;
    std::vector<uint32_t> batchStarts(Workload& workload) const;
    // TMEM and its last loads as a workload found them.
    struct TMEMCopy {
        std::array<uint8_t, 4096> tmem{};
        std::array<LoadOperation, 512> loads{};
    };
    // tmemBefore is given when there are batch starts.
    void drawPairsToRAM(Workload& workload, const std::vector<uint32_t>& starts, const TMEMCopy* tmemBefore);
    void prepareRenderToRAM(PairBatch& batch);
    void resizeDepthTargets(PairBatch& batch);
    void recordFramebufferPairs(PairBatch& batch, uint32_t end);
    void startBatch(PairBatch& batch, uint32_t end);
    void uploadBatchTiles(PairBatch& batch);
    void drawPairToRAM(PairBatch& batch, uint32_t pairIndex);
    void recordWriteBacks(PairBatch& batch, const FramebufferPair& pair);
    void writeBackPairs(PairBatch& batch);
    void pauseReplay();
    bool uiRedrawDue() const;
    bool inspectorShown() const;
    // The mouse in game screen pixels; false while no picture can be placed.
    bool pickingCursor(float mouseX, float mouseY, float& cursorX, float& cursorY) const;
    // What the "Game editor" reads and edits of the State and its services.
    GameEditorContext gameEditorContext();
    // The free camera as every recorded workload carries it.
    Workload::FreeCamera workloadFreeCamera() const;
};

} // namespace Glint
