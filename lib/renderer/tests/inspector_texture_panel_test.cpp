// The replacement panel's decisions: which pack states refuse a manual
// replacement, how a chosen file becomes a path of the pack, and the hash
// text that is shown and copied.
#include <filesystem>

#include <gtest/gtest.h>

#include "inspector/texture_replacement_panel.h"
#include "testsupport/files.h"

namespace Glint::test {

namespace {

TEST(TextureReplacementPanel, ReplacingNeedsOneFolderWithACurrentDatabase) {
    struct Case {
        bool singleFolder;
        uint32_t hashVersion;
        ReplaceRefusal expected;
    };
    const Case cases[] = {{false, 5, ReplaceRefusal::DirectoryOnly},
                          {false, 4, ReplaceRefusal::DirectoryOnly},
                          {true, 4, ReplaceRefusal::Outdated},
                          {true, 0, ReplaceRefusal::Outdated},
                          {true, 5, ReplaceRefusal::Allowed}};
    for (const Case& c : cases) {
        EXPECT_EQ(replaceRefusal(c.singleFolder, c.hashVersion), c.expected) << c.singleFolder << c.hashVersion;
    }
}

TEST(TextureReplacementPanel, AChosenFileBecomesAPathOfThePackFolder) {
    const std::filesystem::path root = xlate::test::fresh_dir("texture_panel");
    std::filesystem::create_directories(root / "pack" / "sub");
    std::filesystem::create_directories(root / "elsewhere");
    struct Case {
        std::filesystem::path folder;
        std::filesystem::path chosen;
        std::string expected;
    };
    const Case cases[] = {
        {root / "pack", root / "pack" / "sub" / "a.png", "sub/a.png"},
        {root / "pack" / "sub" / "..", root / "pack" / "b.dds", "b.dds"},
        {root / "pack", root / "elsewhere" / "c.png", "../elsewhere/c.png"},
        {"", root / "pack" / "d.png", ""}, // no pack folder to be relative to
    };
    for (const Case& c : cases) {
        EXPECT_EQ(packRelativePath(c.folder, c.chosen), c.expected) << c.chosen;
    }
}

TEST(TextureReplacementPanel, HashesShowAsSixteenLowerCaseDigits) {
    EXPECT_EQ(textureHashText(26), "000000000000001a");
    EXPECT_EQ(textureHashText(0xABCDEF0123456789ull), "abcdef0123456789");
}

} // namespace

} // namespace Glint::test
