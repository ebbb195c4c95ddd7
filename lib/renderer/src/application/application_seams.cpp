// The stand-ins' few operations with a body.
#include "glint/application_seams.h"
#include "glint/shared_resources.h"

namespace Glint {

// Gives a constructor, a destructor and a size setter their bodies; the constructor keeps just its
// thread count.
TextureCache::TextureCache(RenderWorker*, RenderWorker*, uint32_t threadCount, const ShaderLibrary*)
    : threadCount(threadCount) {}

SharedResources::~SharedResources() {
    // The containers are emptied before the two managers go, render targets ahead of framebuffers.
    interpolationTargets.clear();
    addressSet.clear();
    frameAddresses.clear();
    renderTargetManager.reset();
    framebufferManager.reset();
}

void SharedResources::setSwapChainSize(uint32_t width, uint32_t height) {
    std::lock_guard lock(mutex);
    // An unchanged size leaves the flag alone.
    if (width != swapChainWidth || height != swapChainHeight) {
        swapChainWidth = width;
        swapChainHeight = height;
        swapChainChanged = true;
    }
}

} // namespace Glint
