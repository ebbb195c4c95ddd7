// The F3DEX2 command table and the RDP commands, run through the interpreter
// on the real State: each row is a command and the model state it leaves.
#include <gtest/gtest.h>

#include "interpreter_tables_fixture.h"

namespace Glint::test {
namespace {

// Each test starts with the F3DEX2 table loaded and keeps the fixture's default end command, which
// is the one this family uses.
class F3DEX2Table : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        start(kText, kData, GBIFamily::F3DEX2);
    }
};

TEST_F(F3DEX2Table, StartHookAndConstantMapUseTheF3DEX2Numbering) {
    // Loading the table also runs its start hook, which is where these ratios come from; no
    // command has been processed yet.
    EXPECT_EQ(rsp().clipRatio, (std::array<int16_t, 4>{2, 2, -2, -2}));
    EXPECT_EQ(rsp().matrixPushMask, 0x1u);
    EXPECT_EQ(rsp().matrixProjectionMask, 0x4u);
    EXPECT_EQ(rsp().cullBothMask, 0x600u);
    EXPECT_EQ(rsp().shadeSmoothMask, 0x200000u);
}

// The low byte of w0 is the length minus one, and the shift is 32 - length - the byte above it.
// For 0xE2001B01 that is length 2 and 32 - 2 - 27 = 3, so the mask is 0x18 and writing 8 turns
// 0xFFFFFFFF into 0xFFFFFFEF. In the third row the length is 33, so the field covers the whole
// word.
TEST_F(F3DEX2Table, OtherModeLengthAndShift) {
    struct Row {
        uint32_t w0, w1, before, expected;
    };
    const Row table[] = {
        {0xE200001F, 0x12345678, 0xFFFFFFFF, 0x12345678}, // 31 and 0: length 32, shift 0
        {0xE2001B01, 0x00000008, 0xFFFFFFFF, 0xFFFFFFEF}, // two bits at 3
        {0xE2002020, 0x0000ABCD, 0xFFFFFFFF, 0x0000ABCD}, // shift below 0 clamps to 0
        {0xE3001A01, 0x00000000, 0x000000F0, 0x000000C0}, // high word: two bits at 4 cleared
    };
    for (const Row& row : table) {
        const bool high = (row.w0 >> 24) == 0xE3;
        // The row's starting value goes in the half the command writes, and the other half is
        // zeroed.
        rsp().setOtherMode(high ? row.before : 0, high ? 0 : row.before);
        run(row.w0, row.w1);
        EXPECT_EQ(high ? rsp().otherModeHigh() : rsp().otherModeLow(), row.expected) << std::hex << row.w0;
    }
    // 0xEF replaces both halves at once. The opcode byte is dropped from the high one, which
    // leaves 24 bits.
    run(0xEF123456, 0x89ABCDEF);
    EXPECT_EQ(rsp().otherModeHigh(), 0x123456u);
    EXPECT_EQ(rsp().otherModeLow(), 0x89ABCDEFu);
}

TEST_F(F3DEX2Table, MatrixParameterZeroPushesAndPopCountsSixtyFours) {
    writeMatrix(kMatrix);
    // The push bit is inverted in this family: 0 pushes and 1 does not. Bit 2 selects a load, so 3
    // replaces the top matrix with 2 on the diagonal, and the 1 that follows multiplies it to 4.
    run(0xDA380000, kMatrix); // parameter 0: modelview, multiply, push
    EXPECT_EQ(rsp().modelViewIndex, 2);
    run(0xDA380003, kMatrix); // load, no push
    EXPECT_EQ(rsp().modelViewIndex, 2);
    EXPECT_FLOAT_EQ(rsp().modelView()[0][0], 2.0f);
    run(0xDA380001, kMatrix); // the push bit set means no push
    EXPECT_EQ(rsp().modelViewIndex, 2);
    EXPECT_FLOAT_EQ(rsp().modelView()[0][0], 4.0f);
    run(0xDA380000, kMatrix);
    run(0xDA380000, kMatrix);
    EXPECT_EQ(rsp().modelViewIndex, 4);
    // The pop operand is a byte count, 64 to a matrix: 128 drops two levels, from 4 to 2, while 63
    // / 64 rounds down to none.
    run(0xD8380002, 64 * 2);
    EXPECT_EQ(rsp().modelViewIndex, 2);
    run(0xD8380002, 63); // below one level
    EXPECT_EQ(rsp().modelViewIndex, 2);
}

TEST_F(F3DEX2Table, GeometryModeKeepsMaskAndSetsBits) {
    rsp().setGeometryMode(0x00FF00FF);
    // The low 24 bits of w0 are ANDed with the current mode before w1 is ORed in, so one command
    // can clear and set.
    run(0xD9FF0FFF, 0x00200000);
    EXPECT_EQ(rsp().geometryMode(), 0x00200000u | (0x00FF00FFu & 0x00FF0FFFu));
}

TEST_F(F3DEX2Table, MoveWordKinds) {
    // The kind is the second byte and the offset the low half: 0x18 / 4 is segment 6.
    run(0xDB060018, 0x00123400); // segment 6
    EXPECT_EQ(rsp().segments[6], 0x00123400u);
    // The operand's low half is read as signed, so 0xFFFD is -3. The ratios lie eight bytes apart
    // starting at 4, which puts ratio 1 at 0x0C.
    run(0xDB04000C, 0x0000FFFD); // clip ratio 1
    EXPECT_EQ(rsp().clipRatio[1], -3);
    // The operand works in reverse: 0 marks the combined matrix as needing to be computed again,
    // and 1 clears that mark.
    run(0xDB0C0000, 0);
    EXPECT_TRUE(rsp().modelViewProjectionChanged);
    run(0xDB0C0000, 1);
    EXPECT_FALSE(rsp().modelViewProjectionChanged);
    const auto segments = rsp().segments;
    run(0xDB0E0000, 0xFFFFFFFF); // kind 14: nothing
    EXPECT_EQ(rsp().segments, segments);
}

TEST_F(F3DEX2Table, MoveMemoryViewportAndForcedMatrix) {
    put(0x00030000, {0x02800000 | 0x01E0, 0x01FF0000, 0x02800000 | 0x01E0, 0x01FF0000});
    // The low byte picks the target: 8 is the viewport and 14 the forced matrix.
    run(0xDC080008, 0x00030000);
    EXPECT_GT(rsp().viewport().scaleX, 0.0f);
    EXPECT_GT(rsp().viewport().translateY, 0.0f);
    writeMatrix(kMatrix);
    run(0xDC08000E, kMatrix);
    EXPECT_TRUE(rsp().modelViewProjectionForced);
    EXPECT_FLOAT_EQ(rsp().modelViewProjection[1][1], 2.0f);
}

TEST_F(F3DEX2Table, SpecialOneComputesOnlyWithTheHFlag) {
    writeMatrix(kMatrix);
    // A matrix command leaves the combined matrix marked as changed. The mark tells whether the
    // special command below has computed it.
    run(0xDA380000, kMatrix);
    run(0xD5000001, 0);
    EXPECT_TRUE(rsp().modelViewProjectionChanged);
    GBI* record = interpreter.gbiManager().getGBIForUCode(rdram.base(), kText, kData);
    // The record found by address must be the very table in use, or setting a flag on it would not
    // reach the handlers.
    ASSERT_EQ(record, interpreter.currentGBI());
    record->flags |= 1u << 24;
    // Even with the flag set, parameter 0 computes nothing; it takes the flag and parameter 1
    // together.
    run(0xD5000000, 0);
    EXPECT_TRUE(rsp().modelViewProjectionChanged);
    run(0xD5000001, 0);
    EXPECT_FALSE(rsp().modelViewProjectionChanged);
}

TEST_F(F3DEX2Table, CallsReturnAndBranchesDoNot) {
    rsp().clearGeometryMode(0xFFFFFFFF);
    put(0x00040000, {0xD9FFFFFF, 0x2, kEndList, 0});
    // The called list sets 2 and returns to set 1, giving 3. The second list jumps with 01 in its
    // second byte, so it ends at the target with just 2.
    put(kList, {0xDE000000, 0x00040000, 0xD9FFFFFF, 0x1, kEndList, 0});
    interpreter.processDisplayLists(kList, rdram.base() + kList);
    EXPECT_EQ(rsp().geometryMode(), 0x3u);
    rsp().clearGeometryMode(0x3);
    put(kList, {0xDE010000, 0x00040000, 0xD9FFFFFF, 0x1, kEndList, 0});
    interpreter.processDisplayLists(kList, rdram.base() + kList);
    EXPECT_EQ(rsp().geometryMode(), 0x2u);
}

TEST_F(F3DEX2Table, HalfWordsAndMicrocodeLoad) {
    run(0xE1000000, kSecondData);
    run(0xF1000000, 0xCAFE);
    EXPECT_EQ(state.rdpHalf1, kSecondData);
    EXPECT_EQ(state.rdpHalf2, 0xCAFEu);
    // Same pair again: the load hook runs, the table stays.
    rsp().setClipRatioAll(1);
    put(kList, {0xE1000000, kData, 0xDD000000, kText, kEndList, 0});
    interpreter.processDisplayLists(kList, rdram.base() + kList);
    // The ratios were set to 1 beforehand, so reading 2 shows that the load hook ran even though
    // the pair was already current.
    EXPECT_EQ(rsp().clipRatio[0], 2);
    const GBI& table = *interpreter.currentGBI();
    state.rdpHalf1 = kSecondData;
    // The load takes its data address from half-word 1, so that is set first. The handler is
    // called alone because a list would be read in F3DEX numbering after the switch, where the end
    // command is 0xB8.
    EXPECT_EQ(call(table, 0xDD000000, kSecondText), 0);
    EXPECT_EQ(interpreter.currentGBI()->family, GBIFamily::F3DEX);
}

TEST_F(F3DEX2Table, RDPCommands) {
    run(0xF7000000, 0xFFFE0001);
    EXPECT_EQ(rdp().fillColor(), 0xFFFE0001u);
    run(0xFC121824, 0xFF33FFFF);
    // The two words are stored swapped, w1 in the upper half, and w0 keeps its opcode byte.
    EXPECT_EQ(rdp().combine(), uint64_t{0xFF33FFFF} << 32 | 0xFC121824);
    // Tile 7 comes from bits 24 to 26 of w1. The other fields mostly differ from one another, so a
    // wrong shift would show.
    run(0xF5480800 | 0x100, 0x07194051);
    const TileDescriptor& tile = rdp().tiles[7];
    EXPECT_EQ(tile.fmt, 2);
    EXPECT_EQ(tile.siz, 1);
    EXPECT_EQ(tile.line, 4);
    EXPECT_EQ(tile.tmem, 0x100);
    EXPECT_EQ(tile.palette, 1);
    EXPECT_EQ(tile.cmt, 2);
    EXPECT_EQ(tile.maskt, 5);
    EXPECT_EQ(tile.shiftt, 0);
    EXPECT_EQ(tile.cms, 0);
    EXPECT_EQ(tile.masks, 5);
    EXPECT_EQ(tile.shifts, 1);
    run(0xF2004008, 0x0507C0FC);
    EXPECT_EQ(rdp().tiles[5].uls, 4);
    EXPECT_EQ(rdp().tiles[5].ult, 8);
    EXPECT_EQ(rdp().tiles[5].lrs, 0x7C);
    EXPECT_EQ(rdp().tiles[5].lrt, 0xFC);
    run(0xEC000000 | (5u << 13) | (6u << 4) | 1u, (3u << 27) | (7u << 18) | (8u << 9) | 9u);
    // The third coefficient is split over the two words: its upper four bits end w0 and its lower
    // five begin w1, so 1 x 32 + 3 = 35.
    EXPECT_EQ(rdp().convertK, (std::array<int32_t, 6>{5, 6, 35, 7, 8, 9}));
    // The width field holds one less than the width: 0x13F + 1 = 320.
    run(0xFF10013F, 0x00100000); // colour image through the RSP: width 320
    EXPECT_EQ(rdp().colorImage.width, 320);
    EXPECT_EQ(rdp().colorImage.siz, 2);
    run(0xED000000, 0x025003C0);
    EXPECT_EQ(rdp().scissorMode(), 2);
    EXPECT_EQ(rdp().scissor().right - rdp().scissor().left, 0x500);
    // The full sync raises its interrupt through the pointer that the fixture gave State, so the
    // result is read from the fixture's own word.
    run(0xE9000000, 0);
    EXPECT_EQ(miInterrupt & State::kDPInterrupt, State::kDPInterrupt);
}

TEST_F(F3DEX2Table, TextureRectangleConsumesTwoCommandsInADisplayList) {
    const GBI& table = *interpreter.currentGBI();
    // In a display list the coordinates and steps sit in the next two commands, so the pointer
    // moves 16 bytes. The RDP-only table finds them in the command itself and returns 0.
    EXPECT_EQ(call(table, 0xE4000000, 0), 16);
    EXPECT_EQ(call(table, 0xE5000000, 0), 16);
    const GBI& rdpOnly = *interpreter.gbiManager().getRDPOnlyGBI();
    EXPECT_EQ(call(rdpOnly, 0x24000000, 0), 0);
    // RDP-list numbering: 0xC0 lower, with the raw triangles.
    EXPECT_EQ(call(rdpOnly, 0x37000000, 0x1234), 0);
    EXPECT_EQ(rdp().fillColor(), 0x1234u);
    for (uint32_t op = 0x08; op <= 0x0F; op++) {
        EXPECT_NE(rdpOnly.handlers[op], nullptr) << op;
    }
    // Opcodes are not folded in this table: the fill colour is at 0x37, which is 0xF7 - 0xC0, and
    // the display-list slot stays empty.
    EXPECT_EQ(rdpOnly.handlers[0xF7], nullptr);
}

// Needs no interpreter or State: the tables are built directly and compared slot by slot.
TEST(F3DEX2Variants, ZEX2BranchesOnWAndL3DEX2IsF3DEX2) {
    GBI f3dex2, zex2, l3dex2;
    setupF3DEX2(f3dex2);
    setupF3DZEX2(zex2);
    setupL3DEX2(l3dex2);
    for (uint32_t op = 0; op < 256; op++) {
        EXPECT_EQ(l3dex2.handlers[op], f3dex2.handlers[op]) << op;
        // 0x04 is the one slot where the ZEX2 table may differ, and after the loop it is required
        // to.
        if (op != 0x04) {
            EXPECT_EQ(zex2.handlers[op], f3dex2.handlers[op]) << op;
        }
    }
    EXPECT_NE(zex2.handlers[0x04], f3dex2.handlers[0x04]);
    EXPECT_EQ(zex2.constants, f3dex2.constants);
}

} // namespace
} // namespace Glint::test
