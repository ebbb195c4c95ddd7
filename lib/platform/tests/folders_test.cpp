/*
 * Checks three folder lookups: the per-user data folder, the program's own folder and the folder
 * of the module that holds an address. The first depends on environment variables, so its fixture
 * saves them before each test and restores them afterwards. The other two are compared with the
 * build folder, with each other and with the C library's location.
 */
#include "platform/platform.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace platform::test {

namespace {

// Puts the variables back as the test found them.
class SavedEnvironment : public ::testing::Test {
protected:
    void SetUp() override {
        for (Saved& s : saved_) {
            if (const char* v = std::getenv(s.name)) {
                // Copied into a string because a later setenv or unsetenv may invalidate the
                // pointer from getenv. A variable that is not set leaves the value empty, and
                // TearDown then removes it again.
                s.value = v;
            }
        }
    }
    void TearDown() override {
        for (const Saved& s : saved_) {
            set(s.name, s.value ? std::optional<const char*>(s.value->c_str()) : std::nullopt);
        }
    }
    // No value removes the variable, which is a different case from setting it to an empty text.
    static void set(const char* name, std::optional<const char*> value) {
        if (value) {
            setenv(name, *value, 1);
        } else {
            unsetenv(name);
        }
    }

private:
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    Saved saved_[2] = {{"XDG_DATA_HOME", std::nullopt}, {"HOME", std::nullopt}};
};

using LocalAppDataFolder = SavedEnvironment;

TEST_F(LocalAppDataFolder, FollowsTheXdgDataHomeRules) {
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    // Copied into a path at once, since getpwuid returns static storage that a later call may
    // overwrite.
    const std::filesystem::path account_share = std::filesystem::path(pw->pw_dir) / ".local/share";

    struct Case {
        std::optional<const char*> xdg_data_home;
        std::optional<const char*> home;
        std::filesystem::path expected;
    };
    // An absolute XDG_DATA_HOME wins and is used as it is. Otherwise .local/share is added to HOME
    // if that is absolute, or else to the account's home: "relative/data" with "/home/pat" gives
    // "/home/pat/.local/share".
    const Case cases[] = {
        {"/srv/data", "/home/pat", "/srv/data"},
        {"relative/data", "/home/pat", "/home/pat/.local/share"},
        {"", "/home/pat", "/home/pat/.local/share"},
        {std::nullopt, "/home/pat", "/home/pat/.local/share"},
        // Without a usable HOME the account's home folder stands in.
        {std::nullopt, std::nullopt, account_share},
        {std::nullopt, "relative/home", account_share},
        {"relative/data", "", account_share},
    };
    for (const Case& c : cases) {
        set("XDG_DATA_HOME", c.xdg_data_home);
        set("HOME", c.home);
        EXPECT_EQ(platform::local_app_data_folder(), c.expected)
            << "XDG_DATA_HOME=" << c.xdg_data_home.value_or("(unset)") << " HOME=" << c.home.value_or("(unset)");
    }
}

TEST(ProgramFolder, IsTheFolderOfTheTestBinary) {
    const char* build_dir = std::getenv("BRX_TEST_BUILD_DIR");
    if (build_dir == nullptr) {
        GTEST_SKIP() << "BRX_TEST_BUILD_DIR is set when the tests run through ctest";
    }
    const std::filesystem::path folder = platform::program_folder();
    ASSERT_FALSE(folder.empty());
    // equivalent compares the folders on disk rather than their spelling, so links in either path
    // do not matter. It reports an error for paths that do not exist, hence the check for an empty
    // folder first.
    EXPECT_TRUE(std::filesystem::equivalent(folder, std::filesystem::path(build_dir) / "lib/platform"));
}

TEST(ModuleFolder, IsTheFolderOfTheModuleHoldingTheCode) {
    // The loader names the executable by argv[0], which ctest gives relative
    // or bare at times; the answer is the program folder all the same.
    EXPECT_EQ(platform::module_folder(reinterpret_cast<const void*>(&platform::program_folder)),
              platform::program_folder());
    // getenv lives in the C library, so its address must lead to that library's folder and not to
    // the program's.
    const std::filesystem::path libc = platform::module_folder(reinterpret_cast<const void*>(&std::getenv));
    EXPECT_TRUE(libc.is_absolute()) << libc;
    EXPECT_TRUE(std::filesystem::exists(libc / "libc.so.6")) << libc;
    // Heap memory belongs to no module.
    const auto heap = std::make_unique<int>(0);
    EXPECT_TRUE(platform::module_folder(heap.get()).empty());
}

} // namespace

} // namespace platform::test
