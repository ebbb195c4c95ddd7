// The microcode's frame: list fetch in chunks, dispatch through the data's
// jump table, the empty and partial lists, the unhandled-jump exit.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_ucode_harness.h"
#include "rsp/audio_ucode.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audio_ucode::test {
namespace {

using xlate::rsp::dmem_u16;
using xlate::rsp::dmem_u32;

// A set buffers whose stored count tells which command ran last.
AudioCommand marker(uint16_t n) { return cmd_set_buffers(0x100, 0x200, n); }

class AudioFrame : public AudioUcodeTest {};

TEST_F(AudioFrame, ListsRunInChunksOfFortyCommands) {
    std::vector<AudioCommand> list;
    for (uint16_t i = 0; i < 45; i++) {
        list.push_back(marker(static_cast<uint16_t>(0x1000 + i)));
    }
    ASSERT_EQ(run(list), kExitDone);
    EXPECT_EQ(dmem_u16(kParamCount), 0x1000 + 44);
    // The second chunk of five sits at the start of the command buffer, the
    // rest of the buffer still holds the first chunk.
    EXPECT_EQ(dmem_u32(kCommandBuffer + 4), list[40].w1);
    EXPECT_EQ(dmem_u32(kCommandBuffer + 4 * 8 + 4), list[44].w1);
    EXPECT_EQ(dmem_u32(kCommandBuffer + 5 * 8 + 4), list[5].w1);
}

TEST_F(AudioFrame, ListOfExactlyOneChunkEndsWithoutASecondLoad) {
    std::vector<AudioCommand> list;
    for (uint16_t i = 0; i < 40; i++) {
        list.push_back(marker(static_cast<uint16_t>(0x2000 + i)));
    }
    // What follows the list in RDRAM must not run.
    const AudioCommand after[] = {marker(0x7777)};
    put_list(ram, kListAddress + 320, after);
    ASSERT_EQ(run(list), kExitDone);
    EXPECT_EQ(dmem_u16(kParamCount), 0x2000 + 39);
    EXPECT_EQ(dmem_u32(kCommandBuffer + 4), list[0].w1);
}

TEST_F(AudioFrame, EmptyNegativeAndPartialLengthsRunNoStaleCommands) {
    struct Case {
        int32_t length;
        uint16_t expected_count;
    };
    const Case cases[] = {{0, 0x0BAD}, {-8, 0x0BAD}, {-1, 0x0BAD}, {4, 0x0BAD}, {12, 0x0111}, {23, 0x0222}};
    for (const Case& c : cases) {
        reset_dmem();
        xlate::rsp::dmem_set_u16(kParamCount, 0x0BAD);
        // Stale commands in the command buffer, past what the list brings.
        const AudioCommand stale[] = {marker(0x0E01), marker(0x0E02), marker(0x0E03)};
        for (uint32_t i = 0; i < 3; i++) {
            xlate::rsp::dmem_set_u32(kCommandBuffer + 8 * i, stale[i].w0);
            xlate::rsp::dmem_set_u32(kCommandBuffer + 8 * i + 4, stale[i].w1);
        }
        const AudioCommand list[] = {marker(0x0111), marker(0x0222), marker(0x0333)};
        EXPECT_EQ(run_with_length(list, c.length), kExitDone) << c.length;
        EXPECT_EQ(dmem_u16(kParamCount), c.expected_count) << "length " << c.length;
    }
}

TEST_F(AudioFrame, SegmentZeroIsClearedAtStartAndSegmentsResolveUnmasked) {
    ASSERT_NE(xlate::test::AudioUcodeDataValues::kSegment0, 0u);
    ASSERT_EQ(run({cmd_set_loop_address(0x00000040)}), kExitDone);
    EXPECT_EQ(dmem_u32(kSegmentTable), 0u);
    EXPECT_EQ(dmem_u32(kParamLoopState), 0x40u);

    ASSERT_EQ(run({cmd_set_segment(5, 0x123456), cmd_set_loop_address(0x05000010)}), kExitDone);
    EXPECT_EQ(dmem_u32(kSegmentTable + 4 * 5), 0x123456u);
    EXPECT_EQ(dmem_u32(kParamLoopState), 0x123466u);

    // Segment 20 lies past the table, in the parameter block at 0x370.
    ASSERT_EQ(run({make_command(AudioOp::SetSegment, 0, 0, 0x14ABCDEF)}), kExitDone);
    EXPECT_EQ(dmem_u32(kSegmentTable + 4 * 20), 0xABCDEFu);
    EXPECT_EQ(dmem_u32(0x370), 0xABCDEFu);
}

TEST_F(AudioFrame, DispatchUsesOpcodeBitsZeroToSixAndTheLowTwelveBitsOfTheTableValue) {
    struct Case {
        uint8_t opcode;
        uint16_t table_value;  // placed at the opcode's entry, 0 keeps the image's
    };
    const Case cases[] = {{0x82, 0}, {0x02, 0x91DC}, {0x00, 0x21DC}, {0x8F, 0x01DC}};
    for (const Case& c : cases) {
        reset_dmem();
        if (c.table_value != 0) {
            xlate::rsp::dmem_set_u16(kJumpTable + 2 * (c.opcode & 0x7F), c.table_value);
        }
        fill_dmem(0x5C0, 0x20, 0x5A);
        // A clear of offset 0, count 16 in whatever opcode byte the case has.
        const AudioCommand list[] = {{(static_cast<uint32_t>(c.opcode) << 24), 16}};
        ASSERT_EQ(run(list), kExitDone) << int(c.opcode);
        EXPECT_EQ(dmem_bytes(0x5C0, 16), std::vector<uint8_t>(16, 0)) << int(c.opcode);
        EXPECT_EQ(dmem_bytes(0x5D0, 16), std::vector<uint8_t>(16, 0x5A)) << int(c.opcode);
    }
}

std::string expected_dump(uint32_t target, const uint32_t r[32]) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "Unhandled jump target 0x%04X in microcode brx_audio_ucode, coming from [rsp/brx_audio:112]\n",
                  target);
    std::string s = line;
    for (int row = 0; row < 4; row++) {
        s += row == 0 ? "Register dump:" : "              ";
        for (int i = 8 * row; i < 8 * row + 8; i++) {
            std::snprintf(line, sizeof line, " r%-2d = %08X", i, r[i]);
            s += line;
        }
        s += "\n";
    }
    return s;
}

TEST_F(AudioFrame, UnhandledJumpTargetPrintsTheTargetAndRegisterDumpAndExitsWithThree) {
    struct Case {
        uint16_t table_value;
        uint32_t printed;
    };
    // Negative values print sign-extended; continuation points inside a
    // handler are not entries, nor is an address just past one (0x1DC clears).
    const Case cases[] = {{0x8123, 0xFFFF8123}, {0x0123, 0x0123}, {0x1130, 0x1130}, {0x01DE, 0x01DE}};
    for (const Case& c : cases) {
        reset_dmem();
        xlate::rsp::dmem_set_u16(kJumpTable + 2 * 6, c.table_value);
        fill_dmem(0x5C0, 0x10, 0x5A);
        fill_dmem(0x600, 0x10, 0x5A);
        const AudioCommand bad = make_command(AudioOp::SaveBuffer, 0x3C, 0x1234, 0x8056789A);
        const AudioCommand list[] = {cmd_clear(0x000, 16), cmd_set_buffers(0x20, 0x40, 0x30), bad,
                                     cmd_clear(0x040, 16)};
        testing::internal::CaptureStdout();
        const uint32_t exit = run(list);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(exit, kExitUnhandledJump);

        uint32_t r[32] = {};
        r[1] = c.printed;
        r[23] = 0xF90;
        r[24] = 0x360;
        r[25] = bad.w1;
        r[26] = bad.w0;
        r[27] = 8;                      // list bytes left
        r[28] = kListAddress + 3 * 8;   // next command in RDRAM
        r[29] = kCommandBuffer + 3 * 8; // next command in DMEM
        r[30] = 8;                      // bytes left in the chunk
        r[31] = 0x10C0;                 // back from the chunk load
        EXPECT_EQ(out, expected_dump(c.printed, r));
        // Commands before it took effect, the one after did not run.
        EXPECT_EQ(dmem_bytes(0x5C0, 16), std::vector<uint8_t>(16, 0));
        EXPECT_EQ(dmem_u16(kParamCount), 0x30);
        EXPECT_EQ(dmem_bytes(0x600, 16), std::vector<uint8_t>(16, 0x5A));
    }
}

} // namespace
} // namespace brx::audio_ucode::test
