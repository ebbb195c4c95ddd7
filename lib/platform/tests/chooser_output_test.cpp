/*
 * Feeds text in the form a file chooser prints to the two parsers and compares the paths that come
 * back. One parser yields a single path or none; the other sorts the text into chosen paths and
 * unusable pieces.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::test {

namespace {

struct OneCase {
    const char* output;
    const char* chosen; // "" for none
};

TEST(ChooserOutput, OneFileIsTheFirstLineWhenAbsolute) {
    // Only the first line counts: when it is empty or relative the answer is none, even if an
    // absolute path follows.
    const OneCase cases[] = {
        {"/home/p/game.z64\n", "/home/p/game.z64"},
        {"/home/p/game.z64", "/home/p/game.z64"},
        {"/a b/c\n/second\n", "/a b/c"},
        {"relative.z64\n", ""},
        {"\n/after/an/empty/line\n", ""},
        {"", ""},
    };
    for (const OneCase& c : cases) {
        EXPECT_EQ(chosen_path_from_output(c.output), std::filesystem::path(c.chosen)) << c.output;
    }
}

struct SeveralCase {
    const char* output;
    std::vector<std::string> chosen;
    std::vector<std::string> unusable;
};

TEST(ChooserOutput, SeveralFilesTellContinuedLinesApart) {
    // A line without a leading slash continues the path before it. In "/m/a.xlm\n\n/m/b.xlm\n" the
    // empty second line does so, which makes "/m/a.xlm\n" one unusable name.
    const SeveralCase cases[] = {
        {"/m/a.xlm\n/m/b c.glz\n", {"/m/a.xlm", "/m/b c.glz"}, {}},
        // A path holding a newline prints as two lines; it cannot be opened.
        {"/m/odd\nname.zip\n/m/c.zip", {"/m/c.zip"}, {"/m/odd\nname.zip"}},
        {"relative\n/m/a.xlm\n", {"/m/a.xlm"}, {"relative"}},
        {"/m/a.xlm\n\n/m/b.xlm\n", {"/m/b.xlm"}, {"/m/a.xlm\n"}},
        {"\n\n", {}, {}},
    };
    for (const SeveralCase& c : cases) {
        std::vector<std::filesystem::path> chosen;
        std::vector<std::string> unusable;
        chosen_paths_from_output(c.output, chosen, unusable);
        EXPECT_EQ(chosen, std::vector<std::filesystem::path>(c.chosen.begin(), c.chosen.end())) << c.output;
        EXPECT_EQ(unusable, c.unusable) << c.output;
    }
}

} // namespace

} // namespace platform::test
