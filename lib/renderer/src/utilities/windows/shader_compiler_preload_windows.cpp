/*
 * Loads the shader compiler DLLs by full path from the folder of the module that holds this code.
 * The folder goes with the list to preloadLibraryList, and the callback given there does the
 * loading and reports failures.
 */
#include "utilities/shader_compiler_preload.h"

#include <windows.h>

#include <cstdio>

#include "utilities/library_preload.h"

namespace Glint {

namespace {
constexpr PreloadLibrary kLibraries[] = {
    {"dxil.dll", true},
    {"dxcompiler.dll", true},
};
constexpr DWORD kModulePathCapacity = 520;
} // namespace

bool rendererModuleFolder(std::filesystem::path& folder) {
    HMODULE module = nullptr;
    // The address of a function here picks the module, DLL or executable. The unchanged-refcount
    // flag means no FreeLibrary is owed for the handle.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&preloadShaderCompilerLibraries), &module)) {
        std::fprintf(stderr, "GetModuleHandleExW failed with error code 0x%lX\n", GetLastError());
        return false;
    }
    wchar_t path[kModulePathCapacity];
    const DWORD length = GetModuleFileNameW(module, path, kModulePathCapacity);
    // A return equal to the capacity means the path was cut; one that fits is at most 519
    // characters, without its terminator.
    if (length == 0 || length == kModulePathCapacity) {
        std::fprintf(stderr, "GetModuleFileNameW failed with error code 0x%lX\n", GetLastError());
        return false;
    }
    folder = folderOfModulePath(std::wstring(path, length));
    return true;
}

bool preloadShaderCompilerLibraries() {
    std::filesystem::path folder;
    if (!rendererModuleFolder(folder)) {
        return false;
    }
    return preloadLibraryList(folder, kLibraries, [](const std::filesystem::path& path, bool required) {
        // The handle is not kept or freed, so the library stays loaded.
        if (LoadLibraryW(path.c_str()) != nullptr) {
            return true;
        }
        if (required) {
            std::fprintf(stderr, "LoadLibraryW with path %ls failed with error code 0x%lX\n", path.c_str(),
                         GetLastError());
        }
        return false;
    });
}

} // namespace Glint
