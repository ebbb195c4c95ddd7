// The entities' accessors: code and alternate-face flag of an entity, and
// the variant count of a character code from the character tables; an
// entity's destruction freeing what it owns once.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/heap.h"
#include "game/engine/heap_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

TEST(EntityAccessors, CodesFlagsAndVariantCounts) {
    xlate::test::Rdram ram;
    constexpr uint32_t kMembers = 0x80120000, kList = 0x80120100, kEmpty = 0x80120200;
    // A code splits into a group in bits 8 to 12 and a member number in the low byte. The member
    // number counts from 1, so 0x204 reads group 2 and then entry 3 of its table.
    ram.set_u32(rom::kCharacterVariants.address + 4 * 2, kMembers);
    ram.set_u32(kMembers + 4 * 3, kList);
    ram.set_u32(kMembers + 4 * 4, kEmpty);
    // Two bytes past an aligned list, so the address is nonzero but cannot be read as words. The
    // count for it must be 0.
    ram.set_u32(kMembers + 4 * 5, kList + 2);
    // A zero word ends the list, so these three addresses count as 3 and a list that starts with
    // zero counts as 0.
    ram.set_words(kList, {0x80121000, 0x80121100, 0x80121200, 0});
    ram.set_u32(kEmpty, 0);
    struct Case {
        const char* what;
        uint32_t code;
        uint32_t count;
    };
    const Case cases[] = {
        {"three variants", 0x204, 3},
        {"an empty list", 0x205, 0},
        {"a list at an unaligned address", 0x206, 0},
        {"a group without a table", 0x304, 0},
        {"the group from bits 8-12 only", 0x2204, 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(func_8000B950, ram, regs(c.code)).v0_u32(), c.count) << c.what;
    }

    // Code -1 must come back sign-extended over the whole register, which is why the check below
    // compares v0 itself and not its low 32 bits.
    xlate::write(ram, kEntityCodes.address, EntityCodes::code[2], int16_t{-1});
    xlate::write(ram, kEntityCodes.address, EntityCodes::code[1], int16_t{0x204});
    xlate::write(ram, kEntityCodes.address, EntityCodes::alternate_face[3], uint8_t{1});
    EXPECT_EQ(call(func_8000B930, ram, regs(2)).v0, sx(0xFFFFFFFF));
    EXPECT_EQ(call(func_8000B930, ram, regs(1)).v0, 0x204u);
    EXPECT_EQ(call(func_8000BA04, ram, regs(3)).v0, 1u);
    EXPECT_EQ(call(func_8000BA04, ram, regs(1)).v0, 0u);
}

// The test fills in by hand what an entity owns, then watches the count of heap blocks in use. The
// count shows both a leak, when it stays too high, and a second release, when it drops too low.
TEST(EntityDestruction, DestroyingTwiceFreesOnce) {
    xlate::test::Rdram ram;
    constexpr uint32_t kEntity = 2;
    const auto allocate = [&](uint32_t size) { return call(func_800007F4, ram, regs(size)).v0_u32(); };
    allocate(16); // the heap in being before counting
    const int32_t before = ram.s32(kHeapBlocksInUse);
    // The first part, one in the middle and the last of the 23, so that a loop over the parts that
    // starts late or stops early leaves a block behind.
    for (const uint32_t part : {0u, 5u, 22u}) {
        xlate::write(ram, kEntityBlocks.at(kEntity), EntityBlocks::block, part, allocate(64));
    }
    xlate::write(ram, kAlternateFaces.at(kEntity), AlternateFace::texels, allocate(2056));
    xlate::write(ram, kAlternateFaces.at(kEntity), AlternateFace::palette, allocate(512));
    xlate::write(ram, kEntityCodes.address, EntityCodes::alternate_face[kEntity], uint8_t{1});
    xlate::write(ram, kEntityCodes.address, EntityCodes::code[kEntity], int16_t{0x204});
    xlate::write(ram, kEntityCodes.address, EntityCodes::variant[kEntity], int16_t{1});
    xlate::write(ram, kEntityCodes.address, EntityCodes::second_index[kEntity], int16_t{0});
    allocate(32); // a block of someone else's
    // Three part blocks, the face's texels and palette, and the unrelated block make six. Only the
    // unrelated one may remain after destruction, hence before + 1.
    ASSERT_EQ(ram.s32(kHeapBlocksInUse), before + 6);

    call(func_8000CB8C, ram, regs(kEntity));
    EXPECT_EQ(ram.s32(kHeapBlocksInUse), before + 1);
    // The stored addresses must be zero after the release; one left behind would be released again
    // by the next destruction.
    for (uint32_t i = 0; i < kEntityParts; i++) {
        EXPECT_EQ(xlate::read(ram, kEntityBlocks.at(kEntity), EntityBlocks::block, i), 0u) << i;
    }
    EXPECT_EQ(xlate::read(ram, kAlternateFaces.at(kEntity), AlternateFace::texels), 0u);
    EXPECT_EQ(xlate::read(ram, kEntityCodes.address, EntityCodes::code[kEntity]), -1);
    EXPECT_EQ(xlate::read(ram, kEntityCodes.address, EntityCodes::variant[kEntity]), -1);
    EXPECT_EQ(xlate::read(ram, kEntityCodes.address, EntityCodes::second_index[kEntity]), -1);

    // The second call finds zeros and -1 and must change nothing. A lower count would mean that
    // the unrelated block was lost or a block was counted out twice.
    call(func_8000CB8C, ram, regs(kEntity));
    EXPECT_EQ(ram.s32(kHeapBlocksInUse), before + 1);
}

} // namespace

} // namespace brx::test
