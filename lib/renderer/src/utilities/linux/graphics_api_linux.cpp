#include "utilities/graphics_api_host.h"

namespace Glint {

// Only a Windows process can run under Wine, so Automatic asks for Direct3D 12
// here as well; set-up finds no such interface and falls back to Vulkan.
bool hostPrefersVulkan() {
    return false;
}

bool hostHasDirect3D12() {
    return false;
}

} // namespace Glint
