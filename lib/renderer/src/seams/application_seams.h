// What the application reaches of the texture cache and the inspector, while
// those parts are written elsewhere. Each type carries the real one's
// construction and set-up signatures and the fields the application and the
// State touch, so the real type replaces it unchanged. None of them draws:
// the texture cache holds no textures (every lookup misses, the budget is
// kept); the inspector is absent, draws nothing and consumes no input.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "strata/render_interface.h"

namespace Glint {

class Application;
class ApplicationWindow;
class BufferUploader;
class Interpreter;
class ProfilingTimer;
class ShaderLibrary;
struct EmulatorConfiguration;
struct EnhancementConfiguration;
struct RenderWorker;
struct SharedResources;
struct UserConfiguration;

class Inspector {
public:
    void setup(strata::RenderDevice*, strata::RenderSwapChain*, uint32_t, void*) {}
    void shutdown() {}
    void setIniPath(const char*) {}
    bool processWindowMessage(uint32_t, uint64_t, int64_t) { return false; }
    bool processSDLEvent(const void*) { return false; }
    void draw(strata::RenderCommandList*) {}
};

class TextureCache {
public:
    TextureCache(RenderWorker* directWorker, RenderWorker* copyWorker, uint32_t threadCount,
                 const ShaderLibrary* library);
    void setReplacementMemoryBudget(uint64_t bytes) { replacementMemoryBudget = bytes; }
    // The texture of a TMEM hash for the workload, null when none is held:
    // always null unless a test installs tileLookup.
    strata::RenderTexture* useTextureForTile(uint64_t hash, uint64_t workloadId) const {
        return tileLookup ? tileLookup(hash, workloadId) : nullptr;
    }

    std::function<strata::RenderTexture*(uint64_t hash, uint64_t workloadId)> tileLookup;
    uint32_t threadCount;
    uint64_t replacementMemoryBudget = 0;
    uint8_t debugSwitch = 0; // flipped by F4
};

} // namespace Glint
