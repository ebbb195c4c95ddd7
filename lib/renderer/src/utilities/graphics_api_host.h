// What the host decides about the graphics APIs; one file per host.
#pragma once

namespace Glint {

// An Automatic choice becomes Vulkan rather than Direct3D 12. Called once per process.
bool hostPrefersVulkan();
bool hostHasDirect3D12();

} // namespace Glint
