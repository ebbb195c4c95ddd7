#include "utilities/graphics_api_host.h"

namespace Glint {

// Vulkan is the only API here.
bool hostPrefersVulkan() {
    return true;
}

bool hostHasDirect3D12() {
    return false;
}

} // namespace Glint
