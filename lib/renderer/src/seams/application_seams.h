// What the application reaches of the inspector, while it is written
// elsewhere. The type carries the real one's construction and set-up
// signatures, so the real type replaces it unchanged. The inspector is
// absent, draws nothing and consumes no input.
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

} // namespace Glint
