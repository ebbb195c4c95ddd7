// The steps of the shader-compiler preload that both hosts share.
#pragma once

#include <filesystem>
#include <functional>
#include <span>

namespace Glint {

struct PreloadLibrary {
    const char* fileName; // UTF-8
    bool required;
};

// The folder part of a module's file name: up to and including its last '\'
// or '/', empty when it has neither.
std::filesystem::path::string_type folderOfModulePath(const std::filesystem::path::string_type& modulePath);

// Loads each entry from `folder` in order. A required entry that `load`
// refuses (it prints why) ends the preload at once with false.
using PreloadLoader = std::function<bool(const std::filesystem::path& path, bool required)>;
bool preloadLibraryList(const std::filesystem::path& folder, std::span<const PreloadLibrary> list,
                        const PreloadLoader& load);

// The folder of the module holding the renderer's code. False, after a line
// on standard error, when it cannot be found.
bool rendererModuleFolder(std::filesystem::path& folder);

} // namespace Glint
