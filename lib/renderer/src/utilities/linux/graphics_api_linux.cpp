#include "utilities/graphics_api_host.h"

namespace Glint {

// Linux has no Direct3D 12, so Automatic is Vulkan here.
bool hostPrefersVulkan() {
    return false;
}

bool hostHasDirect3D12() {
    return false;
}

} // namespace Glint
