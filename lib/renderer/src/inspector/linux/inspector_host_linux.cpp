// Linux windows always come with SDL: there is no platform back end for a
// bare window, so such an inspector gets no input and window messages are
// never consumed. Nor is there Direct3D 12: its set-up reports that and
// leaves the inspector without a renderer back end, so its frames are built
// but never drawn, and the other Direct3D 12 steps are never reached.
#include <cstdio>

#include "inspector/inspector.h"

namespace Glint {

bool Inspector::setupHostPlatform() {
    return false;
}

void Inspector::newHostPlatformFrame() {}

void Inspector::shutdownHostPlatform() {}

bool Inspector::processHostMessage(uint32_t, uint64_t, int64_t) {
    return false;
}

void Inspector::setupD3D12() {
    std::fprintf(stderr, "The inspector found no Direct3D 12 device: its frames are not drawn.\n");
    graphicsAPI_ = ~0u;
}

void Inspector::newD3D12Frame() {}

void Inspector::drawD3D12(strata::RenderCommandList*, ImDrawData*) {}

void Inspector::shutdownD3D12() {}

} // namespace Glint
