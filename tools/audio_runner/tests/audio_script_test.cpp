// The runner's list file: how lines are read.
#include <string>

#include <gtest/gtest.h>

#include "audio_script.h"
#include "testsupport/files.h"

namespace brx::audio_runner::test {

namespace {

using brx::audio_runner::kMaxLineLength;

// Writes each list to a file and reads it back through read_script. The two lines of head are
// valid, so the line under test is number 3.
TEST(AudioScript, LinesUpToTheLimitAreReadAndALongerOneIsRefusedWithItsNumber) {
    const std::string head = "rate 32000\noutput 0x80200000 0x100\n";
    // Exactly 4096 characters with the '#'. Being a comment, it adds no command, so the accepted
    // cases can both expect one.
    const std::string longest = "#" + std::string(kMaxLineLength - 1, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::string error; // after "<path>:"; empty when the list is read
    };
    // The line with no end holds 32768 zeros as its second word, which would parse as the number
    // 0. The length limit is thus what must refuse it.
    const Case cases[] = {
        {"a comment of the longest length", head + longest + "\n0x02000000 0x00000010\n", ""},
        {"a last line without a newline", head + "0x02000000 0x00000010", ""},
        {"one character more", head + longest + "x\n0x02000000 0x00000010\n",
         "3: line longer than " + std::to_string(kMaxLineLength) + " characters"},
        {"a line with no end", head + "0x02000000 " + std::string(8 * kMaxLineLength, '0'),
         "3: line longer than " + std::to_string(kMaxLineLength) + " characters"},
    };
    const std::filesystem::path dir = xlate::test::fresh_dir("audio-script");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = dir / "test.list";
        xlate::test::write_text(file, c.text);
        brx::audio_runner::Script script;
        std::string error;
        const bool ok = brx::audio_runner::read_script(file, script, error);
        if (c.error.empty()) {
            ASSERT_TRUE(ok) << error;
            EXPECT_EQ(script.rate, 32000u);
            // An assertion that stops the test, because the next line indexes the first command.
            ASSERT_EQ(script.commands.size(), 1u);
            EXPECT_EQ(script.commands[0].w1, 0x10u);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(error, file.string() + ":" + c.error);
            EXPECT_TRUE(script.commands.empty());
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace

} // namespace brx::audio_runner::test
