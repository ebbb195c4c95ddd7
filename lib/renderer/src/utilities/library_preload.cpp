/*
 * Splits the folder off a module's path and runs a list of libraries through a caller's loader,
 * whose refusal matters only for required entries.
 */
#include "utilities/library_preload.h"

#include <algorithm>

namespace Glint {

std::filesystem::path::string_type folderOfModulePath(const std::filesystem::path::string_type& modulePath) {
    const auto slash = modulePath.find_last_of(std::filesystem::path::string_type::value_type('/'));
    const auto backslash = modulePath.find_last_of(std::filesystem::path::string_type::value_type('\\'));
    std::size_t cut = std::filesystem::path::string_type::npos;
    // npos is the largest size_t, so std::max would pick it if one separator were missing; hence
    // it runs only with both found. `C:\a/b.dll` has them at 2 and 4, which gives `C:\a/`.
    if (slash != cut && backslash != cut) {
        cut = std::max(slash, backslash);
    } else {
        cut = slash != cut ? slash : backslash;
    }
    return cut == std::filesystem::path::string_type::npos ? std::filesystem::path::string_type()
                                                           : modulePath.substr(0, cut + 1);
}

bool preloadLibraryList(const std::filesystem::path& folder, std::span<const PreloadLibrary> list,
                        const PreloadLoader& load) {
    for (const PreloadLibrary& library : list) {
        // Read as UTF-8 through char8_t, since Windows would take a plain char path in the
        // system's code page.
        const std::u8string_view name(reinterpret_cast<const char8_t*>(library.fileName));
        const std::filesystem::path path = folder.empty() ? std::filesystem::path(name) : folder / name;
        if (!load(path, library.required) && library.required) {
            return false;
        }
    }
    return true;
}

} // namespace Glint
