// ADPCM decode: code unpacking and scales, the prediction sums, saturation,
// the frame count, and where the history comes from and goes to.

#include <algorithm>
#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "audio_ucode_harness.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audio_ucode::test {
namespace {

// Runs short command lists through the ADPCM decode and compares the results with values worked
// out in plain integer arithmetic. A test puts a code book and a history in RDRAM; decode() then
// places the frames in DMEM and issues the book load, the buffer setup and the decode, in that
// order. The output area starts with the 16 history samples, so decoded samples begin 32 bytes
// after kAdpcmOutAddr. The last 16 samples of the output go back to kAdpcmState, which is why
// tests that read it set it again for each case.
constexpr uint32_t kBook = 0x80330000;
constexpr uint32_t kAdpcmState = 0x80340000;
// A state is 16 samples, or 32 bytes, so the 0x40 spacing keeps a write to the decoder state off
// the loop state.
constexpr uint32_t kLoopState = 0x80340040;
constexpr uint16_t kAdpcmIn = 0x103; // frames are bytes: an odd address works
constexpr uint16_t kAdpcmOut = 0x200;
constexpr uint32_t kAdpcmOutAddr = kSampleBase + kAdpcmOut;

// One predictor, 32 bytes in the book. Row a weighs the older of the two samples before a half
// frame and row b the newer; b also weighs the codes already passed in the same half, b[0] for the
// one just before. With the usual factors 2048 stands for 1.0, so an a[7] of 1024 adds half of the
// older sample to sample 7.
struct Entry {
    std::array<int16_t, 8> a{};
    std::array<int16_t, 8> b{};
};

// Entry 0 predicts, entry 1 does not, entry 2 adds the previous code and
// half of q1 at its last sample.
const Entry kPredicting = {{1000, -700, 300, 0, 0, 0, 0, 0}, {3000, 1500, -200, 0, 0, 0, 0, 0}};
const Entry kPlain = {};
const Entry kStructured = {{2048, 0, 0, 0, 0, 0, 0, 1024}, {2048, 0, 0, 0, 0, 0, 0, 0}};

// Writes row a and then row b as 16-bit values with no gap, so predictor p lies at at + 32 * p.
void put_book(xlate::test::Rdram& ram, std::initializer_list<Entry> entries, uint32_t at = kBook) {
    for (const Entry& e : entries) {
        for (int16_t v : e.a) {
            ram.set_u16(at, static_cast<uint16_t>(v));
            at += 2;
        }
        for (int16_t v : e.b) {
            ram.set_u16(at, static_cast<uint16_t>(v));
            at += 2;
        }
    }
}

// Builds a 9-byte frame: a header with the scale in the high nibble and the predictor in the low
// one, then two codes to a byte. Masking with 15 keeps the two's complement nibble, so codes 1 and
// -2 give 0x1E. The predictor is not masked and must stay below 16, or it would spill into the
// scale.
std::vector<uint8_t> frame(uint8_t scale, uint8_t predictor, const std::array<int, 16>& codes) {
    std::vector<uint8_t> f = {static_cast<uint8_t>((scale << 4) | predictor)};
    for (int i = 0; i < 16; i += 2) {
        f.push_back(static_cast<uint8_t>(((codes[i] & 15) << 4) | (codes[i + 1] & 15)));
    }
    return f;
}

std::array<int16_t, 16> history() {
    std::array<int16_t, 16> h{};
    for (int i = 0; i < 16; i++) {
        h[i] = static_cast<int16_t>(37 * i - 200);
    }
    // Prediction reads just these last two samples. The older is odd and negative so that halving
    // it tells rounding down (-26) from truncation (-25).
    h[14] = -51;
    h[15] = 300;
    return h;
}

// Covers both ends of the 4-bit range, -8 and 7, with differing neighbours so that swapped nibbles
// show.
const std::array<int, 16> kCodes = {1, -2, 7, -8, 2, 3, -4, 5, -7, 6, 0, -1, -6, 4, -5, 1};

class AudioAdpcm : public AudioUcodeTest {
protected:
    // Lays the frames end to end at the odd input address and runs the whole decode as one list.
    // The book load takes three entries whatever the test wrote, so a frame may name only a
    // predictor that the test has put in the book.
    uint32_t decode(uint8_t flags, uint16_t count, std::initializer_list<std::vector<uint8_t>> frames) {
        std::vector<uint8_t> bytes;
        for (const auto& f : frames) {
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
        set_dmem_bytes(kSampleBase + kAdpcmIn, bytes);
        return run({cmd_load_code_book(3 * 32, kBook), cmd_set_buffers(kAdpcmIn, kAdpcmOut, count),
                    cmd_adpcm_decode(flags, kAdpcmState)});
    }
};

TEST_F(AudioAdpcm, CodesAreHighNibbleFirstAndScaledByTheFrameScale) {
    put_book(ram, {kPredicting, kPlain, kStructured});
    struct Case {
        uint8_t scale;
        int shift;  // scales 12 to 15 all act as 12
    };
    for (const Case c : {Case{0, 0}, Case{3, 3}, Case{11, 11}, Case{12, 12}, Case{13, 12}, Case{15, 12}}) {
        reset_dmem();
        ASSERT_EQ(decode(kFlagInit, 0x20, {frame(c.scale, 1, kCodes)}), kExitDone);
        const auto out = dmem_samples(kAdpcmOutAddr + 32, 16);
        for (int i = 0; i < 16; i++) {
            // Entry 1 adds no prediction, so a sample is just its scaled code. At shift 12 the
            // extremes are -8 * 4096 = -32768 and 7 * 4096 = 28672, which still fit 16 bits.
            EXPECT_EQ(out[i], std::clamp(kCodes[i] * (1 << c.shift), -32768, 32767)) << "scale " << int(c.scale) << " sample " << i;
        }
    }
}

TEST_F(AudioAdpcm, EachHalfPredictsFromTheTwoSamplesBeforeIt) {
    put_book(ram, {kPredicting, kPlain, kStructured});
    const auto h = history();
    set_rdram_samples(ram, kAdpcmState, h);
    ASSERT_EQ(decode(0, 0x20, {frame(4, 2, kCodes)}), kExitDone);
    std::array<int, 16> x{};
    for (int i = 0; i < 16; i++) {
        x[i] = kCodes[i] * 16;
    }
    std::array<int, 16> y{};
    // Sample 0 has no earlier code in its half, so both history samples enter at full weight: 16 -
    // 51 + 300 = 265.
    y[0] = x[0] + h[14] + h[15];
    for (int i = 1; i < 7; i++) {
        y[i] = x[i] + x[i - 1];
    }
    y[7] = x[7] + x[6] - 26;  // floor(-51 / 2)
    // The second half starts afresh from the decoded samples 6 and 7, not from the history, and
    // code 7 does not carry over: -112 - 16 - 10 = -138.
    y[8] = x[8] + y[6] + y[7];
    for (int i = 9; i < 15; i++) {
        y[i] = x[i] + x[i - 1];
    }
    // Sample 6 now has the role that h[14] had in the first half: 16 - 80 + (-16 >> 1) = -72.
    y[15] = x[15] + x[14] + (y[6] >> 1);
    const auto out = dmem_samples(kAdpcmOutAddr + 32, 16);
    for (int i = 0; i < 16; i++) {
        EXPECT_EQ(out[i], y[i]) << i;
    }
    // The history itself is copied in front of the decoded frame.
    EXPECT_EQ(dmem_samples(kAdpcmOutAddr, 16), std::vector<int16_t>(h.begin(), h.end()));
}

TEST_F(AudioAdpcm, ABookLoadedAgainPredictsWithItsNewEntries) {
    // The same predictor through two books in one list, in both orders.
    constexpr uint32_t kOtherBook = kBook + 0x100;
    put_book(ram, {kPlain});
    put_book(ram, {kStructured}, kOtherBook);
    std::vector<int16_t> plain(16);
    for (int i = 0; i < 16; i++) {
        plain[i] = static_cast<int16_t>(kCodes[i] * 16);
    }
    std::vector<int16_t> structured = plain; // from a zero history
    // Samples 0 and 8 are left out because each opens a half and has no previous code there.
    // Adding from plain, not from structured, keeps the sums from piling up.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}) {
        structured[i] = static_cast<int16_t>(structured[i] + plain[i - 1]);
    }
    // Needs samples 6 and 7 finished by the loop above: -112 - 16 + 16 = -112.
    structured[8] = static_cast<int16_t>(structured[8] + structured[6] + structured[7]);
    structured[15] = static_cast<int16_t>(structured[15] + (structured[6] >> 1));
    struct Case {
        uint32_t first_book, second_book;
        const std::vector<int16_t>* first;
        const std::vector<int16_t>* second;
    };
    // Running both orders catches a decoder that keeps using the first book's predictor, whichever
    // of the two books that is.
    for (const Case c : {Case{kBook, kOtherBook, &plain, &structured}, Case{kOtherBook, kBook, &structured, &plain}}) {
        reset_dmem();
        set_dmem_bytes(kSampleBase + kAdpcmIn, frame(4, 0, kCodes));
        // Each decode writes 64 bytes, history and one frame, so the second output 0x80 higher
        // leaves the first intact for the checks. The init flag gives both decodes a zero history,
        // so the state saved by the first has no effect on the second.
        ASSERT_EQ(run({cmd_load_code_book(32, c.first_book), cmd_set_buffers(kAdpcmIn, kAdpcmOut, 0x20),
                       cmd_adpcm_decode(kFlagInit, kAdpcmState), cmd_load_code_book(32, c.second_book),
                       cmd_set_buffers(kAdpcmIn, kAdpcmOut + 0x80, 0x20), cmd_adpcm_decode(kFlagInit, kAdpcmState)}),
                  kExitDone);
        EXPECT_EQ(dmem_samples(kAdpcmOutAddr + 32, 16), *c.first) << "first book " << std::hex << c.first_book;
        EXPECT_EQ(dmem_samples(kAdpcmOutAddr + 0x80 + 32, 16), *c.second) << "first book " << std::hex << c.first_book;
    }
}

TEST_F(AudioAdpcm, SumsSaturateAndTheNextHalfUsesTheSaturatedSamples) {
    put_book(ram, {kPredicting, kPlain, kStructured});
    set_rdram_samples(ram, kAdpcmState, history());
    std::array<int, 16> codes{};
    for (int i = 0; i < 16; i++) {
        codes[i] = i < 8 ? 7 : -8;
    }
    ASSERT_EQ(decode(0, 0x20, {frame(12, 2, codes)}), kExitDone);
    const auto out = dmem_samples(kAdpcmOutAddr + 32, 16);
    // 28672 - 51 + 300 = 28921 still fits; from sample 1 on the previous code adds another 28672
    // and the sum passes 32767.
    EXPECT_EQ(out[0], 28672 - 51 + 300);
    for (int i = 1; i < 8; i++) {
        EXPECT_EQ(out[i], 32767) << i;
    }
    // Gives 32766, one below the limit. Unsaturated samples 6 and 7 would be 57344 and 57318, and
    // their sum would push this sample to 32767 instead.
    EXPECT_EQ(out[8], -32768 + 32767 + 32767);
    for (int i = 9; i < 16; i++) {
        EXPECT_EQ(out[i], -32768) << i;
    }
}

TEST_F(AudioAdpcm, LargeCoefficientSumsStayExactBeforeTheySaturate) {
    // Sums far past 32 bits: every sample saturates, none wraps.
    const Entry big = {{32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767},
                       {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767}};
    put_book(ram, {big});
    std::array<int, 16> codes{};  // reused below
    codes.fill(7);
    ASSERT_EQ(decode(kFlagInit, 0x20, {frame(12, 0, codes)}), kExitDone);
    const auto out = dmem_samples(kAdpcmOutAddr + 32, 16);
    EXPECT_EQ(out[0], 28672);
    for (int i = 1; i < 16; i++) {
        EXPECT_EQ(out[i], 32767) << i;
    }
    // Sample 4 alone passes 2^31: E5 + A_4 + B_0..B_3 = 2048 + 25000 + 40000,
    // all against -32768, must give -32768 and not wrap to 32767.
    reset_dmem();
    // At sample 4 the weights add up to 67048, and 67048 * -32768 is below -2^31. Weights of 65536
    // or less would still fit 32 bits and prove nothing.
    const Entry reach = {{0, 0, 0, 0, 25000, 0, 0, 0}, {10000, 10000, 10000, 10000, 0, 0, 0, 0}};
    put_book(ram, {reach});
    std::array<int16_t, 16> low{};
    // Only the older sample is set, so row a works on -32768 while row b gets its share from the
    // codes alone.
    low[14] = -32768;
    set_rdram_samples(ram, kAdpcmState, low);
    codes.fill(-8);
    ASSERT_EQ(decode(0, 0x20, {frame(12, 0, codes)}), kExitDone);
    EXPECT_EQ(dmem_samples(kAdpcmOutAddr + 32, 8), std::vector<int16_t>(8, -32768));

    // Small codes: out_0 = 1, then floor(32767 / 2048) = 15 for the rest of
    // the half; the second half has no codes and predicts from 15 and 15
    // through rows A and B alike.
    reset_dmem();
    put_book(ram, {big});
    codes.fill(0);
    codes[0] = 1;
    ASSERT_EQ(decode(kFlagInit, 0x20, {frame(0, 0, codes)}), kExitDone);
    const auto small = dmem_samples(kAdpcmOutAddr + 32, 16);
    EXPECT_EQ(small[0], 1);
    for (int i = 1; i < 8; i++) {
        EXPECT_EQ(small[i], 15) << i;
    }
    for (int i = 8; i < 16; i++) {
        // 983010 / 2048 is 479.98, so 479. Both operands are positive, so the division rounds down
        // just as the shift does.
        EXPECT_EQ(small[i], (32767 * 15 + 32767 * 15) / 2048) << i;
    }
}

TEST_F(AudioAdpcm, FactorsFromTheDataScaleEverySample) {
    // With no prediction out = floor(E5 x code x 2^scale x E4 / 65536).
    put_book(ram, {kPlain});
    struct Case {
        uint16_t e4, e5;
    };
    // The first pair multiplies to 65536 and cancels the final shift. 0xFFE0 is -32 and flips the
    // sign, which shows that the factor is read as signed.
    for (const Case c : {Case{0x0020, 0x0800}, Case{0x0023, 0x0123}, Case{0xFFE0, 0x0800}, Case{0x7FFF, 0x0101},
                         Case{0x0001, 0x7FFF}}) {
        reset_dmem();
        xlate::rsp::dmem_set_u16(kAdpcmOutScale, c.e4);
        xlate::rsp::dmem_set_u16(kAdpcmCodeScale, c.e5);
        ASSERT_EQ(decode(kFlagInit, 0x20, {frame(9, 0, kCodes)}), kExitDone);
        const auto out = dmem_samples(kAdpcmOutAddr + 32, 16);
        for (int i = 0; i < 16; i++) {
            // 64 bits are needed once E4 comes in: with 0x7FFF and 0x0101, code 7 gives about 3 *
            // 10^10 before the shift.
            const int64_t sum = int64_t{static_cast<int16_t>(c.e5)} * kCodes[i] * (1 << 9);
            const int64_t expected = std::clamp<int64_t>((sum * static_cast<int16_t>(c.e4)) >> 16, -32768, 32767);
            EXPECT_EQ(out[i], expected) << "e4 " << c.e4 << " e5 " << c.e5 << " sample " << i;
        }
    }
}

TEST_F(AudioAdpcm, CountGivesTheFramesAndTheLastSixteenSamplesBecomeTheState) {
    put_book(ram, {kPredicting, kPlain, kStructured});
    struct Case {
        uint16_t count;
        uint32_t frames;
    };
    // The count is in output bytes, 32 to a frame, and rounds up: 0x21 needs two frames. A count
    // of 0 decodes none but still writes the history and the state.
    for (const Case c : {Case{0, 0}, Case{0x10, 1}, Case{0x20, 1}, Case{0x21, 2}, Case{0x30, 2}}) {
        reset_dmem();
        set_rdram_samples(ram, kAdpcmState, history());
        fill_dmem(kAdpcmOutAddr, 32 * 4, 0xA5);
        std::array<int, 16> other = kCodes;
        other[3] = 6;
        // Three different frames are supplied though at most two are decoded, so one frame too
        // many would overwrite the 0xA5 bytes checked at the end.
        ASSERT_EQ(decode(0, c.count, {frame(5, 0, kCodes), frame(2, 0, other), frame(9, 1, kCodes)}), kExitDone);
        const uint32_t end = kAdpcmOutAddr + 32 + 32 * c.frames;
        EXPECT_EQ(dmem_bytes(end, 2), std::vector<uint8_t>(2, 0xA5)) << "count " << c.count;
        EXPECT_EQ(rdram_samples(ram, kAdpcmState, 16), dmem_samples(end - 32, 16)) << "count " << c.count;
    }
}

TEST_F(AudioAdpcm, HistoryComesFromInitLoopOrStateAndTheLoopStateIsKept) {
    std::array<int16_t, 16> loop{};
    for (int i = 0; i < 16; i++) {
        loop[i] = static_cast<int16_t>(0x1234 - 0x111 * i);
    }
    struct Case {
        uint8_t flags;
        int source;  // 0 zero, 1 loop state, 2 decoder state
    };
    // Init wins when both flags are set. A count of 0 leaves just the history step, so no book or
    // frame is needed.
    for (const Case c : {Case{kFlagInit, 0}, Case{kFlagInit | kFlagLoop, 0}, Case{kFlagLoop, 1}, Case{0, 2}}) {
        reset_dmem();
        const auto h = history();
        set_rdram_samples(ram, kAdpcmState, h);
        set_rdram_samples(ram, kLoopState, loop);
        fill_dmem(kAdpcmOutAddr, 32, 0xA5);
        ASSERT_EQ(run({cmd_set_loop_address(kLoopState), cmd_set_buffers(kAdpcmIn, kAdpcmOut, 0),
                       cmd_adpcm_decode(c.flags, kAdpcmState)}),
                  kExitDone);
        std::vector<int16_t> expected(16, 0);
        if (c.source == 1) {
            expected.assign(loop.begin(), loop.end());
        } else if (c.source == 2) {
            expected.assign(h.begin(), h.end());
        }
        EXPECT_EQ(dmem_samples(kAdpcmOutAddr, 16), expected) << "flags " << int(c.flags);
        // The chosen history replaces the decoder state even with no frame decoded.
        EXPECT_EQ(rdram_samples(ram, kAdpcmState, 16), expected) << "flags " << int(c.flags);
        EXPECT_EQ(rdram_samples(ram, kLoopState, 16), std::vector<int16_t>(loop.begin(), loop.end()));
    }
}

} // namespace
} // namespace brx::audio_ucode::test
