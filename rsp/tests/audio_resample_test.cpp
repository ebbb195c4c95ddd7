// Resample: the window each output interpolates, the tap rounding and
// saturation, positions at fractional pitches, the output count, the state
// and the carried line.

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "audio_ucode_harness.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audio_ucode::test {
namespace {

constexpr uint32_t kState = 0x80350000;
constexpr uint16_t kIn = 0x106;  // any even address: not on a line boundary
constexpr uint16_t kOut = 0x400;
constexpr uint32_t kInAddr = kSampleBase + kIn;
constexpr uint32_t kOutAddr = kSampleBase + kOut;

void set_row(uint32_t row, std::array<int16_t, 4> taps) {
    for (uint32_t t = 0; t < 4; t++) {
        set_dmem_s16(kResampleTable + 8 * row + 2 * t, taps[t]);
    }
}

int tap(int s, int c) { return std::clamp((2 * s * c + 0x8000) >> 16, -32768, 32767); }

std::vector<int16_t> input(std::size_t n) {
    std::vector<int16_t> v(n);
    for (std::size_t i = 0; i < n; i++) {
        v[i] = static_cast<int16_t>(1000 + 311 * i - 17 * (i % 5) * static_cast<int>(i));
    }
    return v;
}

struct ResampleState {
    std::array<int16_t, 4> history{};
    uint16_t fraction = 0;
    uint16_t carry_length = 0;
    std::array<uint8_t, 4> unused{};
    std::array<uint8_t, 16> carry{};
};

void put_state(xlate::test::Rdram& ram, const ResampleState& s) {
    set_rdram_samples(ram, kState, s.history);
    ram.set_u16(kState + 8, s.fraction);
    ram.set_u16(kState + 10, s.carry_length);
    ram.set_bytes(kState + 12, s.unused);
    ram.set_bytes(kState + 16, s.carry);
}

class AudioResample : public AudioUcodeTest {
protected:
    uint32_t resample(uint8_t flags, uint16_t pitch, int16_t count) {
        return run({cmd_set_buffers(kIn, kOut, static_cast<uint16_t>(count)), cmd_resample(flags, pitch, kState)});
    }
};

TEST_F(AudioResample, UnitPitchInterpolatesEachWindowStartingWithTheZeroHistory) {
    set_row(0, {0x1000, 0x2345, -0x0C00, 0x0400});
    const auto in = input(16);
    set_dmem_samples(kInAddr, in);
    ASSERT_EQ(resample(kFlagInit, 0x8000, 32), kExitDone);
    std::vector<int> stream = {0, 0, 0, 0};
    stream.insert(stream.end(), in.begin(), in.end());
    const auto out = dmem_samples(kOutAddr, 16);
    for (int j = 0; j < 16; j++) {
        const int sum = std::clamp(tap(stream[j], 0x1000) + tap(stream[j + 1], 0x2345), -32768, 32767) +
                        std::clamp(tap(stream[j + 2], -0x0C00) + tap(stream[j + 3], 0x0400), -32768, 32767);
        EXPECT_EQ(out[j], std::clamp(sum, -32768, 32767)) << j;
    }
    // The image's row 0 takes the second sample of the window whole: the
    // first three outputs are the zero history.
    reset_dmem();
    set_dmem_samples(kInAddr, in);
    ASSERT_EQ(resample(kFlagInit, 0x8000, 16), kExitDone);
    const auto plain = dmem_samples(kOutAddr, 8);
    EXPECT_EQ(plain, (std::vector<int16_t>{0, 0, 0, in[0], in[1], in[2], in[3], in[4]}));
}

TEST_F(AudioResample, TapsAndPairSumsSaturateBeforeTheFinalSum) {
    const struct {
        const char* what;
        std::array<int16_t, 4> row;
        std::vector<int16_t> in;
        int16_t out; // the fifth output, the first whose window is the input's first four samples
    } cases[] = {
        {"pair sums", {0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF}, {30000, 30000, -30000, -30000, 0, 0, 0, 0}, -1},
        // -32768 x -32768 rounds to 32768, one past the largest sample.
        {"taps", {-32768, -32768, 0, 0}, {-32768, -32768, 0, 0, 0, 0, 0, 0}, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reset_dmem();
        set_row(0, c.row);
        set_dmem_samples(kInAddr, c.in);
        ASSERT_EQ(resample(kFlagInit, 0x8000, 16), kExitDone);
        EXPECT_EQ(dmem_s16(kOutAddr + 2 * 4), c.out);
    }
}

TEST_F(AudioResample, OutputsComeInGroupsOfEightWithAtLeastOneGroup) {
    struct Case {
        int16_t count;
        uint32_t outputs;
    };
    for (const Case c : {Case{0, 8}, Case{8, 8}, Case{16, 8}, Case{-2, 8}, Case{17, 16}, Case{0x30, 24}}) {
        reset_dmem();
        fill_dmem(kOutAddr, 64, 0xA5);
        ASSERT_EQ(resample(kFlagInit, 0x8000, c.count), kExitDone);
        EXPECT_NE(dmem_s16(kOutAddr + 2 * (c.outputs - 1)), static_cast<int16_t>(0xA5A5)) << c.count;
        EXPECT_EQ(dmem_s16(kOutAddr + 2 * c.outputs), static_cast<int16_t>(0xA5A5)) << c.count;
    }
}

TEST_F(AudioResample, FractionalPitchesStepThroughTheRowsOfTheTable) {
    // The image's cubic rows reproduce a ramp: each output is the ramp at
    // its position, to within the taps' rounding.
    std::vector<int16_t> ramp(48);
    for (int i = 0; i < 48; i++) {
        ramp[i] = static_cast<int16_t>(64 * i);
    }
    for (uint16_t pitch : {0x4000, 0x6000, 0x8765, 0xC000}) {
        reset_dmem();
        set_dmem_samples(kInAddr, ramp);
        put_state(ram, {{-256, -192, -128, -64}, 0x1234, 0, {}, {}});
        ASSERT_EQ(resample(0, pitch, 32), kExitDone);
        uint32_t position = 0x1234;  // from stream[1], the second sample of the first window
        const auto out = dmem_samples(kOutAddr, 16);
        for (int j = 0; j < 16; j++) {
            const int expected = -192 + 64 * static_cast<int>(position >> 16) + static_cast<int>((position & 0xFFFF) >> 10);
            EXPECT_NEAR(out[j], expected, 2) << "pitch " << pitch << " output " << j;
            position += 2 * pitch;
        }
        EXPECT_EQ(ram.u16(kState + 8), (0x1234 + 16 * 2 * pitch) & 0xFFFF) << pitch;
    }
}

TEST_F(AudioResample, OutputOverItsOwnInputReadsEachGroupAfterTheOneBefore) {
    const auto in = input(24);
    set_dmem_samples(kSampleBase + 0x200, in);
    ASSERT_EQ(run({cmd_set_buffers(0x200, 0x200, 32), cmd_resample(kFlagInit, 0x8000, kState)}), kExitDone);
    // Row 0 takes the second sample of each window: the first group is the
    // zero history and inputs 0-4, the second reads the first group's outputs.
    EXPECT_EQ(dmem_samples(kSampleBase + 0x200, 16),
              (std::vector<int16_t>{0, 0, 0, in[0], in[1], in[2], in[3], in[4], in[2], in[3], in[4], in[8], in[9], in[10],
                                    in[11], in[12]}));
}

TEST_F(AudioResample, StateKeepsTheNextWindowThePositionAndTheCarriedLine) {
    const auto in = input(24);
    set_dmem_samples(kInAddr, in);
    ResampleState s{{11, -22, 33, -44}, 0x0ABC, 0, {0xDE, 0xAD, 0x51, 0x7E}, {}};
    put_state(ram, s);
    ASSERT_EQ(resample(0, 0x8000, 32), kExitDone);
    // 16 outputs at one input per output: the window moved by 16.
    EXPECT_EQ(rdram_samples(ram, kState, 4), std::vector<int16_t>(in.begin() + 12, in.begin() + 16));
    EXPECT_EQ(ram.u16(kState + 8), 0x0ABC);
    // stream[20] is input 16, 32 bytes into the input: a whole line, no carry.
    EXPECT_EQ(ram.u16(kState + 10), 0);
    EXPECT_EQ(ram.bytes(kState + 16, 16), dmem_bytes(kInAddr + 32, 16));
    EXPECT_EQ(ram.bytes(kState + 12, 4), (std::vector<uint8_t>{0xDE, 0xAD, 0x51, 0x7E}));
    // The history went to the 8 bytes below the input.
    EXPECT_EQ(dmem_samples(kInAddr - 8, 4), (std::vector<int16_t>{11, -22, 33, -44}));

    // Three outputs fewer per window move: pitch 0x6000 over 8 outputs
    // ends with stream[k + 4] part-way into a line.
    reset_dmem();
    set_dmem_samples(kInAddr, in);
    put_state(ram, s);
    ASSERT_EQ(resample(0, 0x6000, 16), kExitDone);
    const uint32_t k = (0x0ABC + 8 * 0xC000) >> 16;  // 6
    const uint32_t into_line = (2 * k) & 15;
    EXPECT_EQ(rdram_samples(ram, kState, 4), std::vector<int16_t>(in.begin() + k - 4, in.begin() + k));
    EXPECT_EQ(ram.u16(kState + 10), 16 - into_line);
    EXPECT_EQ(ram.bytes(kState + 16, 16), dmem_bytes(kInAddr + 2 * k - into_line, 16));
}

TEST_F(AudioResample, CarryPutsTheCarriedLineBelowTheInputAndContinuesInsideIt) {
    const auto in = input(16);
    set_dmem_samples(kInAddr, in);
    ResampleState s{{101, 102, 103, 104}, 0, 6, {}, {}};
    for (uint8_t i = 0; i < 16; i++) {
        s.carry[i] = static_cast<uint8_t>(0xC0 + 3 * i);
    }
    put_state(ram, s);
    ASSERT_EQ(resample(kFlagCarry, 0x8000, 16), kExitDone);
    // Carry at I-16..I-1, the history over it from I-6-8.
    std::vector<uint8_t> below(s.carry.begin(), s.carry.end());
    const uint8_t history_bytes[8] = {0, 101, 0, 102, 0, 103, 0, 104};
    std::copy(history_bytes, history_bytes + 8, below.begin() + 2);
    EXPECT_EQ(dmem_bytes(kInAddr - 16, 16), below);
    // Row 0 takes the second sample: history 1-3, the carried three, then the input.
    const auto carried = [&](int n) { return static_cast<int16_t>((s.carry[10 + 2 * n] << 8) | s.carry[11 + 2 * n]); };
    EXPECT_EQ(dmem_samples(kOutAddr, 8),
              (std::vector<int16_t>{102, 103, 104, carried(0), carried(1), carried(2), in[0], in[1]}));
    // The next stream[k + 4] is 10 bytes into the input: carry the first line.
    EXPECT_EQ(ram.u16(kState + 10), 6);
    EXPECT_EQ(ram.bytes(kState + 16, 16), dmem_bytes(kInAddr, 16));
}

} // namespace
} // namespace brx::audio_ucode::test
