/*
 * Checks that version texts are parsed strictly and written back unchanged. A text needs three
 * numbers from 0 to 65535, and whatever follows the third must be empty or a label starting with
 * '-' or '+'. The label is kept with its sign, so writing a version and parsing the result gives
 * an equal one.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "xlate/version.h"

namespace xlate::test {

namespace {

using xlate::Version;

struct ParseCase {
    const char* text;
    std::optional<Version> expected; // nullopt: the text is invalid
};

TEST(Version, FromStringAcceptsOnlyWellFormedTexts) {
    // Leading zeros are dropped, so "007.08.09-x" gives 7, 8, 9, and a lone "-" is a label. 65535
    // passes where 65536 fails, and a number too long for any integer type must fail too, not wrap
    // around.
    const ParseCase cases[] = {
        {"1.2.3", Version(1, 2, 3)},
        {"1.2.3-rc.1", Version(1, 2, 3, "-rc.1")},
        {"1.2.3+build", Version(1, 2, 3, "+build")},
        {"0.0.65535", Version(0, 0, 65535)},
        {"65535.65535.0", Version(65535, 65535, 0)},
        {"007.08.09-x", Version(7, 8, 9, "-x")},
        {"1.2.3-", Version(1, 2, 3, "-")},
        {"", std::nullopt},
        {"1", std::nullopt},
        {"1.", std::nullopt},
        {"1.2", std::nullopt},
        {"1..3", std::nullopt},
        {".1.2", std::nullopt},
        {"1.2.", std::nullopt},
        {"1.2.x", std::nullopt},
        {"1.2.-beta", std::nullopt},
        {"1.2.3x", std::nullopt},
        {"1.2.3.4", std::nullopt},
        {"a.2.3", std::nullopt},
        {"1.b.3", std::nullopt},
        {"-1.2.3", std::nullopt},
        {"1.2.65536", std::nullopt},
        {"65536.0.0", std::nullopt},
        {"0.99999999999999999999.0", std::nullopt},
    };
    // A value no case expects, so a failed parse that writes even part of its result is noticed.
    const Version untouched(9, 9, 9, "+sentinel");
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.text);
        Version out = untouched;
        const bool ok = Version::from_string(c.text, out);
        EXPECT_EQ(ok, c.expected.has_value());
        EXPECT_EQ(out, c.expected.value_or(untouched));
    }
}

TEST(Version, ToStringAppendsTheLabelAsStoredAndParsesBack) {
    const std::pair<Version, const char*> cases[] = {
        {Version(0, 1, 2), "0.1.2"},
        {Version(1, 0, 0, "-beta"), "1.0.0-beta"},
        {Version(10, 20, 30, "+build.7"), "10.20.30+build.7"},
        {Version(65535, 0, 65535, "-rc.1+meta"), "65535.0.65535-rc.1+meta"},
    };
    for (const auto& [version, text] : cases) {
        EXPECT_EQ(version.to_string(), text);
        Version parsed;
        ASSERT_TRUE(Version::from_string(version.to_string(), parsed)) << text;
        EXPECT_EQ(parsed, version);
    }
}

} // namespace

} // namespace xlate::test
