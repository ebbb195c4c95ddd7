// Presentation to a window. A command queue creates the swap chain and it
// presents on that queue; its back buffers are handed out as textures that own
// no memory and live as long as the swap chain's current set of buffers.
//
// Per frame: isEmpty (skip the frame when true), acquireTexture, getTexture,
// work that writes the texture and leaves it in layout PRESENT (waiting for the
// acquire semaphore, signalling one for the present), present, and wait when
// the chain paces presents. Between frames, when needsResize is true: wait
// until the queue no longer uses the textures, then resize. Textures and
// their count are valid after a successful resize on Vulkan and after creation
// on Direct3D 12; every resize may replace the texture objects.
#pragma once

#include <cstdint>

#include "strata/render_records.h"

namespace strata {

class RenderCommandSemaphore;
class RenderTexture;

// The native window: a Win32 HWND in `window`, or an X11 window id in
// `window` with the Xlib Display* it belongs to in `display`.
struct RenderWindow {
    uint64_t window = 0;
    void* display = nullptr;
};

struct RenderSwapChainDesc {
    RenderWindow window;
    RenderFormat format = RenderFormat::NONE;
    // Requested; the swap chain reports the count it uses.
    uint32_t textureCount = 0;
    // The caller paces presents with wait; only on devices with presentWait.
    bool usePresentWait = false;
    // Presents that may be outstanding before wait blocks.
    uint32_t maxFrameLatency = 0;
};

class RenderSwapChain {
public:
    virtual ~RenderSwapChain() = default;
    // True when the present was queued.
    virtual bool present(uint32_t textureIndex, RenderCommandSemaphore* const* waitSemaphores,
                         uint32_t waitSemaphoreCount) = 0;
    // Blocks until enough earlier presents have been displayed.
    virtual void wait() = 0;
    // (Re)creates the textures at the window's current client size.
    virtual bool resize() = 0;
    virtual bool needsResize() const = 0;
    // Takes effect at the next resize (Vulkan) or present (Direct3D 12).
    virtual void setVsyncEnabled(bool enabled) = 0;
    virtual bool isVsyncEnabled() const = 0;
    virtual uint32_t getWidth() const = 0;
    virtual uint32_t getHeight() const = 0;
    // Null for an index at or past getTextureCount.
    virtual RenderTexture* getTexture(uint32_t index) = 0;
    virtual uint32_t getTextureCount() const = 0;
    // True when an index was obtained.
    virtual bool acquireTexture(RenderCommandSemaphore* signalSemaphore, uint32_t* textureIndex) = 0;
    virtual RenderWindow getWindow() const = 0;
    // True when there is nothing to present to.
    virtual bool isEmpty() const = 0;
    // Hz of the window's display; 0 when it cannot be obtained.
    virtual uint32_t getRefreshRate() const = 0;
};

} // namespace strata
