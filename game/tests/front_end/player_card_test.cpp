// Player cards by parameter: the tint of the backing, the extra vertex
// groups, the value, the name's source and the slot variant's names.
#include <gtest/gtest.h>

#include <vector>

#include "drawer_fixture.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;

// Draws player cards with the loaders and text routines answered by the fixture, then looks for
// single commands in the list and for the traced calls that chose the name and the value. The low
// byte of the element's type is the card's parameter, which selects the tint, the extra vertices
// or the slot card. Most tests go through the common draw, while the last runs the two slot card
// routines directly. Each case resets first, then sets the size of the loaded picture, then draws.
constexpr uint32_t kVertices = 0x80158000;
constexpr uint32_t kNameLoader = 0x800B7A24;
constexpr uint32_t kNumberLoader = 0x800B7E70;
constexpr uint32_t kMessageLoader = 0x80095718;
constexpr uint32_t kSlotName = 0x800A5CE8;
constexpr uint32_t kRecordText = 0x800BC294;

class PlayerCard : public DrawerFixture {
protected:
    void SetUp() override {
        DrawerFixture::SetUp();
        // Only colour 5 has a different first byte, so a tint of 0x84 proves that entry was read
        // and 0x7F that another was.
        for (uint32_t c = 0; c < 6; c++) {
            ram.set_u8(rom::kCardTints.address + 3 * c, static_cast<uint8_t>(c == 5 ? 10 : 0));
            ram.set_u8(rom::kCardTints.address + 3 * c + 1, 100);
            ram.set_u8(rom::kCardTints.address + 3 * c + 2, 255);
        }
    }
    void draw(uint16_t type, uint16_t value = 0) {
        answer({kNameLoader, kNumberLoader, kMessageLoader, 0x8009D2C0}, kDrawerBox);
        // The text routines answer an address and 0x800A5D24 a small number. The hook captures its
        // address by value because it runs after the loop has moved on.
        for (const uint32_t a : {kSlotName, kRecordText, 0x800A5D24u, 0x800A5D4Cu}) {
            on_call(a, [a](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(a == 0x800A5D24 ? 2 : 0x80300000); });
        }
        element(type, value);
        placement_vertices(kVertices);
        run(0x8009DE4C, regs(kDrawerCell, kDrawerElement));
    }
    std::vector<uint32_t> called() const {
        std::vector<uint32_t> a;
        for (const TracedCall& t : trace()) {
            a.push_back(t.address);
        }
        return a;
    }
};

// The first twelve parameters use the six colours twice, so 6 takes colour 0 and 11 takes colour
// 5. Each channel becomes (c + 255) / 2 rounded down.
TEST_F(PlayerCard, TheFirstTwelveParametersTintTheBackingBySixColoursLightenedHalfwayToWhite) {
    struct Case {
        uint16_t p;
        uint32_t tint; // 0: no tint
    };
    // 0 -> 127, 100 -> 177, 255 -> 255; 10 -> 132.
    for (const Case& c : {Case{0, 0x7FB1FFFF}, Case{6, 0x7FB1FFFF}, Case{5, 0x84B1FFFF}, Case{11, 0x84B1FFFF},
                          Case{12, 0}, Case{15, 0}}) {
        SCOPED_TRACE(c.p);
        reset();
        box(20);
        draw(static_cast<uint16_t>(0x7100 | c.p), 3);
        const auto cmd = commands();
        // The tint goes into vertices 2 and 5, written doubled as 4 and 0xA, before the primitive
        // colour is set.
        const std::vector<dl::CommandWords> tinted = {
            {0xE7000000, 0}, {0xB2100004, c.tint}, {0xB210000A, c.tint}, {0xFA000000, 0x6464644B}};
        if (c.tint != 0) {
            ASSERT_GE(cmd.size(), 4u);
            EXPECT_EQ(std::vector<dl::CommandWords>(cmd.begin(), cmd.begin() + 4), tinted);
        } else {
            // Without a tint the leading sync is absent too, and the primitive colour is the first
            // command.
            EXPECT_EQ(cmd[0], (dl::CommandWords{0xFA000000, 0x6464644B}));
        }
        EXPECT_TRUE(has(cmd, {0xB10A0E04, 0x000A0400})); // the backing
    }
}

TEST_F(PlayerCard, ParametersThirteenToFifteenAddTheBackingOfVerticesEightToElevenAndSixteenIsTheSlotCard) {
    // Vertices take 16 bytes, so 128 is vertex 8 and 256 below is vertex 16. Both loads bring four
    // vertices into places 8 to 11 and differ only in their source.
    const dl::CommandWords backing_load = {0x0410103F, (kVertices + 128) & 0x1FFFFFFF};
    const dl::CommandWords slot_load = {0x0410103F, (kVertices + 256) & 0x1FFFFFFF};
    // 12 and 16 are the neighbours of the range that adds the backing.
    for (const uint16_t p : {12, 13, 14, 15, 16}) {
        SCOPED_TRACE(p);
        reset();
        box(20);
        draw(static_cast<uint16_t>(0x7100 | p), 1);
        const auto cmd = commands();
        EXPECT_EQ(has(cmd, backing_load), p >= 13 && p <= 15);
        EXPECT_EQ(has(cmd, slot_load), p == 16);
        const auto calls = called();
        const bool value = std::find(calls.begin(), calls.end(), kNumberLoader) != calls.end();
        const bool caption = std::find(calls.begin(), calls.end(), 0x8009D2C0) != calls.end();
        // The slot card loads neither a number nor a caption; the other parameters here have both.
        EXPECT_EQ(value, p != 16);
        EXPECT_EQ(caption, p != 16);
    }
    // The slot card's variant by bit 2 of the value: a long name stretched
    // only with the bit clear.
    for (const uint16_t v : {1, 5}) {
        reset();
        box(200);
        draw(0x7110, v);
        // The new texture coordinate is the width times 32 in the upper halfword, which makes a
        // shift of 21.
        EXPECT_EQ(has(commands(), {0xB2140012, 200u << 21}), v == 1) << v;
    }
}

TEST_F(PlayerCard, NamedCardsShowTheWorkingRecordsTextWithBitTwoAndElseTheSlotsName) {
    struct Case {
        uint8_t b;
        uint32_t source, argument;
    };
    // Bit 2 of the byte selects the source. The record text gets 0x10 plus the remaining bits, so
    // 5 gives 0x11 and 4 gives 0x10, while the slot name gets 1 as it is.
    for (const Case& c : {Case{5, kRecordText, 0x11}, Case{4, kRecordText, 0x10}, Case{1, kSlotName, 1}}) {
        SCOPED_TRACE(static_cast<int>(c.b));
        reset();
        box(20);
        write(ram, kDrawerElement, ScreenElement::target_slot, c.b);
        draw(0x7107, 42);
        std::vector<std::array<uint32_t, 2>> names;
        for (const TracedCall& t : trace()) {
            if (t.address == kSlotName || t.address == kRecordText) {
                names.push_back({t.address, t.a0});
            }
        }
        // Comparing the whole list also proves that the name is fetched just once and from one
        // source.
        EXPECT_EQ(names, (std::vector<std::array<uint32_t, 2>>{{c.source, c.argument}}));
        const auto l = loads();
        EXPECT_NE(std::find(l.begin(), l.end(), std::array<uint32_t, 3>{kNumberLoader, 42, 0x2018}), l.end());
        EXPECT_NE(std::find(l.begin(), l.end(), std::array<uint32_t, 3>{kNameLoader, 0x80300000, 8}), l.end());
        EXPECT_TRUE(has(commands(), {0x0400207F, (kVertices + 320) & 0x1FFFFFFF}));
    }
}

TEST_F(PlayerCard, SlotCardsStretchALongNameOnlyWhenBitTwoIsClearAndSkipAMissingName) {
    struct Case {
        uint32_t routine;
        int16_t width;
        bool stretched;
    };
    // Stretching starts at a width of 128, and 127 is left alone. The second routine does not
    // stretch even at 200.
    for (const Case& c : {Case{0x8009DB8C, 128, true}, Case{0x8009DB8C, 127, false}, Case{0x8009DD18, 200, false}}) {
        SCOPED_TRACE(c.width);
        reset();
        box(c.width);
        answer({kNameLoader, kMessageLoader}, kDrawerBox);
        run(c.routine, regs(kDrawerCell, 2));
        const auto cmd = commands();
        const uint32_t s = static_cast<uint32_t>(c.width) << 21;
        // The lower corner adds 448, which is 14 * 32, in the lower halfword for the vertical
        // coordinate.
        EXPECT_EQ(has(cmd, {0xB2140012, s}) && has(cmd, {0xB2140016, s + 448}), c.stretched);
        EXPECT_TRUE(has(cmd, {0xB2140008, 0x08000000}) && has(cmd, {0xB214000C, 0x080001C0}));
        EXPECT_TRUE(has(cmd, {0xB1121614, 0x00121410}));
    }
    reset();
    answer({kNameLoader, kMessageLoader}, 0);
    run(0x8009DB8C, regs(kDrawerCell, 2));
    // The quad of vertices 8 to 11 carries the name and must go when its loader answers 0. The
    // quad of vertices 4 to 7 is still drawn.
    EXPECT_FALSE(has(commands(), {0xB1121614, 0x00121410}));
    EXPECT_TRUE(has(commands(), {0xB10A0E0C, 0x000A0C08}));
}

} // namespace
} // namespace brx::front_end::test
