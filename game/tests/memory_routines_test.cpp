// Byte clear and copy against a byte-wise reference over every alignment and
// overlap, the random generator's sequences, and the vertical scale store.
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "game/system_library/addresses.h"
#include "game/system_library/memory.h"
#include "game/system_library/vi_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::Rdram;
using xlate::test::sx;

// Arguments in a0..a3.
// A scratch area with room on both sides for stray writes to show.
constexpr uint32_t kArea = 0x80100000;
// Every range used on this area must end inside it. The tightest case is the random copy test,
// where offset 0xFF plus length 0xFF ends at 0x1FE.
constexpr uint32_t kAreaSize = 0x200;

// The same seed yields the same bytes, since the standard fixes the output of mt19937, so a
// failing run can be repeated exactly.
std::vector<uint8_t> pattern(std::size_t size, uint32_t seed) {
    std::mt19937 gen(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(gen());
    }
    return bytes;
}

// What an overlap-tolerant byte move leaves in the area.
std::vector<uint8_t> reference_move(std::vector<uint8_t> area, uint32_t src_off, uint32_t dst_off, int32_t length) {
    // A negative length would become a huge size_t in the cast below, so zero and negative lengths
    // leave the area as it was.
    if (length > 0) {
        std::memmove(area.data() + dst_off, area.data() + src_off, static_cast<std::size_t>(length));
    }
    return area;
}

// One instance serves many runs. Each run refills the whole area first, so no bytes carry over
// from the run before.
class CopyCheck {
public:
    // Copies within the area and compares all of it with the reference.
    void run(uint32_t src_off, uint32_t dst_off, int32_t length, uint32_t seed) {
        const std::vector<uint8_t> before = pattern(kAreaSize, seed);
        ram_.set_bytes(kArea, before);
        // The source comes first and the destination second, the reverse of memmove.
        const auto r = call(func_80012CA0, ram_,
                            regs(sx(kArea + src_off), sx(kArea + dst_off), sx(static_cast<uint32_t>(length))));
        SCOPED_TRACE(testing::Message() << "src +" << src_off << " dst +" << dst_off << " length " << length);
        // The destination is expected back even when the length is zero or negative.
        EXPECT_EQ(r.v0, sx(kArea + dst_off));
        // Comparing the whole area, not just the destination, also catches writes before or after
        // the range.
        EXPECT_EQ(ram_.bytes(kArea, kAreaSize), reference_move(before, src_off, dst_off, length));
    }

private:
    Rdram ram_;
};

TEST(ByteCopy, MatchesAByteMoveForEveryAlignmentAndOverlap) {
    CopyCheck check;
    const int32_t lengths[] = {0, 1, 2, 3, 4, 5, 7, 8, 11, 12, 15, 16, 17, 31, 32, 33, 47, 63, 64, 65, 100};
    uint32_t seed = 1;
    for (uint32_t src_align = 0; src_align < 4; src_align++) {
        // Shifts of both signs put the destination below and above the source, in every relative
        // word alignment, and shift 0 copies a range onto itself. Destinations run from 0x36 to
        // 0x4D, so the longest copy ends at 0xB1.
        for (int32_t shift = -10; shift <= 10; shift++) {
            const uint32_t src_off = 0x40 + src_align;
            const uint32_t dst_off = static_cast<uint32_t>(static_cast<int32_t>(src_off) + shift);
            for (const int32_t length : lengths) {
                check.run(src_off, dst_off, length, seed++);
            }
        }
    }
}

TEST(ByteCopy, MatchesAByteMoveOverRandomRanges) {
    CopyCheck check;
    std::mt19937 gen(20240611);
    for (int i = 0; i < 2000; i++) {
        const uint32_t src_off = gen() % 0x100;
        const uint32_t dst_off = gen() % 0x100;
        const int32_t length = static_cast<int32_t>(gen() % 0x100);
        check.run(src_off, dst_off, length, static_cast<uint32_t>(i));
    }
}

// With the destination 4 above the source, a plain ascending byte loop would read bytes it had
// already overwritten and leave 1 2 3 4 1 2 3 4 1 2. The second copy goes 4 down, where a
// descending loop would fail in the same way.
TEST(ByteCopy, OverlappingTenBytesMoveIntactBothWays) {
    constexpr uint8_t kSource[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    const std::vector<uint8_t> ten(kSource, kSource + 10);
    Rdram ram;
    ram.set_bytes(0x80100000, kSource);
    call(func_80012CA0, ram, regs(sx(0x80100000), sx(0x80100004), 10));
    EXPECT_EQ(ram.bytes(0x80100004, 10), ten);

    // The first copy changed bytes 4 to 13, so the source is laid down again.
    ram.set_bytes(0x80100000, kSource);
    call(func_80012CA0, ram, regs(sx(0x80100004), sx(0x80100000), 10));
    EXPECT_EQ(ram.bytes(0x80100000, 10), std::vector<uint8_t>(kSource + 4, kSource + 14));
}

TEST(ByteCopy, NegativeLengthOrSameRangeCopiesNothing) {
    CopyCheck check;
    check.run(0x10, 0x20, -1, 7);
    check.run(0x10, 0x20, INT32_MIN, 8);
    check.run(0x13, 0x13, 40, 9);
}

TEST(ByteClear, ClearsExactlyTheRangeAtEveryAlignmentAndLength) {
    Rdram ram;
    for (uint32_t align = 0; align < 8; align++) {
        for (int32_t length = -3; length <= 100; length++) {
            SCOPED_TRACE(testing::Message() << "align " << align << " length " << length);
            ram.fill(kArea, kAreaSize, 0xAA);
            const uint32_t start = kArea + 0x40 + align;
            call(func_800120C0, ram, regs(sx(start), sx(static_cast<uint32_t>(length))));
            std::vector<uint8_t> expected(kAreaSize, 0xAA);
            // For lengths of zero or less this loop does not run, and the area must stay all 0xAA.
            for (int32_t i = 0; i < length; i++) {
                expected[0x40 + align + static_cast<uint32_t>(i)] = 0;
            }
            // ASSERT ends the test at the first mismatch, rather than reporting hundreds of
            // further combinations.
            ASSERT_EQ(ram.bytes(kArea, kAreaSize), expected);
        }
    }
}

// The expected values follow (4s + 2)(4s + 3) / 4 in 32-bit arithmetic: seed 0 gives 2 * 3 / 4 =
// 1, then 6 * 7 / 4 = 0xA. Seed 0x80000000 loses its top bit in 4s and so repeats the sequence of
// seed 0.
TEST(RandomGenerator, SequencesFromKnownSeeds) {
    struct Case {
        uint32_t seed;
        uint32_t values[4];
    };
    // 0x80000000 and 0xFFFFFFFF wrap in 4s + 2.
    const Case cases[] = {
        {0x00000000, {0x1, 0xA, 0x1C3, 0xC72F4}},
        {0xFFFFFFFF, {0x0, 0x1, 0xA, 0x1C3}},
        {0x80000000, {0x1, 0xA, 0x1C3, 0xC72F4}},
        {0x12345678, {0x12D91159, 0x16791A82, 0x16E82C9B, 0x055F766C}},
    };
    Rdram ram;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seed 0x" << std::hex << c.seed);
        // The seed is stored once per case. Each later call continues from the word the previous
        // call left, which must equal the value it returned.
        ram.set_u32(brx::syslib::kRandomSeed, c.seed);
        for (const uint32_t expected : c.values) {
            EXPECT_EQ(call(func_80011BF0, ram, {}).v0, expected);
            EXPECT_EQ(ram.u32(brx::syslib::kRandomSeed), expected);
        }
    }
}

TEST(VerticalScale, StoresTheFactorAndMarksOnlyTheNextContext) {
    using namespace brx::syslib;
    Rdram ram;
    const uint32_t next = kViContextBlock.at(1);
    xlate::write(ram, kViCurrentContext, kViContexts);
    xlate::write(ram, kViNextContext, next);
    // Two flags are set beforehand so that the check below can tell adding the Y scale flag from
    // overwriting the field.
    xlate::write(ram, next, ViContext::flags, kViFlagBlank | kViFlagXScale);
    CallArgs args;
    args.f12 = 0.75f;
    call(func_80013D00, ram, args);
    EXPECT_EQ(xlate::read(ram, next, ViContext::y_factor), 0.75f);
    EXPECT_EQ(xlate::read(ram, next, ViContext::flags), kViFlagBlank | kViFlagXScale | kViFlagYScale);
    // The test never writes these two fields of the current context, so they must still read as
    // zero after the call.
    EXPECT_EQ(xlate::read(ram, kViContexts, ViContext::flags), 0);
    EXPECT_EQ(xlate::read(ram, kViContexts, ViContext::y_factor), 0.0f);
}

} // namespace

} // namespace brx::test
