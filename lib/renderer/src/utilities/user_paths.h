// The renderer's per-user folder and the files it keeps there.
#pragma once

#include <filesystem>
#include <string_view>

namespace Glint {

// The renderer's folder name inside the per-user application-data folder.
inline constexpr std::string_view kUserFolderName = "glint";

// The per-user application-data folder joined with `appId`; empty when the
// host has none.
std::filesystem::path getLocalAppDataFolder(std::string_view appId);

struct UserPaths {
    std::filesystem::path folder;
    std::filesystem::path gamesPath;           // "games"
    std::filesystem::path configurationPath;   // "glint.json"
    std::filesystem::path inspectorLayoutPath; // "glint-imgui.ini"
    std::filesystem::path logPath;             // "glint.log"

    // Stores the folder and, when it is not empty, derives the four paths.
    void set(const std::filesystem::path& newFolder);
    bool isEmpty() const { return folder.empty(); }
};

// True when the folder exists as a directory or was created with its missing
// parents. False, with the host's reason on standard error, otherwise (also
// for empty paths, which create nothing).
bool createUserFolder(const UserPaths& paths);

} // namespace Glint
