#include "utilities/graphics_api_host.h"

#include <windows.h>

namespace Glint {

// Under Wine, Direct3D 12 is a translation onto Vulkan; the renderer goes to
// Vulkan directly. Wine's ntdll exports its version function.
bool hostPrefersVulkan() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool hostHasDirect3D12() {
    return true;
}

} // namespace Glint
