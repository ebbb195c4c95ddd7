// Hosts without Direct3D 12: the factory reports that the API is absent, so
// the caller falls back to Vulkan as it would for a missing runtime, and no
// object is a Direct3D 12 one.
#include <cstdio>

#include "strata/render_d3d12_native.h"
#include "strata/render_interface.h"

namespace strata {

std::unique_ptr<RenderInterface> createD3D12Interface() {
    std::fprintf(stderr, "Direct3D 12 is not available on this platform.\n");
    return nullptr;
}

bool d3d12NativeObjects(RenderDevice*, RenderSwapChain*, D3D12NativeObjects&) {
    return false;
}

bool d3d12DescriptorSetViewHandles(RenderDevice*, RenderDescriptorSet*, uint64_t&, uint64_t&) {
    return false;
}

ID3D12GraphicsCommandList* d3d12CommandList(RenderCommandList*) {
    return nullptr;
}

} // namespace strata
