// The knockout bracket: node positions, the lit length of a line, the
// match and final vertices with their lit pieces, and the pairing band.
#include <gtest/gtest.h>

#include <vector>

#include "drawer_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

using engine::GameSetupRecord;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::with_stack;

// Four separate blocks of emulated memory: the match words, the cursor element, that element's
// definition and the six output words of the colour routine. They must not overlap, because a
// single test can use all four.
constexpr uint32_t kBracket = 0x80159000;
constexpr uint32_t kCursorElement = 0x8015A000;
constexpr uint32_t kCursorDefinition = 0x8015B000;
constexpr uint32_t kColours = 0x8015C000;

// Packs one match into a word: the node in bits 0..3, feeder A in bits 4..7, feeder B in bits
// 8..11 and the column from bit 12 up. match(8, 0, 1, 1) gives 0x1108. Nothing is masked, so a
// node above 15 would spill into the next field.
constexpr uint32_t match(uint32_t n, uint32_t a, uint32_t b, uint32_t column) {
    return n | a << 4 | b << 8 | column << 12;
}

// Sets up the bracket memory and wraps the routines under test. Nodes 0..7 are the entrants and
// higher numbers are matches, so one number serves as a feeder, as a progress index and as an
// argument to the position routines.
class Bracket : public DrawerFixture {
protected:
    void SetUp() override {
        DrawerFixture::SetUp();
        // Eight entrants: four matches of column 1, two of column 2, the final.
        bracket(8, {match(8, 0, 1, 1), match(9, 2, 3, 1), match(10, 4, 5, 1), match(11, 6, 7, 1), match(12, 8, 9, 2),
                    match(13, 10, 11, 2), match(15, 12, 13, 3)});
        write(ram, kScreens.at(16), FrontEndScreen::first_element, kCursorElement);
        write(ram, kScreens.at(16), FrontEndScreen::cursor, int16_t{0});
        write(ram, kCursorElement, ScreenElement::definition, kCursorDefinition);
        lit(true);
    }
    // Points the bracket table's slot for this entry count at kBracket and copies the words there.
    // Words beyond the new list keep their old contents: a list of three after the seven of SetUp
    // leaves words 3..6 in place.
    void bracket(int16_t count, const std::vector<uint32_t>& words) {
        write(ram, engine::kGameSetup.address, GameSetupRecord::entry_count, count);
        ram.set_u32(rom::kBrackets.address + 4 * static_cast<uint32_t>(count), kBracket);
        for (uint32_t k = 0; k < words.size(); k++) {
            ram.set_u32(kBracket + 4 * k, words[k]);
        }
    }
    // Switches the lit lines through the cursor element's action: 0x42A lets them light, while
    // 0x42B leaves them grey whatever the progress.
    void lit(bool on) { write(ram, kCursorDefinition, ElementDefinition::action, int16_t{on ? 0x42A : 0x42B}); }
    int32_t value(uint32_t routine, uint32_t n) {
        return xlate::test::call(xlate::get_function(routine), ram, regs(n)).v0_s32();
    }
    void progress(uint32_t e, int16_t p) { write(ram, engine::kGameSetup.address, GameSetupRecord::progress[e], p); }
    // Runs the colour routine, whose fifth argument, the line's end, goes on the stack, and reads
    // back six words. Words 2 and 3 drop to 0 once progress has covered the horizontal and then
    // the vertical segment. Word 4 is the progress past the start while the line is partly
    // covered, and word 5 is 0 when there is no lit piece.
    std::vector<uint32_t> colours(uint32_t e, int32_t from, int32_t to) {
        run(0x80099FC8, with_stack(regs(e, kColours, 0, static_cast<uint32_t>(from)), {static_cast<uint32_t>(to)}));
        std::vector<uint32_t> w;
        for (uint32_t k = 0; k < 6; k++) {
            w.push_back(ram.u32(kColours + 4 * k));
        }
        return w;
    }
    void pair(uint32_t i, uint8_t first, uint8_t second) {
        const uint32_t at = GameSetupRecord::pairs.at(engine::kGameSetup.address, i);
        write(ram, at, engine::SetupPairEntry::first, first);
        write(ram, at, engine::SetupPairEntry::second, second);
        on_call(0x800A551C, [](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t p = GameSetupRecord::pairs.at(engine::kGameSetup.address, static_cast<uint32_t>(ctx->r4));
            xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r5), sx(static_cast<int8_t>(xlate::rd_u8(rdram, p + 2))));
            xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r6), sx(static_cast<int8_t>(xlate::rd_u8(rdram, p + 3))));
        });
    }
};

TEST_F(Bracket, EntrantsStandFourteenApartAndMatchesHalfwayBetweenTheirFeeders) {
    for (uint32_t n = 0; n < 8; n++) {
        EXPECT_EQ(value(0x80099F80, n), -21);
        // With eight entrants the first stands at -42 and the last at 14 x 7 - 42 = 56.
        EXPECT_EQ(value(0x80099ED8, n), 14 * static_cast<int32_t>(n) - 42) << n;
    }
    // x follows the column alone, ten units each from -21: column 1 gives -11 and column 3 gives
    // 9.
    EXPECT_EQ(value(0x80099F80, 8), -11);
    EXPECT_EQ(value(0x80099F80, 15), 9);
    EXPECT_EQ(value(0x80099ED8, 8), -35);
    EXPECT_EQ(value(0x80099ED8, 12), -21);
    // Through two levels: node 12 is at -21, node 13 halfway between 21 and 49 at 35, so the final
    // is at (-21 + 35) / 2 = 7.
    EXPECT_EQ(value(0x80099ED8, 15), 7);
    EXPECT_EQ(value(0x80099E70, 14), 16); // no match of node 14
    // An odd difference truncates towards side A: 0 (-42) against 8 (-35).
    bracket(8, {match(8, 0, 1, 1), match(9, 0, 8, 2), match(10, 8, 0, 2)});
    // Half the difference is added to side A: -42 + 7 / 2 = -39. With the sides exchanged, node 10
    // gets -35 + (-7) / 2 = -38, so the order of the feeders matters.
    EXPECT_EQ(value(0x80099ED8, 9), -39);
    EXPECT_EQ(value(0x80099ED8, 10), -38);
    // Fewer than two entrants: the lookup finds nothing, every node is fed
    // by nodes 1 and 0, and the y recursion ends past 16 levels with y 0 (each
    // level above then halves the way to entrant 0's 7).
    bracket(1, {});
    EXPECT_EQ(value(0x80099E70, 3), 16);
    // From 0 the steps are 0 + 7 / 2 = 3, 3 + 4 / 2 = 5 and 5 + 2 / 2 = 6. After that 1 / 2
    // truncates to 0, so y stays at 6 and never reaches 7.
    EXPECT_EQ(value(0x80099ED8, 3), 6);
}

TEST_F(Bracket, ALineLightsAsFarAsItsEntrantsProgress) {
    // Makes entrant 2 the highlighted one, which raises its level from 128 to 255.
    write(ram, engine::kGameSetup.address, GameSetupRecord::first_participant, 2);
    struct Case {
        const char* what;
        uint32_t e;
        int16_t p;
        int32_t from, to;
        std::vector<uint32_t> want;
    };
    // The start counts as on the line and the end as past it: progress 64 on 64..96 already has a
    // piece, of length 0, while 128 on 64..128 has none.
    const Case cases[] = {
        {"before the line", 3, 63, 64, 128, {128, 128, 128, 128, 0, 0}},
        {"passed", 3, 128, 64, 128, {128, 128, 0, 0, 0, 0}},
        {"passed, highlighted", 2, 130, 64, 128, {255, 255, 0, 0, 0, 0}},
        {"on the vertical segment", 3, 100, 64, 128, {128, 128, 0, 128, 36, 128}},
        {"half the horizontal segment", 3, 80, 64, 128, {128, 128, 128, 128, 16, 128}},
        {"the horizontal segment whole", 3, 96, 64, 128, {128, 128, 0, 128, 32, 128}},
        {"adjacent columns at the start", 3, 64, 64, 96, {128, 128, 128, 128, 0, 128}},
        {"no entrant", 255, 100, 64, 128, {128, 128, 128, 128, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mask keeps the write inside the progress array: 255 stores into entry 15, while the
        // routine still receives 255 and must treat it as no entrant.
        progress(c.e & 15, c.p);
        EXPECT_EQ(colours(c.e, c.from, c.to), c.want);
    }
    // The same progress of 100 gave a lit piece above, so the grey result comes from the action
    // alone.
    lit(false);
    progress(3, 100);
    EXPECT_EQ(colours(3, 64, 128), (std::vector<uint32_t>{128, 128, 128, 128, 0, 0}));
}

TEST_F(Bracket, AMatchWritesTwentyTwoVerticesAndTheFinalNineWithZeroVerticesForNoPiece) {
    pair(4, 8, 9);
    progress(8, 20); // the lines start at 32: grey
    progress(9, 20);
    run(0x8009A148, regs(kDrawerCell, 4));
    auto v = pool_vertices();
    ASSERT_EQ(v.size(), 22u);
    // Side B from node 9 (-11, -7), side A from node 8 (-11, -35) to node 12 (-1, -21).
    EXPECT_EQ(v[0], (Vertex{-12, -7, 0, 0, 0, 0x808080FF}));
    EXPECT_EQ(v[7], (Vertex{-2, -21, 0, 0, 0, 0x808080FF}));
    EXPECT_EQ(v[9], (Vertex{-12, -35, 0, 0, 0, 0x808080FF}));
    for (uint32_t k = 18; k < 22; k++) {
        EXPECT_EQ(v[k], (Vertex{0, 0, 0, 0, 0, 0x000000FF})) << k;
    }
    // The vertex command carries the count 22 from bit 10 (0x5800) and the byte length less one,
    // 22 x 16 - 1 = 0x15F, which together make 0x595F. The mask turns the pool address into a
    // physical one.
    EXPECT_EQ(written(), (std::vector<uint32_t>{0x0400595F, kPoolStart & 0x1FFFFFFF}));

    // The final: entrant 12's line from column 3 (position 96) to 256; at
    // 224..255 the horizontal segment is lit whole and no piece is drawn.
    for (const int16_t p : {224, 255, 160}) {
        SCOPED_TRACE(p);
        reset();
        lit(true);
        pair(7, 12, 13);
        progress(12, p);
        run(0x8009A148, regs(kDrawerCell, 7));
        v = pool_vertices();
        ASSERT_EQ(v.size(), 9u);
        EXPECT_EQ(v[3], (Vertex{59, 8, 0, 0, 0, p >= 224 ? 0x800000FFu : 0x808080FFu}));
        if (p >= 224) {
            EXPECT_EQ(v[5], (Vertex{0, 0, 0, 0, 0, 0x000000FF}));
        } else {
            // len 32 x 64 / 128 = 16: half of the 50 units to x 59.
            EXPECT_EQ(v[5], (Vertex{10, 8, 0, 0, 0, 0x800000FF}));
            // The lit piece starts at x 10 and ends at 10 + 25 = 35; its edges at y 8 and 6 lie
            // one unit either side of the final's y 7.
            EXPECT_EQ(v[8], (Vertex{35, 6, 0, 0, 0, 0x800000FF}));
        }
    }
}

// Row 1 lies at y 0 and row 3 at y -42, 21 units a row. Each end of the band has one vertex a unit
// below its row's y and one a unit above.
TEST_F(Bracket, ThePairBandJoinsRowE1OnTheLeftToRowE2OnTheRight) {
    pair(2, 1, 3);
    run(0x80099CD4, regs(kDrawerCell, 2));
    EXPECT_EQ(pool_vertices(), (std::vector<Vertex>{{-28, -1, 0, 0, 0, 0xFFFFFFFF},
                                                    {28, -43, 0, 0, 0, 0xFFFFFFFF},
                                                    {-28, 1, 0, 0, 0, 0xFFFFFFFF},
                                                    {28, -41, 0, 0, 0, 0xFFFFFFFF}}));
    EXPECT_EQ(commands().back(), (display_list::CommandWords{0x0400103F, kPoolStart & 0x1FFFFFFF}));
}

} // namespace
} // namespace brx::front_end::test
