// The S2DEX and S2DEX2 command tables on the real State.
#include <gtest/gtest.h>

#include "interpreter_tables_fixture.h"
#include "xlate/rdram.h"

namespace Glint::test {
namespace {

// Checks what the handlers in the S2DEX and S2DEX2 command tables do to one shared State. The
// fixture's constructor fills both tables, the RDP commands first and the S2DEX ones after. The
// tests then send single commands through one table or the other and read back the result. Because
// the State is shared, a value written through one table is still there when the other runs.
struct S2DEXTables : TablesFixture {
    S2DEXTables() {
        setupRDP(s2dex, false);
        setupS2DEX(s2dex);
        setupRDP(s2dex2, false);
        setupS2DEX2(s2dex2);
    }
    GBI s2dex, s2dex2;
};

// The 0xE4 handler moves the command pointer 16 bytes only if the next command is the opcode its
// own table expects, 0xB4 for S2DEX and 0xE1 for S2DEX2. With the other table's opcode the pointer
// stays where it was.
TEST_F(S2DEXTables, TextureRectangleOnlyBeforeItsHalfWord) {
    struct Row {
        const GBI* gbi;
        uint32_t next;
        std::ptrdiff_t moved;
    };
    const Row table[] = {
        {&s2dex, 0xB4000000, 16},
        {&s2dex, 0xE1000000, 0},
        {&s2dex2, 0xE1000000, 16},
        {&s2dex2, 0xB4000000, 0},
    };
    for (const Row& row : table) {
        put(kList + 8, {row.next, 0});
        EXPECT_EQ(call(*row.gbi, 0xE4000000, 0), row.moved) << std::hex << row.next;
    }
    // Last command of RDRAM: no following command is read.
    const uint32_t last = static_cast<uint32_t>(xlate::kRdramWindowSize) - 8;
    put(last, {0xE4000000, 0});
    const uint8_t* p = rdram.base() + last;
    p = s2dex.handlers[0xE4](state, p);
    EXPECT_EQ(p, rdram.base() + last);
}

TEST_F(S2DEXTables, MoveWordWithoutFogAndTheSharedCommands) {
    // The byte offset sits in bits 8-23 here, 0x14 / 4 = 5. S2DEX2 below has it in the low 16
    // bits, 0x18 / 4 = 6.
    call(s2dex, 0xBC001406, 0x00345600); // segment 5
    EXPECT_EQ(rsp().segments[5], 0x00345600u);
    call(s2dex2, 0xDB060018, 0x00123400); // segment 6
    EXPECT_EQ(rsp().segments[6], 0x00123400u);
    call(s2dex, 0xB1000000, 7);
    EXPECT_EQ(rsp().objRenderMode, 7u);
    s2dex.taskStartHook(state);
    EXPECT_EQ(rsp().objRenderMode, 0u);
    call(s2dex2, 0x0B000000, 9);
    EXPECT_EQ(rsp().objRenderMode, 9u);
    s2dex2.microcodeLoadHook(state);
    EXPECT_EQ(rsp().objRenderMode, 0u);
    EXPECT_EQ(s2dex.microcodeLoadHook, nullptr);
    rsp().setOtherMode(0, 0);
    call(s2dex2, 0xE200001F, 0x12345678);
    EXPECT_EQ(rsp().otherModeLow(), 0x12345678u);
    call(s2dex2, 0xEF00ABCD, 1);
    EXPECT_EQ(rsp().otherModeHigh(), 0xABCDu);
    // Shift 0x14 and length 2 select bits 20-21, so the 0xABCD written before must survive.
    call(s2dex, 0xBA001402, 0x00300000);
    EXPECT_EQ(rsp().otherModeHigh(), 0x30ABCDu);
    call(s2dex, 0xB4000000, 0x11);
    call(s2dex2, 0xF1000000, 0x22);
    EXPECT_EQ(state.rdpHalf1, 0x11u);
    EXPECT_EQ(state.rdpHalf2, 0x22u);
    EXPECT_EQ(s2dex.constants.at(5), 0x4u);
    EXPECT_EQ(s2dex2.constants.at(5), 0x1u);
}

} // namespace
} // namespace Glint::test
