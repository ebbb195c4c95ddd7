// The file dialogs on Linux, with a scripted stand-in for zenity first on
// PATH that keeps its contract: arguments in, the chosen path on standard
// output, status 0 for a choice and 1 for a cancel.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

#include "held_file_dialog.h"
#include "testsupport/files.h"
#include "utilities/file_dialog.h"

namespace Glint::test {
namespace {

using testing::HasSubstr;
using xlate::test::fresh_dir;
using xlate::test::read_text;
using xlate::test::write_text;

class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fresh_dir("glint_file_dialog");
        const char* path = std::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        std::filesystem::create_directory(folder_ / "bin");
        usePath(folder_ / "bin");
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }
    void usePath(const std::filesystem::path& first) { setenv("PATH", (first.string() + ":" + savedPath_).c_str(), 1); }

    // A stand-in that records its arguments one a line, then runs `body`.
    void script(const std::string& body) {
        const std::filesystem::path path = folder_ / "bin" / "zenity";
        write_text(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (folder_ / "args").string() + "'\n" + body + "\n");
        chmod(path.c_str(), 0755);
    }
    std::string arguments() const { return read_text(folder_ / "args"); }

    std::filesystem::path folder_;
    std::string savedPath_;
};

TEST_F(FileDialogTest, ChoiceComesBackAndEachDialogAsksForItsKind) {
    const std::vector<FileFilter> filters = {{"Texture packs", "glz, zip"}, {"Any | all", ""}};
    script("printf '/home/player/packs/my pack.glz\\n'");
    EXPECT_EQ(FileDialog::openFile(filters), "/home/player/packs/my pack.glz");
    EXPECT_EQ(arguments(),
              "--file-selection\n--file-filter=Texture packs | *.glz *.zip\n--file-filter=Any / all | *\n");

    EXPECT_EQ(FileDialog::saveFile({{"Scene presets", "json"}}), "/home/player/packs/my pack.glz");
    EXPECT_EQ(arguments(), "--file-selection\n--save\n--file-filter=Scene presets | *.json\n");

    EXPECT_EQ(FileDialog::pickFolder(), "/home/player/packs/my pack.glz");
    EXPECT_EQ(arguments(), "--file-selection\n--directory\n");
    EXPECT_FALSE(FileDialog::isOpen());
}

TEST_F(FileDialogTest, CancelledDialogGivesAnEmptyPathAndClearsTheFlag) {
    // The stand-in waits on a FIFO, so the test sees the flag while it is open.
    HeldFileDialog dialog(folder_ / "held");
    EXPECT_TRUE(FileDialog::isOpen());
    EXPECT_TRUE(dialog.release()) << "the stand-in never opened its end";
    EXPECT_EQ(dialog.chosen(), "");
    EXPECT_FALSE(FileDialog::isOpen());
}

TEST_F(FileDialogTest, FailuresGiveAnEmptyPath) {
    const struct {
        const char* body;
        const char* message;
    } cases[] = {
        {"exit 5", "zenity ended with status 5"},
        {"printf 'relative/path\\n'", ""},
        {"printf '\\n'", ""},
        {"kill -9 $$", "zenity ended with status -1"},
        // Far more than a path: refused, and the child is never left blocked.
        {"head -c 1000000 /dev/zero", "wrote more than a path"},
    };
    for (const auto& c : cases) {
        script(c.body);
        testing::internal::CaptureStderr();
        EXPECT_EQ(FileDialog::pickFolder(), "") << c.body;
        EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.message)) << c.body;
        EXPECT_FALSE(FileDialog::isOpen());
    }
    // No zenity anywhere: PATH holds only an empty folder.
    setenv("PATH", (folder_ / "empty").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(FileDialog::openFile({}), "");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("could not be started"));
}

TEST(FileDialogKit, InitialisationNeedsNothingHere) {
    EXPECT_TRUE(FileDialog::initialize());
    EXPECT_EQ(FileDialog::error(), "");
    FileDialog::shutdown();
}

} // namespace
} // namespace Glint::test
