// The shared resources' tear-down order and the swap-chain size they publish.
#include "queues/shared_resources.h"

namespace Glint {

SharedResources::~SharedResources() {
    interpolationTargets.clear();
    addressSet.clear();
    renderTargetManager.reset();
    framebufferManager.reset();
}

void SharedResources::setSwapChainSize(uint32_t width, uint32_t height) {
    std::lock_guard lock(mutex);
    if (width != swapChainWidth || height != swapChainHeight) {
        swapChainWidth = width;
        swapChainHeight = height;
        swapChainChanged = true;
    }
}

} // namespace Glint
