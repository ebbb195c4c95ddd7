// Loading the native libraries of mods and checking their API version.
#include "xlate/mods/mod_library.h"

#include <system_error>

#include "xlate/file_name.h"
#include "xlate/mods/code_handles.h"
#include "xlate/mods/mod_context.h"

namespace xlate::mods {

// Defaulted here, where code_handles.h is included, because deleting an object through a
// unique_ptr needs its complete type.
ModHandle::ModHandle() = default;
ModHandle::~ModHandle() = default;
ModHandle::ModHandle(ModHandle&&) noexcept = default;
ModHandle& ModHandle::operator=(ModHandle&&) noexcept = default;

// Judges by the name alone, without touching the disk, and case counts: "foo.offline.xlm" passes,
// while "foo.xlm" and ".offline.xlm" do not.
bool is_offline_mod(const std::filesystem::path& mod_file) {
    const std::filesystem::path name = mod_file.filename();
    return name.extension() == ".xlm" && name.stem().extension() == ".offline" && !name.stem().stem().empty();
}

// Only the last extension changes, so "foo.offline.xlm" gives "foo.offline.dll" in the same
// folder.
std::filesystem::path offline_library_path(const std::filesystem::path& mod_file) {
    return std::filesystem::path(mod_file).replace_extension(".dll");
}

// Never returns null. A failure shows as a library that is not open, with the reason in error.
std::unique_ptr<LoadedLibrary> load_mod_library(const std::filesystem::path& path) {
    auto loaded = std::make_unique<LoadedLibrary>();
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) {
        const std::u8string name = path.u8string();
        loaded->error = std::string(name.begin(), name.end()) + ": absolute: " + error.message();
        return loaded;
    }
    if (!loaded->library.open(absolute, true)) {
        loaded->error = loaded->library.error();
        return loaded;
    }
    // The symbol is read as an int32_t variable, not called. Without it api_version keeps its
    // initial value, and check_api_version judges that.
    if (const void* version = loaded->library.symbol("xlate_api_version"); version != nullptr) {
        loaded->api_version = *static_cast<const int32_t*>(version);
    }
    return loaded;
}

// detail is written only for an unsupported version: 2 gives "2", while -1, the mark for no
// version, leaves it alone.
CodeModLoadError check_api_version(int32_t version, std::string& detail) {
    if (version == 1) {
        return CodeModLoadError::Good;
    }
    if (version == -1) {
        return CodeModLoadError::NoSpecifiedApiVersion;
    }
    detail = std::to_string(version);
    return CodeModLoadError::UnsupportedApiVersion;
}

CodeModLoadError load_native_library(ModHandle& mod, const NativeLibraryManifest& entry, std::string& detail) {
    const std::string file = entry.name + ".dll";
    // The manifest is the mod's: a name with a folder in it would load a
    // library from outside the mod's own folder.
    if (check_file_name(file) != FileNameError::None) {
        detail = file;
        return CodeModLoadError::FailedToLoadNativeLibrary;
    }
    // The mod owns the library from here on, even when a later check refuses it. The pointers put
    // in native_exports are good only while it stays loaded.
    mod.loaded_libraries.push_back(load_mod_library(mod.manifest.file_path.parent_path() / file));
    const LoadedLibrary& loaded = *mod.loaded_libraries.back();
    if (!loaded.library.is_open()) {
        detail = file;
        return CodeModLoadError::FailedToLoadNativeLibrary;
    }
    std::string version;
    if (const CodeModLoadError e = check_api_version(loaded.api_version, version); e != CodeModLoadError::Good) {
        // An unsupported version 2 of foo.dll reads "foo.dll:2"; a missing version names just the
        // file.
        detail = e == CodeModLoadError::UnsupportedApiVersion ? file + ":" + version : file;
        return e;
    }
    for (const std::string& name : entry.exports) {
        // Names are shared by all native libraries of the mod. emplace would silently keep the
        // first, so a second one is refused before it is looked up.
        if (mod.native_exports.contains(name)) {
            detail = name;
            return CodeModLoadError::DuplicateExport;
        }
        void* found = loaded.library.symbol(name.c_str());
        if (found == nullptr) {
            detail = entry.name + ":" + name;
            return CodeModLoadError::FailedToFindNativeExport;
        }
        mod.native_exports.emplace(name, reinterpret_cast<xlate_func_t*>(found));
    }
    return CodeModLoadError::Good;
}

// Clearing first keeps names from an earlier load from counting as duplicates. The first failing
// library ends the loop, and exports added before it remain in the map.
CodeModLoadError load_native_libraries(ModHandle& mod, std::string& detail) {
    mod.native_exports.clear();
    for (const NativeLibraryManifest& entry : mod.manifest.native_libraries) {
        if (const CodeModLoadError e = load_native_library(mod, entry, detail); e != CodeModLoadError::Good) {
            return e;
        }
    }
    return CodeModLoadError::Good;
}

} // namespace xlate::mods
