#include <windows.h>

#include "raster/shader_compiler.h"

namespace Glint {

// preloadShaderCompilerLibraries has loaded the library from the program's
// folder; a missing one gives null and every call fails with a message.
dxc::CreateInstance ShaderCompiler::hostCreateInstance() {
    HMODULE module = GetModuleHandleW(L"dxcompiler.dll");
    if (module == nullptr) {
        module = LoadLibraryW(L"dxcompiler.dll");
    }
    if (module == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<dxc::CreateInstance>(reinterpret_cast<void*>(GetProcAddress(module, "DxcCreateInstance")));
}

} // namespace Glint
