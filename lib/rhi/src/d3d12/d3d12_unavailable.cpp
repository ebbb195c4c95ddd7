// Hosts without Direct3D 12: the factory reports that the API is absent, so
// the caller falls back to Vulkan as it would for a missing runtime.
#include <cstdio>

#include "strata/render_interface.h"

namespace strata {

std::unique_ptr<RenderInterface> createD3D12Interface() {
    std::fprintf(stderr, "Direct3D 12 is not available on this platform.\n");
    return nullptr;
}

} // namespace strata
