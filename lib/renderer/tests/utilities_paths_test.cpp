// The renderer's per-user folder and the paths derived from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "testsupport/files.h"
#include "utilities/user_paths.h"

namespace Glint::test {
namespace {

using xlate::test::fresh_dir;
using xlate::test::write_text;

// Checks that the user paths follow from one folder, that the folder can be created on disk, and
// where its default location comes from. UserPaths::set only derives names, and createUserFolder
// is the separate step that touches the disk. The last test changes the process environment and
// puts it back.
TEST(UserPaths, DerivedFromTheFolderAndEmptyWithIt) {
    UserPaths paths;
    paths.set("/home/player/.local/share/glint");
    EXPECT_FALSE(paths.isEmpty());
    EXPECT_EQ(paths.gamesPath, "/home/player/.local/share/glint/games");
    EXPECT_EQ(paths.configurationPath, "/home/player/.local/share/glint/glint.json");
    EXPECT_EQ(paths.inspectorLayoutPath, "/home/player/.local/share/glint/glint-imgui.ini");
    EXPECT_EQ(paths.logPath, "/home/player/.local/share/glint/glint.log");

    // Set after a full folder, an empty one must clear the derived paths too, or files would land
    // relative to the working directory.
    paths.set("");
    EXPECT_TRUE(paths.isEmpty());
    EXPECT_TRUE(paths.configurationPath.empty());
    EXPECT_TRUE(paths.inspectorLayoutPath.empty());
    EXPECT_FALSE(createUserFolder(paths));
}

TEST(UserPaths, FolderIsCreatedWithItsParentsOrFoundExisting) {
    const std::filesystem::path base = fresh_dir("glint_user_folder");
    UserPaths paths;
    paths.set(base / "a" / "b" / "glint");
    EXPECT_TRUE(createUserFolder(paths));
    EXPECT_TRUE(std::filesystem::is_directory(paths.folder));
    // A folder that already exists counts as success.
    EXPECT_TRUE(createUserFolder(paths));

    // A file in the folder's place is no folder.
    UserPaths blocked;
    blocked.set(base / "file");
    write_text(blocked.folder, "x");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(createUserFolder(blocked));
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST(UserPaths, LocalAppDataFolderJoinsTheAppId) {
    const char* saved = std::getenv("XDG_DATA_HOME");
    // The text is copied because setenv may invalidate the pointer from getenv. An empty optional
    // keeps "unset" apart from "set to nothing", and the variable is restored before the check.
    const std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("XDG_DATA_HOME", "/srv/data", 1);
    const std::filesystem::path folder = getLocalAppDataFolder(kUserFolderName);
    if (previous) {
        setenv("XDG_DATA_HOME", previous->c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(folder, "/srv/data/glint");
}

} // namespace
} // namespace Glint::test
