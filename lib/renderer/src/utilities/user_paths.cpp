/*
 * Works out where the renderer's per-user files live and makes that folder on demand. An empty
 * path stands for a host without such a folder and passes through each step: nothing is joined,
 * derived or created.
 */
#include "utilities/user_paths.h"

#include <cstdio>
#include <system_error>

#include "platform/platform.h"

namespace Glint {

std::filesystem::path getLocalAppDataFolder(std::string_view appId) {
    const std::filesystem::path base = platform::local_app_data_folder();
    if (base.empty()) {
        return {};
    }
    // Takes the id's bytes as UTF-8, so on Windows they don't go through the code page.
    return base / std::u8string_view(reinterpret_cast<const char8_t*>(appId.data()), appId.size());
}

// The reset comes first so that an empty folder leaves no paths of an earlier one behind.
void UserPaths::set(const std::filesystem::path& newFolder) {
    *this = {};
    folder = newFolder;
    if (folder.empty()) {
        return;
    }
    gamesPath = folder / "games";
    configurationPath = folder / "glint.json";
    inspectorLayoutPath = folder / "glint-imgui.ini";
    logPath = folder / "glint.log";
}

bool createUserFolder(const UserPaths& paths) {
    if (paths.isEmpty()) {
        return false;
    }
    std::error_code error;
    if (std::filesystem::is_directory(paths.folder, error)) {
        return true;
    }
    std::filesystem::create_directories(paths.folder, error);
    if (error || !std::filesystem::is_directory(paths.folder, error)) {
        std::fprintf(stderr, "Creating the folder %s failed: %s\n", paths.folder.string().c_str(),
                     error ? error.message().c_str() : "something else is at that path");
        return false;
    }
    return true;
}

} // namespace Glint
