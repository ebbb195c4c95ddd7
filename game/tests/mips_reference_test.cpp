// The MIPS reference harness: words cross in big-endian order both ways, and
// every way a run can go wrong is an error, never a short result.
#include <gtest/gtest.h>

#include <vector>

#include "testsupport/build_path.h"
#include "testsupport/mips_reference.h"

namespace brx::test {

namespace {

using xlate::test::MipsReferenceError;
using xlate::test::run_mips_reference_in;

constexpr const char* kProbe = "mips_reference_probe";

TEST(MipsReference, WordsCrossInBigEndianOrder) {
    const std::vector<uint32_t> input = {0, 0, 0x000000FF, 0x0000FFFF, 0x12345678, 0xFFFFFFFF};
    const auto run = run_mips_reference_in(xlate::test::build_path("BRX_MIPS_REFERENCE_DIR"), kProbe, input);
    ASSERT_EQ(run.error, MipsReferenceError::None) << mips_reference_error_text(run.error);
    EXPECT_EQ(run.words, (std::vector<uint32_t>{0x00000100, 0x00010000, 0x12345679, 0x00000000}));
}

TEST(MipsReference, LargeInputAndOutputDoNotStall) {
    // Far beyond a pipe's buffer in both directions at once.
    std::vector<uint32_t> input = {0, 0};
    for (uint32_t i = 0; i < 200000; i++) {
        input.push_back(i * 3);
    }
    const auto run = run_mips_reference_in(xlate::test::build_path("BRX_MIPS_REFERENCE_DIR"), kProbe, input);
    ASSERT_EQ(run.error, MipsReferenceError::None) << mips_reference_error_text(run.error);
    ASSERT_EQ(run.words.size(), 200000u);
    EXPECT_EQ(run.words[199999], 199999u * 3 + 1);
}

TEST(MipsReference, FailedRunsAreErrors) {
    struct Case {
        const char* name;
        std::vector<uint32_t> input;
        MipsReferenceError error;
        int status;
    };
    const Case cases[] = {
        {kProbe, {7, 0, 1}, MipsReferenceError::ExitStatus, 7},
        {kProbe, {0, 3, 1}, MipsReferenceError::PartialWord, 0},
        // The probe needs two header words: a short input ends it with the I/O status.
        {kProbe, {0}, MipsReferenceError::ExitStatus, 3},
        {"no_such_reference", {}, MipsReferenceError::ReferenceMissing, 0},
        {"../reference/mips_reference_probe", {}, MipsReferenceError::InvalidName, 0},
        {"", {}, MipsReferenceError::InvalidName, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "name \"" << c.name << "\", " << c.input.size() << " words");
        const auto run = run_mips_reference_in(xlate::test::build_path("BRX_MIPS_REFERENCE_DIR"), c.name, c.input);
        EXPECT_EQ(run.error, c.error) << mips_reference_error_text(run.error);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(run.words.empty());
    }
}

} // namespace

} // namespace brx::test
