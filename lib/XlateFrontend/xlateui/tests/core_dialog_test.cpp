// The open-file dialog without zenity on PATH: a cancel for the callback,
// once, and one line saying why.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>

#include "testsupport/files.h"
#include "xlateui/program_config.h"

namespace xlateui::test {
namespace {

TEST(FileDialog, WithoutZenityTheCallbackGetsNothingAndOneLineSaysWhy) {
    const char* old = std::getenv("PATH");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    // The fresh directory becomes the whole PATH, so zenity is not found even on a machine that
    // has it installed.
    setenv("PATH", xlate::test::fresh_dir("xlateui_no_zenity").c_str(), 1);
    int calls = 0;
    // Both results start as the opposite of a cancel, true and "unset", so the checks pass only if
    // the callback wrote them.
    bool chosen = true;
    std::filesystem::path path = "unset";
    testing::internal::CaptureStderr();
    open_file_dialog([&](bool c, const std::filesystem::path& p) {
        calls++;
        chosen = c;
        path = p;
    });
    const std::string lines = testing::internal::GetCapturedStderr();
    // PATH is put back before the checks.
    setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(path, std::filesystem::path());
    EXPECT_THAT(lines, testing::MatchesRegex("\\[brx\\]\\[ui\\] the file dialog failed: zenity could not be started: "
                                             "[^\n]*\n"));
}

} // namespace
} // namespace xlateui::test
