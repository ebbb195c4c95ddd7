/*
 * Finds the folder of the renderer's module and runs the shared preload over an empty list, so
 * success here depends on finding the folder alone.
 */
#include "utilities/shader_compiler_preload.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "utilities/library_preload.h"

namespace Glint {

bool rendererModuleFolder(std::filesystem::path& folder) {
    // The function's address serves as a marker: it lies in the module this code was linked into,
    // which may be a shared library rather than the executable.
    folder = platform::module_folder(reinterpret_cast<const void*>(&preloadShaderCompilerLibraries));
    if (folder.empty()) {
        std::fprintf(stderr, "The folder of the renderer's module could not be found.\n");
        return false;
    }
    return true;
}

bool preloadShaderCompilerLibraries() {
    std::filesystem::path folder;
    if (!rendererModuleFolder(folder)) {
        return false;
    }
    // Shaders are SPIR-V compiled ahead of time: nothing to load here.
    constexpr std::span<const PreloadLibrary> kLibraries;
    // Static, so that the library objects outlive the call; a local vector would destroy them on
    // return.
    static std::vector<std::unique_ptr<platform::DynamicLibrary>> loaded;
    return preloadLibraryList(folder, kLibraries, [](const std::filesystem::path& path, bool required) {
        auto library = std::make_unique<platform::DynamicLibrary>();
        if (!library->open(path)) {
            if (required) {
                std::fprintf(stderr, "Loading %s failed: %s\n", path.c_str(), library->error().c_str());
            }
            return false;
        }
        loaded.push_back(std::move(library));
        return true;
    });
}

} // namespace Glint
