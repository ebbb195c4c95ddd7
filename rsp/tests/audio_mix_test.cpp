// Mix, interleave and the pole filter.

#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "audio_ucode_harness.h"

namespace brx::audio_ucode::test {
namespace {

constexpr uint32_t kMixState = 0x80370000;
constexpr uint32_t kCoefficients = 0x80370100;
constexpr uint16_t kA = 0x000, kB = 0x100, kC = 0x200;

// Alternating signs and a growing size give the samples distinct values, so a swapped or skipped
// one shows. wave(16, 100) starts 100, -2211, 4722; large terms wrap in the cast to 16 bits, as
// its last one does, from -34565 to 30971.
std::vector<int16_t> wave(std::size_t n, int seed) {
    std::vector<int16_t> v(n);
    for (std::size_t i = 0; i < n; i++) {
        v[i] = static_cast<int16_t>(seed + 2311 * static_cast<int>(i) * ((i & 1) ? -1 : 1));
    }
    return v;
}

class AudioMix : public AudioUcodeTest {
protected:
    std::vector<int16_t> at(uint16_t offset, std::size_t n) { return dmem_samples(kSampleBase + offset, n); }
    void put(uint16_t offset, const std::vector<int16_t>& v) { set_dmem_samples(kSampleBase + offset, v); }

    // Filters through the whole command path: the coefficients go to RDRAM, 32 bytes of them are
    // loaded into DMEM, and the filter runs from in to out with its state at kMixState. The first
    // eight entries of rows are row A, which weighs the older history sample, and the last eight
    // are row B, which weighs the newer one. count is in bytes.
    uint32_t pole(uint8_t flags, uint16_t gain, uint16_t count, const std::array<int16_t, 16>& rows,
                  uint16_t in = kA, uint16_t out = kB) {
        for (int i = 0; i < 16; i++) {
            ram.set_u16(kCoefficients + 2 * i, static_cast<uint16_t>(rows[i]));
        }
        // The code book is loaded again on each call because the filter leaves row B scaled in
        // DMEM; a second run on the same copy would start from scaled coefficients.
        return run({cmd_load_code_book(32, kCoefficients), cmd_set_buffers(in, out, count),
                    cmd_pole_filter(flags, gain, kMixState)});
    }
};

TEST_F(AudioMix, MixAddsTheInputTimesTheGainRoundedOnce) {
    struct Case {
        uint16_t gain;
        int16_t out, in, expected;
    };
    // Gains are signed with 15 fraction bits. In the second case 1000 * 0x7FFF - 2000 * 0x5A82 is
    // -13573000; adding 0x4000 and shifting right by 15 gives -414. The last two leave the sample
    // range and saturate.
    const Case cases[] = {
        {0x7FFF, 0, 0x1000, 0x1000},
        {0x5A82, 1000, -2000, -414},
        {0xDA83, -1234, 3000, -2113},
        {0x7FFF, 30000, 30000, 32767},
        {0x8000, -30000, 30000, -32768},
    };
    for (const Case& c : cases) {
        reset_dmem();
        put(kA, std::vector<int16_t>(16, c.in));
        put(kB, std::vector<int16_t>(16, c.out));
        ASSERT_EQ(run({cmd_set_buffers(0, 0, 32), cmd_mix(c.gain, kA, kB)}), kExitDone);
        EXPECT_EQ(at(kB, 16), std::vector<int16_t>(16, c.expected)) << "gain " << c.gain << " out " << c.out;
    }
}

// K, the data's weight of the output's own term, other than the image's
// 0x7FFF, and sums exactly half-way between two results, which round up.
TEST_F(AudioMix, MixWeighsTheOutputByKAndRoundsHalvesUp) {
    struct Case {
        int16_t keep;
        uint16_t gain;
        int16_t out, in, expected;
    };
    // For -1.5 the sum is -3 * 0x4000 = -49152; adding 0x4000 makes it -32768, and the shift gives
    // -1. In the last case both products are 2^30, so their sum does not fit a signed 32-bit
    // integer.
    const Case cases[] = {
        {0x7FFF, 0x0001, 0, 0x4000, 1},          // 0.5
        {0x7FFF, 0x0001, 0, -0x4000, 0},         // -0.5
        {0x4000, 0x0000, 3, 0, 2},               // 1.5
        {0x4000, 0x0000, -3, 0, -1},             // -1.5
        {0x2000, 0x0000, 10, 0, 3},              // 2.5
        {0x0000, 0x4000, 12345, 3, 2},           // 1.5, the output's own term gone
        {-32768, 0x0001, 3, 0x4000, -2},         // -2.5, on the wide path
        {-32768, 0x8000, -32768, -32768, 32767}, // 2^31 before the shift
    };
    for (const Case& c : cases) {
        reset_dmem();
        // Set after reset_dmem(), which loads the image again and with it K = 0x7FFF.
        set_dmem_s16(kMixKeep, c.keep);
        put(kA, std::vector<int16_t>(16, c.in));
        put(kB, std::vector<int16_t>(16, c.out));
        ASSERT_EQ(run({cmd_set_buffers(0, 0, 32), cmd_mix(c.gain, kA, kB)}), kExitDone);
        EXPECT_EQ(at(kB, 16), std::vector<int16_t>(16, c.expected))
            << "K " << c.keep << " gain " << c.gain << " out " << c.out << " in " << c.in;
    }
}

TEST_F(AudioMix, MixCountsBlocksOfSixteenSamples) {
    // The count is in bytes and rounds up to 32: 0x22 is 34 bytes, which makes two blocks, and 1
    // still makes a whole one.
    for (auto [count, samples] : {std::pair{0x22, 32}, std::pair{0, 0}, std::pair{1, 16}}) {
        reset_dmem();
        put(kA, std::vector<int16_t>(48, 0x1000));
        put(kB, std::vector<int16_t>(48, 7));
        ASSERT_EQ(run({cmd_set_buffers(0, 0, static_cast<uint16_t>(count)), cmd_mix(0x7FFF, kA, kB)}), kExitDone);
        const auto out = at(kB, 48);
        for (int i = 0; i < 48; i++) {
            EXPECT_EQ(out[i], i < samples ? 0x1000 + 7 : 7) << "count " << count << " sample " << i;
        }
    }
}

TEST_F(AudioMix, InterleavePutsLeftFirstInBlocksOfEight) {
    const auto left = wave(16, 100), right = wave(16, -5000);
    put(kA, left);
    put(kB, right);
    put(kC, std::vector<int16_t>(40, 0x5A5A));
    // The count of 8 gives eight pairs, 16 samples of output. The inputs hold 16 samples each, so
    // out[16] shows whether a second block was written.
    ASSERT_EQ(run({cmd_set_buffers(0, kC, 8), cmd_interleave(kA, kB)}), kExitDone);
    const auto out = at(kC, 20);
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(out[2 * i], left[i]) << i;
        EXPECT_EQ(out[2 * i + 1], right[i]) << i;
    }
    EXPECT_EQ(out[16], 0x5A5A);
}

TEST_F(AudioMix, InterleaveTakesHalfwordsAtOddAddressesWhole) {
    // The RSP reads and writes a halfword at any byte address: bytes A and
    // A + 1, high first, also where the pair straddles a word.
    const auto left = wave(8, 4660);
    const auto right = wave(8, -3000);
    std::vector<uint8_t> left_bytes;
    for (int16_t v : left) {
        left_bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        left_bytes.push_back(static_cast<uint8_t>(v));
    }
    set_dmem_bytes(kSampleBase + kA + 1, left_bytes);
    put(kB, right);
    // One guard byte on each side of the 32 output bytes: a store rounded down from kC + 1 to an
    // even address would overwrite the first 0xA5.
    fill_dmem(kSampleBase + kC, 34, 0xA5);
    ASSERT_EQ(run({cmd_set_buffers(0, kC + 1, 8), cmd_interleave(kA + 1, kB)}), kExitDone);

    std::vector<uint8_t> expected{0xA5};
    for (int i = 0; i < 8; i++) {
        for (int16_t v : {left[i], right[i]}) {
            expected.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
            expected.push_back(static_cast<uint8_t>(v));
        }
    }
    expected.push_back(0xA5);
    EXPECT_EQ(dmem_bytes(kSampleBase + kC, 34), expected);
}

TEST_F(AudioMix, MixReadingAcrossTheEndOfDmemMatchesTheSameMixInside) {
    // An input at the top of DMEM runs on at 0x000. The same 32 bytes placed
    // in the middle, at the same line alignment, must mix to the same output.
    for (uint32_t top : {0xFECu, 0xFF0u}) {
        SCOPED_TRACE(top);
        reset_dmem();
        set_dmem_bytes(0xFE0, std::vector<uint8_t>{0x12, 0x9A, 0x7F, 0x01, 0xC3, 0x44, 0x80, 0x00, 0x05, 0xE1, 0x3C,
                                                   0x66, 0xF0, 0x0F, 0x2B, 0xD4});
        put(kB, wave(16, 777));
        ASSERT_EQ(run({cmd_set_buffers(0, 0, 32), cmd_mix(0x5A82, static_cast<uint16_t>(top - kSampleBase), kB)}),
                  kExitDone);
        // Taken after the run, because run() itself stores the list address and length in DMEM,
        // and before the reset, which would replace the bytes.
        const std::vector<uint8_t> input = dmem_bytes(top, 32); // the bytes the run read, wrapped
        const auto wrapped = at(kB, 16);

        reset_dmem();
        const uint32_t inside = 0x800 + (top & 15);
        set_dmem_bytes(inside, input);
        put(kB, wave(16, 777));
        ASSERT_EQ(run({cmd_set_buffers(0, 0, 32), cmd_mix(0x5A82, static_cast<uint16_t>(inside - kSampleBase), kB)}),
                  kExitDone);
        EXPECT_EQ(wrapped, at(kB, 16));
        EXPECT_NE(wrapped, wave(16, 777)) << "the mix added something";
    }
}

TEST_F(AudioMix, PoleFilterGainHasFourteenFractionBits) {
    struct Case {
        uint16_t gain;
        int16_t in, expected;
    };
    // With 14 fraction bits 0x5000 is 1.25 and 0x8000 is -2. 0xFFFF is -1/16384, so 1000 gives
    // about -0.06, which the shift takes down to -1: there is no rounding to nearest as in the
    // mix.
    const Case cases[] = {{0x5000, 1000, 1250}, {0x5000, -1000, -1250}, {0x8000, 1000, -2000},
                          {0x4000, 1000, 1000}, {0xFFFF, 1000, -1},     {0x7FFF, 20000, 32767}};
    for (const Case& c : cases) {
        reset_dmem();
        put(kA, std::vector<int16_t>(8, c.in));
        ASSERT_EQ(pole(kFlagInit, c.gain, 16, {}), kExitDone);
        EXPECT_EQ(at(kB, 8), std::vector<int16_t>(8, c.expected)) << "gain " << c.gain << " in " << c.in;
    }
}

TEST_F(AudioMix, PoleFilterFeedsBackThroughBothRowsAndLeavesRowBScaled) {
    // Gain 0x2000 scales row B by a half: y0 = x0 / 2 + p2, yi = (xi + x(i-1)) / 2,
    // and A0 = 0.5 adds half of p1 to y0.
    std::array<int16_t, 16> rows{};
    rows[0] = 0x2000;
    rows[8] = 0x4000;
    rows[9] = -0x1235;
    const std::vector<int16_t> x = {101, 202, -303, 405, 1, 2, 3, 5, -7, 11, 13, -17, 19, 23, 29, 31};
    put(kA, x);
    // Of the four saved samples only the last two feed the filter, -21 as p1 and 40 as p2.
    set_rdram_samples(ram, kMixState, std::vector<int16_t>{9, 9, -21, 40});
    // 0x12 is 18 bytes, which rounds up to two blocks of 16 bytes, so all 16 samples are filtered.
    ASSERT_EQ(pole(0, 0x2000, 0x12, rows), kExitDone);
    std::vector<int> y(16);
    int p1 = -21, p2 = 40;
    // A model of the filter, block by block. The first y0 is 101 / 2 - 21 / 2 + 40 = 80. Inputs
    // are looked up only within the block; what came before reaches it through p1 and p2.
    for (int b = 0; b < 2; b++) {
        for (int i = 0; i < 8; i++) {
            const int xi = x[8 * b + i];
            int64_t sum = int64_t{xi} * 0x2000 + (i == 0 ? 0x2000 * p1 : 0) + (i == 0 ? 0x4000 * p2 : 0) +
                          (i == 1 ? -0x1235 * p2 : 0);
            if (i >= 1) {
                sum += int64_t{0x2000} * x[8 * b + i - 1];
            }
            if (i >= 2) {
                // The scaled coefficient -4661 * 0x8000 >> 16 is -2331: the shift rounds down, and
                // the model has to do so before the multiplication, as the filter does.
                sum += int64_t{(-0x1235 * 0x8000) >> 16} * x[8 * b + i - 2];
            }
            y[8 * b + i] = static_cast<int>(std::clamp<int64_t>(sum >> 14, -32768, 32767));
        }
        // The clamped outputs are fed back, not the wide sums.
        p1 = y[8 * b + 6];
        p2 = y[8 * b + 7];
    }
    EXPECT_EQ(at(kB, 16), std::vector<int16_t>(y.begin(), y.end()));
    EXPECT_EQ(rdram_samples(ram, kMixState, 4), std::vector<int16_t>(y.begin() + 12, y.end()));
    EXPECT_EQ(dmem_s16(kPoleRowB), 0x2000);
    EXPECT_EQ(dmem_s16(kPoleRowB + 2), (-0x1235 * 0x8000) >> 16);

    // Gain 0x5000 scales row B by a quarter (4 x gain wraps to 0x4000).
    reset_dmem();
    ASSERT_EQ(pole(kFlagInit, 0x5000, 16, rows), kExitDone);
    EXPECT_EQ(dmem_s16(kPoleRowB), 0x1000);
    EXPECT_EQ(dmem_s16(kPoleRowB + 2), (-0x1235 * 0x4000) >> 16);
}

TEST_F(AudioMix, PoleFilterSumsPastThirtyTwoBitsSaturate) {
    // Rows of 0x7FFF, gain 0x7FFF, input and history 30000: already y0 is
    // 3 x 30000 x 0x7FFF / 2^14, past 2^31 before the division.
    std::array<int16_t, 16> rows{};
    rows.fill(0x7FFF);
    put(kA, std::vector<int16_t>(8, 30000));
    set_rdram_samples(ram, kMixState, std::vector<int16_t>{0, 0, 30000, 30000});
    // The sum for y0 is 2949030000. Wrapped to 32 bits it would be negative and saturate to -32768
    // instead of 32767.
    ASSERT_EQ(pole(0, 0x7FFF, 16, rows), kExitDone);
    EXPECT_EQ(at(kB, 8), std::vector<int16_t>(8, 32767));
}

TEST_F(AudioMix, PoleFilterWithCountZeroTouchesNothing) {
    const std::vector<int16_t> state = {1, 2, 3, 4};
    set_rdram_samples(ram, kMixState, state);
    put(kB, std::vector<int16_t>(8, 77));
    std::array<int16_t, 16> rows{};
    rows[8] = 0x4000;
    ASSERT_EQ(pole(0, 0x5000, 0, rows), kExitDone);
    EXPECT_EQ(at(kB, 8), std::vector<int16_t>(8, 77));
    EXPECT_EQ(rdram_samples(ram, kMixState, 4), state);
    // The code book load still happens, but row B keeps its 0x4000; scaled for this gain it would
    // be 0x1000.
    EXPECT_EQ(dmem_s16(kPoleRowB), 0x4000);
}

// Each line is read after the line before it is written, so a mix into the
// line above its input feeds every written line into the next.
TEST_F(AudioMix, MixOneLineAboveItsInputReadsEachLineAfterTheOneBefore) {
    const auto x = wave(40, 977);
    put(kA, x);
    // The output starts 16 bytes, one line of eight samples, above the input, so the fourth line
    // written is samples 32 to 39 of x.
    ASSERT_EQ(run({cmd_set_buffers(0, 0, 64), cmd_mix(0x5A82, kA, kA + 16)}), kExitDone);
    std::vector<int> model(x.begin(), x.end());
    for (int line = 0; line < 4; line++) {
        for (int i = 0; i < 8; i++) {
            const int s = model[8 * line + i];
            int& o = model[8 * line + 8 + i];
            o = std::clamp((0x7FFF * o + s * 0x5A82 + 0x4000) >> 15, -32768, 32767);
        }
    }
    EXPECT_EQ(at(kA, 40), std::vector<int16_t>(model.begin(), model.end()));
}

TEST_F(AudioMix, InPlaceAndSeparateBuffersAgree) {
    const auto x = wave(32, 321);
    std::array<int16_t, 16> rows{};
    for (int i = 0; i < 16; i++) {
        rows[i] = static_cast<int16_t>(1500 * (i % 5) - 2600);
    }
    put(kA, x);
    ASSERT_EQ(pole(kFlagInit, 0x3A00, 64, rows, kA, kB), kExitDone);
    const auto separate = at(kB, 32);
    reset_dmem();
    put(kA, x);
    // The first run saved its last outputs at kMixState, which reset_dmem() does not touch, so the
    // two runs agree only if kFlagInit keeps that state out of the second.
    ASSERT_EQ(pole(kFlagInit, 0x3A00, 64, rows, kA, kA), kExitDone);
    EXPECT_EQ(at(kA, 32), separate);

    // A buffer mixed into itself against a copy of it mixed into it.
    reset_dmem();
    put(kA, x);
    put(kB, x);
    ASSERT_EQ(run({cmd_set_buffers(0, 0, 64), cmd_mix(0xDA83, kB, kA)}), kExitDone);
    const auto from_copy = at(kA, 32);
    reset_dmem();
    put(kA, x);
    // 0xDA83 is -9597, so each result is x * (0x7FFF - 9597) / 2^15, about 0.707 x, provided each
    // sample is read before it is overwritten.
    ASSERT_EQ(run({cmd_set_buffers(0, 0, 64), cmd_mix(0xDA83, kA, kA)}), kExitDone);
    EXPECT_EQ(at(kA, 32), from_copy);
}

} // namespace
} // namespace brx::audio_ucode::test
