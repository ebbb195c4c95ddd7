// The F3D and F3DEX command tables and the F3D variants on the real State.
#include <gtest/gtest.h>

#include "commands/gbi_handlers.h"
#include "interpreter_tables_fixture.h"

namespace Glint::test {
namespace {

constexpr uint32_t kF3DEnd = 0xB8000000;

// Each test starts on the F3DEX table with an empty geometry mode, so the modes can be compared as
// whole values. endList has to be the F3D end command, since run() appends it and the fixture's
// default belongs to F3DEX2.
class F3DEXTable : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        endList = kF3DEnd;
        start(kSecondText, kSecondData, GBIFamily::F3DEX);
        rsp().clearGeometryMode(0xFFFFFFFF);
    }
    // For lists of several commands. Unlike run(), it appends nothing, so the words must include
    // their own end command.
    void runList(std::initializer_list<uint32_t> words) {
        put(kList, words);
        interpreter.processDisplayLists(kList, rdram.base() + kList);
    }
};

TEST_F(F3DEXTable, ConstantMapUsesTheF3DNumbering) {
    EXPECT_EQ(rsp().matrixPushMask, 0x4u);
    EXPECT_EQ(rsp().matrixProjectionMask, 0x1u);
    EXPECT_EQ(rsp().matrixLoadMask, 0x2u);
    EXPECT_EQ(rsp().cullBothMask, 0x3000u);
    EXPECT_EQ(rsp().cullFrontMask, 0x1000u);
    EXPECT_EQ(rsp().shadeSmoothMask, 0x200u);
}

TEST_F(F3DEXTable, ForcedMatrixTakesTheThreeCommandsThatFollow) {
    writeMatrix(kMatrix);
    // The forced matrix moves the pointer on by 24 bytes, past three commands. The modes 1, 2 and
    // 4 are swallowed with it and just 8 is set.
    runList({0x039E0040, kMatrix, 0xB7000000, 0x1, 0xB7000000, 0x2, 0xB7000000, 0x4, 0xB7000000, 0x8, kF3DEnd, 0});
    EXPECT_TRUE(rsp().modelViewProjectionForced);
    EXPECT_EQ(rsp().geometryMode(), 0x8u);
}

TEST_F(F3DEXTable, MatrixAndPopVariants) {
    writeMatrix(kMatrix);
    // Parameter 6 is the push bit 4 with the load bit 2. kMatrix is twice the identity, so a load
    // leaves 2 on the diagonal and the multiply after it 4.
    run(0x01060040, kMatrix); // load and push
    EXPECT_EQ(rsp().modelViewIndex, 2);
    EXPECT_FLOAT_EQ(rsp().modelView()[0][0], 2.0f);
    run(0x01000040, kMatrix); // multiply, no push
    EXPECT_EQ(rsp().modelViewIndex, 2);
    EXPECT_FLOAT_EQ(rsp().modelView()[0][0], 4.0f);
    run(0xBD000000, 1); // w1 not 0: nothing
    EXPECT_EQ(rsp().modelViewIndex, 2);
    run(0xBD000000, 0);
    EXPECT_EQ(rsp().modelViewIndex, 1);
}

TEST_F(F3DEXTable, ModesAndMoveWords) {
    struct Row {
        uint32_t w0, w1;
    };
    // 0xB7 sets bits and 0xB6 clears them: 0x3005 without 0x1001 leaves 0x2004.
    run(0xB7000000, 0x3005);
    run(0xB6000000, 0x1001);
    EXPECT_EQ(rsp().geometryMode(), 0x2004u);
    rsp().setOtherMode(0xFFFFFFFF, 0xFFFFFFFF);
    // The field mask is two bits at 3, or 0x18. Writing 0x8 keeps bit 3 and clears bit 4, and the
    // bits outside the field stay set.
    run(0xB9000302, 0x8); // shift 3, length 2
    EXPECT_EQ(rsp().otherModeLow(), 0xFFFFFFEFu);
    run(0xBA001402, 0); // shift 20, length 2
    EXPECT_EQ(rsp().otherModeHigh(), 0xFFCFFFFFu);
    // The low byte is the kind and the 16 bits above it the offset: 0x14 / 4 is segment 5.
    run(0xBC001406, 0x00345600); // segment 5
    EXPECT_EQ(rsp().segments[5], 0x00345600u);
    run(0xBC000404, 0x0000FFFE); // clip ratio 0
    EXPECT_EQ(rsp().clipRatio[0], -2);
    const auto segments = rsp().segments;
    // The offset is again 0x14, so a table that took this kind for a segment write would change
    // segment 5.
    run(0xBC00140E, 0x00999900); // unlisted kind
    EXPECT_EQ(rsp().segments, segments);
}

TEST_F(F3DEXTable, CallsHalfWordsAndMicrocodeLoadSwitchTheNumbering) {
    put(0x00040000, {0xB7000000, 0x2, kF3DEnd, 0});
    runList({0x06000000, 0x00040000, 0xB7000000, 0x1, kF3DEnd, 0});
    EXPECT_EQ(rsp().geometryMode(), 0x3u);
    rsp().clearGeometryMode(0x3);
    // With 01 in the second byte the jump saves no return address: the target's end command ends
    // the whole list and the mode 1 after it is never set.
    runList({0x06010000, 0x00040000, 0xB7000000, 0x1, kF3DEnd, 0});
    EXPECT_EQ(rsp().geometryMode(), 0x2u);
    // After the load the list goes on in F3DEX2 numbering.
    runList({0xB3000000, 0x77, 0xB4000000, kData, 0xAF000000, kText, 0xD9FFFFFF, 0x10, kEndList, 0});
    EXPECT_EQ(state.rdpHalf2, 0x77u);
    EXPECT_EQ(interpreter.currentGBI()->family, GBIFamily::F3DEX2);
    // Bit 0x2 is left from the branch above, and the keep mask 0xFFFFFF preserves it while 0x10 is
    // added.
    EXPECT_EQ(rsp().geometryMode(), 0x12u);
    EXPECT_EQ(rsp().clipRatio[0], 2);
}

TEST_F(F3DEXTable, VariantsReplaceTheirSlots) {
    GBI f3d, tri4, colorTable, index5;
    for (GBI* gbi : {&f3d, &tri4, &colorTable, &index5}) {
        // The RDP commands go in first, and each family's setup then adds its own handlers on top.
        setupRDP(*gbi, false);
    }
    setupF3D(f3d);
    setupF3DTri4(tri4);
    setupF3DColorTable(colorTable);
    setupF3DIndex5(index5);
    EXPECT_EQ(f3d.handlers[0xB1], nullptr);
    EXPECT_NE(tri4.handlers[0xB1], nullptr);
    EXPECT_NE(colorTable.handlers[0x07], nullptr);
    EXPECT_EQ(f3d.handlers[0x07], nullptr);
    // Tri4 moves words at 0xBD as well.
    EXPECT_EQ(call(tri4, 0xBD001006, 0x00ABC000), 0);
    EXPECT_EQ(rsp().segments[4], 0x00ABC000u);
    // Index5: 0xB4 empty, 0xB3 half-word 1, 0xB2 half-word 2.
    EXPECT_EQ(index5.handlers[0xB4], nullptr);
    // Distinct values show which half-word each opcode writes. The plain F3D table below uses 0xB3
    // for half-word 2 and 0xB4 for half-word 1.
    call(index5, 0xB3000000, 0x11);
    call(index5, 0xB2000000, 0x22);
    EXPECT_EQ(state.rdpHalf1, 0x11u);
    EXPECT_EQ(state.rdpHalf2, 0x22u);
    call(f3d, 0xB3000000, 0x33);
    call(f3d, 0xB4000000, 0x44);
    EXPECT_EQ(state.rdpHalf1, 0x44u);
    EXPECT_EQ(state.rdpHalf2, 0x33u);
    for (const GBI* gbi : {&f3d, &tri4, &colorTable, &index5}) {
        EXPECT_EQ(gbi->constants, f3d.constants);
        EXPECT_EQ(gbi->handlers[0x00], &Glint::gbi::extendedNoOp);
        // A handler that reads its operands from following commands returns a pointer moved past
        // them: two commands for a texture rectangle, three for a forced matrix.
        EXPECT_EQ(call(*gbi, 0xE4000000, 0), 16);
        EXPECT_EQ(call(*gbi, 0x039E0040, kMatrix), 24);
    }
}

} // namespace
} // namespace Glint::test
