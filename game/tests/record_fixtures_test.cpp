// The engine and screen builders put their records where the game keeps
// them and link them as the game's walkers expect.
#include <gtest/gtest.h>

#include <array>

#include "engine_fixture.h"
#include "front_end_fixture.h"
#include "game/engine/animation_records.h"
#include "game/engine/roster_records.h"
#include "game/engine/scene_records.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using xlate::read;
using xlate::test::Rdram;
namespace e = brx::engine;
namespace f = brx::front_end;

TEST(RecordFixtures, SceneTreeLinksChildrenInOrder) {
    Rdram rdram;
    const uint32_t root = write_scene_tree(rdram, 0x80100000, 5);
    // Node i hangs under node (i - 1) / 2: 1 and 2 under 0, 3 and 4 under 1.
    const uint32_t n1 = root + 220, n2 = root + 440, n3 = root + 660, n4 = root + 880;
    EXPECT_EQ(rdram.u32(root + 0x04), n1);
    EXPECT_EQ(rdram.u32(n1 + 0x08), n2);
    EXPECT_EQ(rdram.u32(n1 + 0x04), n3);
    EXPECT_EQ(rdram.u32(n3 + 0x08), n4);
    EXPECT_EQ(rdram.u32(n4 + 0x00), n1);
    EXPECT_EQ(rdram.u32(n2 + 0x08), 0u);
    // Local matrix of node 3: scale 4, 5, 6 and translation 30, -60, 90;
    // the draw matrix four times that.
    EXPECT_EQ(rdram.f32(n3 + 0x1C), 4.0f);
    EXPECT_EQ(rdram.f32(n3 + 0x1C + 20), 5.0f);
    EXPECT_EQ(rdram.f32(n3 + 0x1C + 52), -60.0f);
    EXPECT_EQ(rdram.f32(n3 + 0x9C + 56), 360.0f);
}

TEST(RecordFixtures, SlotsAndBonesLandAtTheCharactersAddresses) {
    Rdram rdram;
    write_character_slot(rdram, 2);
    write_character_bones(rdram, 3);
    const uint32_t slot = 0x80047BE8 + 140 * 2;
    EXPECT_EQ(rdram.s16(slot + 0x02), 3002);
    EXPECT_EQ(rdram.u32(slot + 0x74), slot + 0x58); // the request replies to the slot's queue
    EXPECT_EQ(rdram.u32(slot + 0x58 + 0x14), slot + 0x88);
    EXPECT_EQ(rdram.u32(0x80047BD8 + 8), rdram.u32(slot + 0x04) - 4);
    // Bone 22 of character 3: global pivot z and heading.
    const uint32_t bone = 0x80047E20 + 2852 * 3 + 124 * 22;
    EXPECT_EQ(rdram.f32(bone + 0x6C + 8), 3000.0f + 220.0f + 9.0f + 0.5f);
    EXPECT_EQ(rdram.f32(bone + 0x78), 330.0f);
}

TEST(RecordFixtures, RosterPageHoldsRecordsAndTheirTexts) {
    Rdram rdram;
    const std::array<RosterEntry, 2> entries = {{{0x101, 4, "{Ace} One", "first"}, {0x102, 43, "Two", "second"}}};
    const uint32_t end = write_roster_page(rdram, 5, 0x80110000, entries);
    const uint32_t page = 0x800372C8 + 16 * 5;
    EXPECT_EQ(rdram.u32(page + 4), 2u);
    const uint32_t second = rdram.u32(rdram.u32(page) + 4);
    EXPECT_EQ(rdram.u16(second + 2), 0x102);
    EXPECT_EQ(rdram.u8(second + 4), 43);
    const uint32_t name = rdram.u32(second + 8);
    EXPECT_EQ(rdram.u8(name), 'T');
    EXPECT_EQ(rdram.u8(name + 3), 0);
    EXPECT_EQ(rdram.u8(rdram.u32(second + 0x0C)), 's');
    EXPECT_LE(rdram.u32(second + 0x0C) + 7, end);
}

TEST(RecordFixtures, ScreenSetLinksElementsToTheirScreen) {
    Rdram rdram;
    const uint32_t elements = 0x80120000;
    write_screen_set(rdram, 35, 0x80110000, elements, 3);
    const uint32_t screen = 0x800DD430 + 312 * 35;
    EXPECT_EQ(rdram.u32(screen + 0x14), elements);
    const uint32_t descriptor = rdram.u32(screen);
    EXPECT_EQ(rdram.u8(descriptor + 5), 3);
    // Element 2's node is the last child of the screen's node; element 1
    // links to element 0.
    EXPECT_EQ(rdram.u32(elements + 328 * 2 + 0x68), screen + 0x58);
    EXPECT_EQ(rdram.u32(elements + 328 + 0x68 + 0x08), elements + 328 * 2 + 0x68);
    EXPECT_EQ(rdram.u32(elements + 328 + 0x144), elements);
    EXPECT_EQ(rdram.s16(rdram.u32(elements + 328 * 2 + 0x24) + 0x02), 30 - 24);
    write_menu_pad(rdram, 1, 0x8030, 0x0010);
    EXPECT_EQ(rdram.u16(0x800E6308 + 8), 0x8020);
}

} // namespace

} // namespace brx::test
