// Numbers on their backing, the sixteen-cell gauge active and inactive with
// its marker by the selected cell, the badge requests, and the drawer that
// nothing calls.
#include <gtest/gtest.h>

#include <vector>

#include "drawer_fixture.h"
#include "game/front_end/element_drawers.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::read;
using xlate::write;
using xlate::test::regs;
using Commands = std::vector<dl::CommandWords>;

// The loader is answered by the fixture, and the expected lists show where it was called by a
// no-op command whose second word is this address. That lets one comparison check both the
// drawer's own commands and the point at which the number goes in.
constexpr uint32_t kNumberLoader = 0x800B7E70;
constexpr uint32_t kPictureLoader = 0x800B7344;
// Group i starts at 64 * i, four vertices of 16 bytes. Groups 0 to 15 are the cells, and the
// seventeenth, at 0x400, is loaded as part of the active gauge's label.
constexpr uint32_t kGaugeVertices = kPool + 0x1000; // 17 groups of four
constexpr uint32_t kPlacement = 0x80158000;

using NumberDrawers = DrawerFixture;

TEST_F(NumberDrawers, NumbersSitOnAHalvedBackingInTheElementsColour) {
    struct Case {
        uint16_t type;
        uint32_t value, flags;
    };
    // The drawer adds 0x18 to the flags it is given. An argument of 0 reaches the loader as 0x18
    // and 0x7000 as 0x7018. The second value is -102 as a signed word and must pass through
    // unchanged.
    for (const Case& c : {Case{0x5900, 1, 0x18}, Case{0x1302, 0xFFFFFF9A, 0x7018}}) {
        SCOPED_TRACE(c.type);
        reset();
        write(ram, kDrawerElement, ScreenElement::grey, uint8_t{255});
        write(ram, kDrawerElement, ScreenElement::alpha, uint8_t{255});
        answer({kNumberLoader}, 0);
        element(c.type);
        run(0x800A2940, regs(kDrawerCell, kDrawerElement, c.value, c.flags & 0x7000));
        // The backing's colour is 255 halved and rounded down, 127 or 0x7F in each byte, and the
        // full 0xFF colour is set only after the backing's triangles. Both rectangles use the same
        // triangle command, and the list has no vertex load of its own, so they share vertices
        // that must already be loaded.
        EXPECT_EQ(commands(), (Commands{{0xFA000000, 0x7F7F7F7F},
                                        {0xE7000000, 0},
                                        {0xFC51FEA3, 0x44FE773B},
                                        {0xB10A0E0C, 0x000A0C08},
                                        {0xE7000000, 0},
                                        {0xFA000000, 0xFFFFFFFF},
                                        {0xFC5196A3, 0x112CFE7F},
                                        {dl::command(dl::kSpNoop), kNumberLoader},
                                        {0xB10A0E0C, 0x000A0C08}}));
        ASSERT_EQ(trace().size(), 1u);
        EXPECT_EQ(trace()[0].a1, c.value);
        EXPECT_EQ(trace()[0].a2, c.flags);
    }
}

TEST_F(NumberDrawers, TheActiveGaugePutsItsMarkerOverTheSelectedCellAndLabelsItsNumber) {
    write(ram, kPlacement, ElementPlacement::vertices, kGaugeVertices);
    struct Case {
        int8_t k;
        int16_t left;
    };
    // The marker's left edge is 7 * k - 56, which gives 49 for cell 15, -56 for cell 0 and -14 for
    // cell 6. Sixteen cells of 7 therefore span -56 to 56, centred on zero.
    for (const Case& c : {Case{15, 49}, Case{0, -56}, Case{6, -14}}) {
        SCOPED_TRACE(static_cast<int>(c.k));
        reset();
        answer({kNumberLoader}, 0);
        write(ram, kDrawerElement, ScreenElement::target_slot, static_cast<uint8_t>(c.k));
        run(0x800A2B00, regs(kDrawerCell, kDrawerElement, kPlacement));
        ASSERT_EQ(trace().size(), 1u);
        // Cells count from 0 but the label counts from 1, so cell 15 is labelled 16.
        EXPECT_EQ(trace()[0].a1, static_cast<uint32_t>(c.k + 1));
        EXPECT_EQ(trace()[0].a2, 0x18u);
        const auto r = static_cast<int16_t>(c.left + 7);
        EXPECT_EQ(pool_vertices(), (std::vector<Vertex>{{c.left, -7, 0, 0, 0, 0xFFFFFFFF},
                                                        {r, -7, 0, 0, 0, 0xFFFFFFFF},
                                                        {c.left, 7, 0, 0, 0, 0xFFFFFFFF},
                                                        {r, 7, 0, 0, 0, 0xFFFFFFFF}}));
        const Commands cmds = commands();
        // Label, marker, the selected cell, then the full colour and the other fifteen.
        const auto cell = [](uint32_t i) { return (kGaugeVertices + 64 * i) & 0x1FFFFFFF; };
        // The label fills commands 0 to 6, the marker 7 and 8, the selected cell 9 and 10, the
        // colour 11, and the other cells 12 to 41, making 42. The fixed indices below depend on
        // this layout.
        ASSERT_EQ(cmds.size(), 5 + 2 + 2 + 2 + 1 + 2 * 15u);
        EXPECT_EQ(cmds[2], (dl::CommandWords{0x0400103F, (kGaugeVertices + 0x400) & 0x1FFFFFFF}));
        EXPECT_EQ(cmds[7], (dl::CommandWords{0x0400103F, kPoolStart & 0x1FFFFFFF}));
        EXPECT_EQ(cmds[9], (dl::CommandWords{0x0400103F, cell(static_cast<uint32_t>(c.k))}));
        EXPECT_EQ(cmds[11], (dl::CommandWords{0xFA000000, 0xC8C8C896}));
        std::vector<uint32_t> others;
        // Each cell is a vertex load followed by its triangles, so a step of two collects just the
        // vertex addresses. For cell 6 they run 0 to 5 and then 7 to 15.
        for (std::size_t k = 12; k < cmds.size(); k += 2) {
            others.push_back(cmds[k].w1);
        }
        std::vector<uint32_t> want;
        for (uint32_t i = 0; i < 16; i++) {
            if (static_cast<int32_t>(i) != c.k) {
                want.push_back(cell(i));
            }
        }
        EXPECT_EQ(others, want);
        const auto walk = walked();
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
    // Two gauges take 64 bytes of the pool each.
    reset();
    answer({kNumberLoader}, 0);
    run(0x800A2B00, regs(kDrawerCell, kDrawerElement, kPlacement));
    // There is no reset between the two calls, so the second gauge must take fresh vertices.
    // Reusing the first four would move a marker that the earlier commands still point at.
    run(0x800A2B00, regs(kDrawerCell, kDrawerElement, kPlacement));
    EXPECT_EQ(pool_used(), 128u);
}

TEST_F(NumberDrawers, AnInactiveGaugeDrawsItsSixteenCellsAtHalfAlphaOnly) {
    write(ram, kPlacement, ElementPlacement::vertices, kGaugeVertices);
    // Any one of these four bits is enough to make the gauge inactive, so each is tried alone.
    for (const uint16_t flags : {0x40, 0x01, 0x02, 0x10}) {
        SCOPED_TRACE(flags);
        reset();
        write(ram, kDrawerElement, ScreenElement::flags, flags);
        run(0x800A2B00, regs(kDrawerCell, kDrawerElement, kPlacement));
        // The alpha is 0x4B, 75, against 0x96, 150, for the active gauge. The colour comes before
        // the first cell because no cell is set apart here, and the cells follow in plain order
        // from 0 to 15.
        Commands want = {{0xE7000000, 0}, {0xFC51FEA3, 0x44FE773B}, {0xFA000000, 0xC8C8C84B}};
        for (uint32_t i = 0; i < 16; i++) {
            want.push_back({0x0400103F, (kGaugeVertices + 64 * i) & 0x1FFFFFFF});
            want.push_back({0xB1020604, 0x00020400});
        }
        EXPECT_EQ(commands(), want);
        EXPECT_TRUE(trace().empty());
        EXPECT_EQ(pool_used(), 0u);
    }
}

TEST_F(NumberDrawers, ABadgeRequestDrawsTheBadgeAndStaysWhileOtherBitsGo) {
    // Entries are two bytes each. Entry 3 goes with the element type 0x5403 used below.
    ram.set_u16(rom::kBadgePictures.address + 2 * 3, 250);
    struct Case {
        uint16_t value, left;
        bool badge;
    };
    // Bit 0x0100 is the request. It survives the call while the lower bits are cleared, so 0x0105
    // becomes 0x0100 and 0x0005 becomes 0.
    for (const Case& c : {Case{0x0105, 0x0100, true}, Case{0x0005, 0, false}}) {
        SCOPED_TRACE(c.value);
        reset();
        answer({kPictureLoader}, 0);
        element(0x5403, c.value);
        run(0x800A2F0C, regs(kDrawerCell, kDrawerElement));
        EXPECT_EQ(read(ram, kDrawerElement, ScreenElement::value), c.left);
        std::vector<uint32_t> pictures;
        for (const TracedCall& t : trace()) {
            pictures.push_back(t.a1);
        }
        // The badge, 213, is loaded before the element's own picture, 250, so the picture is drawn
        // after it.
        EXPECT_EQ(pictures, c.badge ? (std::vector<uint32_t>{213, 250}) : std::vector<uint32_t>{250});
        const dl::CommandWords mark = {dl::command(dl::kSpNoop), kPictureLoader};
        // The drawing state and the badge's triangles belong to the request. Without it the drawer
        // adds nothing around the picture's load.
        EXPECT_EQ(
            commands(),
            c.badge
                ? (Commands{
                      {0xE7000000, 0}, {0xFC5196A3, 0x112CFE7F}, mark, {0xB1121614, 0x00121410}, {0xE7000000, 0}, mark})
                : Commands{mark});
    }
}

TEST_F(NumberDrawers, TheUncalledDrawerGivesTheCellsPointerAndKeepsItsSecondArgument) {
    constexpr uint32_t kSp = 0x801F0000;
    // The word at the stack pointer is filled so that a store to the wrong slot would show. Under
    // the MIPS calling convention the second argument's home is at sp + 4, in space the caller
    // provides.
    ram.set_u32(kSp, 0x11111111);
    xlate::test::CallArgs args = regs(kDrawerCell, 0xABCD);
    args.sp = kSp;
    const auto r = xlate::test::call(xlate::get_function(0x800A2AF0), ram, args);
    EXPECT_EQ(r.v0_u32(), kDrawerList);
    EXPECT_EQ(ram.u32(kSp + 4), 0xABCDu);
    EXPECT_EQ(ram.u32(kSp), 0x11111111u);
    EXPECT_TRUE(written().empty());
}

} // namespace
} // namespace brx::front_end::test
