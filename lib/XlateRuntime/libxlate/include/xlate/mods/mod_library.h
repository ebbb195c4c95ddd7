// Native libraries of mods: an offline-translated mod's code and the native
// libraries a manifest lists. Loading one never throws; a failure is a
// CodeModLoadError with its detail.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "xlate/mods/errors.h"

namespace xlate::mods {

struct ModHandle;
struct NativeLibraryManifest;

// One loaded module; destroying it unloads the module.
struct LoadedLibrary {
    platform::DynamicLibrary library;
    int32_t api_version = -1; // "xlate_api_version", or -1 when it has none
    std::string error;        // why the module did not load, naming its path
};

// A mod file named "<x>.offline.xlm" was translated ahead of time: its code
// is the library "<x>.offline.dll" beside it.
bool is_offline_mod(const std::filesystem::path& mod_file);
std::filesystem::path offline_library_path(const std::filesystem::path& mod_file);

// The path made absolute, the module loaded (its own folder searched for its
// dependencies) and its API version read. Never null; `library.is_open()`
// says whether it loaded.
std::unique_ptr<LoadedLibrary> load_mod_library(const std::filesystem::path& path);

// 1 is Good; -1 is NoSpecifiedApiVersion, leaving `detail`; any other value is
// UnsupportedApiVersion with the value in decimal.
CodeModLoadError check_api_version(int32_t version, std::string& detail);

// "<name>.dll" beside the mod's file: appended to the mod's libraries before
// any check, then its API version checked and each listed export entered in
// the mod's native export table. A name that is not a plain file name loads
// nothing.
CodeModLoadError load_native_library(ModHandle& mod, const NativeLibraryManifest& entry, std::string& detail);

// Every library of the manifest in order, into an emptied export table, so
// the exports of all of a mod's libraries stay reachable; the first error ends it.
CodeModLoadError load_native_libraries(ModHandle& mod, std::string& detail);

} // namespace xlate::mods
