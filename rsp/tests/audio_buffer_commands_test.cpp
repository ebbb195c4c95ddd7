// Clear, DMEM move, load and save buffer, load code book, set buffers and
// set volume: bytes and parameters, with the DMEM wrap and the RDRAM rounding.

#include <vector>

#include <gtest/gtest.h>

#include "audio_ucode_harness.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audio_ucode::test {
namespace {

using xlate::rsp::dmem_u16;
using xlate::rsp::dmem_u32;

// Distinct bytes in every position, so a byte-order slip shows.
std::vector<uint8_t> pattern(std::size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (std::size_t i = 0; i < n; i++) {
        // 13 * 256 is a multiple of 256, so without the i >> 3 term the bytes would repeat from
        // index 256 on. With it byte 256 is seed + 32, which matters for the 0x120-byte book.
        v[i] = static_cast<uint8_t>(seed + 13 * i + (i >> 3));
    }
    return v;
}

class AudioBufferCommands : public AudioUcodeTest {};

// Offsets count from 0x5C0, and the start is not aligned: offset 0x003 clears 0x5C3 to 0x5D2. Only
// the count is rounded, so 17 becomes 32 and 0 stays 0.
TEST_F(AudioBufferCommands, ClearZeroesTheCountRoundedUpToSixteenAndWraps) {
    struct Case {
        uint16_t offset;
        uint16_t count;
        uint32_t first;  // DMEM address of the first cleared byte
        uint32_t bytes;
    };
    const Case cases[] = {
        {0x008, 17, 0x5C8, 32},
        {0x003, 1, 0x5C3, 16},
        {0x000, 0, 0x5C0, 0},
        {0xA38, 16, 0xFF8, 16},  // 0xFF8-0xFFF, then 0x000-0x007
    };
    // Everything but the jump table, segments, parameters and commands.
    const std::pair<uint32_t, uint32_t> watched[] = {{0x000, 0x010}, {0x4C0, 0xFF0}, {0xFF8, 0x1000}};
    for (const Case& c : cases) {
        for (auto [from, to] : watched) {
            fill_dmem(from, to - from, 0xC3);
        }
        ASSERT_EQ(run({cmd_clear(c.offset, c.count)}), kExitDone);
        for (auto [from, to] : watched) {
            for (uint32_t a = from; a < to; a++) {
                // The masked distance from the first cleared byte handles the wrap. With first =
                // 0xFF8, address 0x007 gives 15 and counts as cleared, while 0x008 gives 16 and
                // does not.
                const bool cleared = ((a - c.first) & 0xFFF) < c.bytes;
                ASSERT_EQ(xlate::rsp::dmem_u8(a), cleared ? 0 : 0xC3) << "offset " << c.offset << " at " << a;
            }
        }
    }
}

TEST_F(AudioBufferCommands, DmemMoveCopiesWholeBlocksLowestFirst) {
    const auto src = pattern(64, 0x21);
    set_dmem_bytes(0x600, src);
    // A count of 1 still moves a whole 16-byte block, from 0x600 to 0x6C0.
    ASSERT_EQ(run({cmd_dmem_move(0x040, 0x100, 1)}), kExitDone);
    EXPECT_EQ(dmem_bytes(0x6C0, 16), std::vector<uint8_t>(src.begin(), src.begin() + 16));
    EXPECT_NE(dmem_bytes(0x6D0, 1)[0], src[16]);

    // A destination one block above the source sees the blocks already copied.
    set_dmem_bytes(0x600, src);
    // Moves 0x600 to 0x610, then 0x610 to 0x620, then 0x620 to 0x630, so the first block spreads
    // through all four. A copy that protects overlapping data, as memmove does, would fail here.
    ASSERT_EQ(run({cmd_dmem_move(0x040, 0x050, 0x30)}), kExitDone);
    for (uint32_t b = 0; b < 4; b++) {
        EXPECT_EQ(dmem_bytes(0x600 + 16 * b, 16), std::vector<uint8_t>(src.begin(), src.begin() + 16)) << b;
    }

    // Unaligned addresses move byte by byte.
    set_dmem_bytes(0x600, src);
    // The count of 20 rounds up to 32, and neither address is rounded: 0x603 goes to 0x6C9.
    ASSERT_EQ(run({cmd_dmem_move(0x043, 0x109, 20)}), kExitDone);
    EXPECT_EQ(dmem_bytes(0x6C9, 32), std::vector<uint8_t>(src.begin() + 3, src.begin() + 35));
}

TEST_F(AudioBufferCommands, LoadBufferRoundsTheRdramAddressAndWrapsDmem) {
    const auto bytes = pattern(40, 0x5B);
    ram.set_bytes(0x80300000, bytes);
    struct Case {
        uint16_t in;       // input offset
        uint16_t count;
        uint32_t source;   // segmented
        uint32_t from;     // index into bytes the load starts at
    };
    const Case cases[] = {
        {0x000, 16, 0x80300005, 0},   // 24-bit physical, rounded down to 8
        {0x003, 13, 0x00300008, 8},   // odd DMEM address, count not a word multiple
        {0xA3A, 12, 0x03000010, 16},  // wraps past 0xFFF; segment 3 set below
    };
    for (const Case& c : cases) {
        reset_dmem();
        const uint32_t at = 0x5C0 + c.in;
        // The bytes after the load act as a guard, so a count of 13 that was rounded up to a whole
        // word would show.
        fill_dmem(at, c.count + 4u, 0xEE);
        ASSERT_EQ(run({cmd_set_segment(3, 0x300000), cmd_set_buffers(c.in, 0, c.count), cmd_load_buffer(c.source)}),
                  kExitDone);
        for (uint32_t i = 0; i < c.count; i++) {
            // For input offset 0xA3A the load starts at 0xFFA: six bytes reach 0xFFF and the other
            // six land at 0x000 to 0x005.
            EXPECT_EQ(xlate::rsp::dmem_u8(at + i), bytes[c.from + i]) << "in " << c.in << " byte " << i;
        }
        EXPECT_EQ(xlate::rsp::dmem_u8(at + c.count), 0xEE) << "in " << c.in;
    }
}

TEST_F(AudioBufferCommands, SaveBufferWritesExactlyTheCount) {
    const auto bytes = pattern(32, 0x77);
    set_dmem_bytes(0x5C5, bytes);
    ram.fill(0x80310000, 48, 0x99);
    // The RDRAM address rounds down to 0x80310000, while the DMEM source stays at the odd address
    // 0x5C5. The 21 bytes are not rounded, so byte 21 keeps its 0x99.
    ASSERT_EQ(run({cmd_set_buffers(0, 0x005, 21), cmd_save_buffer(0x80310003)}), kExitDone);
    const auto saved = ram.bytes(0x80310000, 24);
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 21), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 21));
    EXPECT_EQ(saved[21], 0x99);

    // A count of 0 transfers nothing.
    ram.fill(0x80310000, 48, 0x99);
    // The load's input offset is 0, so a stray transfer of even eight bytes from 0x5C0 would put
    // 0x99 over the pattern at 0x5C5.
    ASSERT_EQ(run({cmd_set_buffers(0, 0x005, 0), cmd_save_buffer(0x80310000), cmd_load_buffer(0x80310000)}),
              kExitDone);
    EXPECT_EQ(ram.bytes(0x80310000, 8), std::vector<uint8_t>(8, 0x99));
    EXPECT_EQ(dmem_bytes(0x5C5, 32), bytes);
}

// A book of 0x120 bytes is not cut off at 0x5C0, where the sample area begins: it fills 0x5C0 to
// 0x5DF as well, so samples placed there earlier are lost. The guard at 0x5E0 must survive.
TEST_F(AudioBufferCommands, CodeBookLoadsItsCountAtTheBookAndRunsIntoTheSampleArea) {
    const auto book = pattern(0x120, 0x31);
    ram.set_bytes(0x80320000, book);
    fill_dmem(0x5E0, 16, 0xEE);
    ASSERT_EQ(run({cmd_load_code_book(0x120, 0x80320000)}), kExitDone);
    EXPECT_EQ(dmem_bytes(kCodeBook, 0x120), book);
    EXPECT_EQ(xlate::rsp::dmem_u8(0x5E0), 0xEE);

    // A count of 0 must load nothing rather than a minimum block.
    fill_dmem(kCodeBook, 16, 0xEE);
    ASSERT_EQ(run({cmd_load_code_book(0, 0x80320000)}), kExitDone);
    EXPECT_EQ(dmem_bytes(kCodeBook, 16), std::vector<uint8_t>(16, 0xEE));
}

TEST_F(AudioBufferCommands, SetBuffersStoresAbsoluteAddressesAndThePlainCount) {
    // The two commands write separate fields, so one list can set both groups without either
    // undoing the other.
    ASSERT_EQ(run({cmd_set_buffers(0x0123, 0xFA50, 0x0456), cmd_set_aux_buffers(0x0789, 0x0ABC, 0x0DEF)}), kExitDone);
    EXPECT_EQ(dmem_u16(kParamInput), 0x5C0 + 0x0123);
    // 0x5C0 + 0xFA50 is 0x10010 and is stored as 0x0010. The sum is cut to 16 bits but not to the
    // 12 bits of a DMEM address: 0x5C0 + 0x0DEF stays 0x13AF.
    EXPECT_EQ(dmem_u16(kParamOutput), (0x5C0 + 0xFA50) & 0xFFFF);
    EXPECT_EQ(dmem_u16(kParamCount), 0x0456);
    EXPECT_EQ(dmem_u16(kParamDryRight), 0x5C0 + 0x0789);
    EXPECT_EQ(dmem_u16(kParamWetLeft), 0x5C0 + 0x0ABC);
    EXPECT_EQ(dmem_u16(kParamWetRight), 0x5C0 + 0x0DEF);
}

// Bit 0x08 is tested first and overrides the rest, then 0x04 picks volume over target and rate,
// and 0x02 picks left over right. Bit 0x01 changes nothing. The second word is a 32-bit rate for a
// target; the aux form uses only its low half, and the volume form ignores it.
TEST_F(AudioBufferCommands, SetVolumePicksItsFieldsByAuxThenVolumeThenLeft) {
    struct Case {
        uint8_t flags;
        std::vector<std::pair<uint32_t, uint16_t>> halfwords;  // expected; all other bytes stay
    };
    const Case cases[] = {
        {0x06, {{kParamVolumeLeft, 0x1357}}},
        {0x04, {{kParamVolumeRight, 0x1357}}},
        {0x02, {{kParamTargetLeft, 0x1357}, {kParamRateLeft, 0x2468}, {kParamRateLeft + 2, 0xACE1}}},
        {0x00, {{kParamTargetRight, 0x1357}, {kParamRateRight, 0x2468}, {kParamRateRight + 2, 0xACE1}}},
        {0x08, {{kParamDryGain, 0x1357}, {kParamWetGain, 0xACE1}}},
        {0x0E, {{kParamDryGain, 0x1357}, {kParamWetGain, 0xACE1}}},
        {0x01, {{kParamTargetRight, 0x1357}, {kParamRateRight, 0x2468}, {kParamRateRight + 2, 0xACE1}}},
    };
    for (const Case& c : cases) {
        reset_dmem();
        // Fills the 26 bytes from 0x366 to 0x37F, so a write to a field the flags did not choose
        // shows up in the comparison.
        fill_dmem(0x366, 0x1A, 0x4D);
        ASSERT_EQ(run({cmd_set_volume(c.flags, 0x1357, 0x2468ACE1)}), kExitDone);
        std::vector<uint8_t> expected(0x1A, 0x4D);
        for (auto [addr, v] : c.halfwords) {
            // DMEM is big-endian: 0x1357 is expected as 0x13 followed by 0x57.
            expected[addr - 0x366] = static_cast<uint8_t>(v >> 8);
            expected[addr - 0x366 + 1] = static_cast<uint8_t>(v);
        }
        EXPECT_EQ(dmem_bytes(0x366, 0x1A), expected) << "flags " << int(c.flags);
    }
}

TEST_F(AudioBufferCommands, LoopAddressAndLeftTargetShareTheirWord) {
    ASSERT_EQ(run({cmd_set_loop_address(0x00345678), cmd_set_volume(0x02, 0x0FED, 0x00012345)}), kExitDone);
    // The left target 0x0FED takes the upper half of the word and the upper half of the rate,
    // 0x0001, the lower, so nothing of the loop address is left.
    EXPECT_EQ(dmem_u32(kParamLoopState), 0x0FED0001u);
    // In the other order the loop address replaces the target and half of the rate. The later
    // command wins, so the order within a list matters.
    ASSERT_EQ(run({cmd_set_volume(0x02, 0x0FED, 0x00012345), cmd_set_loop_address(0x00345678)}), kExitDone);
    EXPECT_EQ(dmem_u32(kParamLoopState), 0x00345678u);
}

} // namespace
} // namespace brx::audio_ucode::test
