#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>

#include "render_context.h"
#include "testsupport/files.h"

namespace brx::test {

// The renderer's folder cannot be made under a data folder that is a file:
// the factory's exception passes on after its line, and no "done" line
// claims a context.
TEST(RenderContextFactory, AnExceptionFromTheRendererIsNamedAndPassedOn) {
    const std::filesystem::path dir = xlate::test::fresh_dir("render_context_factory");
    const std::filesystem::path blocked = dir / "data";
    xlate::test::write_text(blocked, "not a folder");
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("XDG_DATA_HOME", blocked.c_str(), 1);

    ::testing::internal::CaptureStderr();
    EXPECT_THROW(create_render_context(nullptr, kestrel::kNoWindow, false), std::filesystem::filesystem_error);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, ::testing::StartsWith("[brx] create_render_context (Glint)...\n"
                                           "[brx] render context EXCEPTION: "));
    EXPECT_THAT(err, ::testing::Not(::testing::HasSubstr("create_render_context done")));

    if (previous != nullptr) {
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
    std::filesystem::remove_all(dir);
}

} // namespace brx::test
