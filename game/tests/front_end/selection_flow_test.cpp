// The selection flow: the screen after a choice by mode and count, the next
// stage of a complete line-up, and the option pages with the saved block's
// offer.
#include <gtest/gtest.h>

#include "game/engine/roster_records.h"

#include <vector>

#include "game/front_end/selection_flow.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using E = engine::SetupEntry;
using G = engine::GameSetupRecord;

// The tests run the routines that follow a choice in the menus and check the screen each one
// returns, with the state it leaves behind. A test sets the mode, the current screen, the chosen
// count and the participants in emulated memory, then calls a routine by its address through
// run(). The return value is the next screen, while screen(), position() and the trace show side
// effects. Memory carries over between runs in one test, so a case that needs a fresh start calls
// SetUp again.
class SelectionFlow : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // The variant edit's load reads the chosen record's variant from the roster's table.
        ram.set_u32(engine::kRosterVariantTableWord, 0x80350000);
        // Record -1 in all 16 entries leaves only those that choose() fills with a real record.
        for (uint32_t i = 0; i < 16; i++) {
            write(ram, G::entries.at(engine::kGameSetup.address, i), E::record, int16_t{-1});
        }
    }
    // Fills the entries from the front with 0x101, 0x102 and so on, and stores the count. Entries
    // past the count keep their records, so a smaller count after a larger one needs SetUp between
    // them.
    void choose(uint32_t count) {
        for (uint32_t i = 0; i < count; i++) {
            write(ram, G::entries.at(engine::kGameSetup.address, i), E::record, static_cast<int16_t>(0x101 + i));
        }
        write(ram, engine::kGameSetup.address, G::selection, static_cast<int32_t>(count));
    }
    int16_t copy() const { return read(ram, kScreenHistory.address, ScreenHistory::selection_copy); }
    // Past the recorders, so the hooks answer the routines' own calls.
    int32_t run(uint32_t address) { return call(xlate::get_function(address), ram, {}).v0_s32(); }
    int16_t position(uint32_t s) const { return read(ram, record(s), FrontEndScreen::position); }
};

TEST_F(SelectionFlow, AChoiceStaysOnTheGridUntilTheLineUpIsCompleteThenGoesOn) {
    struct Case {
        const char* name;
        uint16_t mode;
        uint32_t chosen;
        int16_t participants;
        int32_t next;
        int16_t copy_after;
        std::vector<std::string> calls;
    };
    // With mode 0x21 and four participants, three chosen give screen 23 and leave the copy at 0,
    // while two chosen give screen 24 and set the copy to 2.
    const Case cases[] = {
        {"pairs, odd count keeps the index", 0x21, 3, 4, 23, 0, {}},
        {"pairs, even count takes the index", 0x21, 2, 4, 24, 2, {}},
        {"single, one more to choose", 0x11, 1, 2, 24, 1, {}},
        {"single, complete", 0x11, 2, 2, 17, 0, {"func_800AED1C", "func_800AFF34"}},
        {"four, complete", 0x83, 4, 4, 17, 0, {"func_800AED1C", "func_800AFF34"}},
        {"league, complete", 0x15, 4, 4, 15, 0, {"func_800A55C4"}},
        {"bracket of pairs, odd", 0x24, 3, 8, 23, 0, {}},
        {"bracket, complete", 0x14, 4, 4, 16, 0, {"func_800AE164"}},
        {"variant editing", 0x08, 1, 1, 32, 0, {"func_800B54C4"}},
        {"descriptor", 0x8011, 1, 2, 17, 0, {"func_800B1120"}},
        {"descriptor of pairs, first", 0x8021, 1, 4, 23, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh setup the copy and the entries of the previous case would show in this
        // one. The trace is reset after it so that only calls from here on are compared.
        SetUp();
        reset_trace();
        set_mode(c.mode);
        set_screen(23, 1);
        choose(c.chosen);
        write(ram, engine::kGameSetup.address, G::participants, c.participants);
        // Position 4 on the grid is what makes 5 the expected position of screens 15 and 16 below.
        write(ram, record(23), FrontEndScreen::position, int16_t{4});
        EXPECT_EQ(run(0x800A76F8), c.next);
        EXPECT_EQ(copy(), c.copy_after);
        // The slot filling runs for real; its match rules are still to come.
        std::vector<std::string> calls;
        for (const std::string& n : traced_names()) {
            if (n != "func_800A5A34" && n != "func_800B1964") {
                calls.push_back(n);
            }
        }
        // The comparison covers order and repeats as well as names.
        EXPECT_EQ(calls, c.calls);
        if (c.next == 15 || c.next == 16) {
            EXPECT_EQ(position(static_cast<uint32_t>(c.next)), 5) << "a page right of the grid";
        }
    }
}

TEST_F(SelectionFlow, AChangedIndexOnTheSecondGridBringsTheFirstBack) {
    set_mode(0x11);
    set_screen(24, 1);
    choose(1);
    write(ram, engine::kGameSetup.address, G::participants, int16_t{2});
    write(ram, kMenuInputWords.address, MenuInputWords::grid_turn, 1);
    // The return value and the current screen differ here: the routine answers 24 while it has
    // already switched the current screen to 23.
    EXPECT_EQ(run(0x800A76F8), 24);
    EXPECT_EQ(screen(), 23);
    EXPECT_EQ(read(ram, kMenuInputWords.address, MenuInputWords::grid_turn), 0);
    EXPECT_EQ(arguments_of(0x800B1964), (std::vector<uint32_t>{24, 23}));

    // The same index again leaves the grid as it is.
    reset_trace();
    // The turn word is already zero from the first run and the count is still 1, so only the
    // screen has to be put back.
    set_screen(24, 1);
    EXPECT_EQ(run(0x800A76F8), 24);
    EXPECT_EQ(screen(), 24);
    EXPECT_FALSE(called(0x800B1964));
}

TEST_F(SelectionFlow, ACompleteLineUpOpensTheModesNextStage) {
    struct Case {
        uint16_t mode;
        int32_t screen;
        int16_t cursor;
    };
    // Hidden beforehand, so that the zero flags checked after the loop prove that the mode 0x12
    // case revealed the element.
    set_flags(13, 22, xlate::bits(ElementFlags::invisible));
    // A cursor of -1 skips the cursor and position checks, as for screen 35.
    const Case cases[] = {{0x12, 13, 22}, {0x14, 16, 9}, {0x15, 15, 33}, {0x11, 22, 6}, {0x83, 22, 6}, {0x06, 35, -1}};
    for (const Case& c : cases) {
        set_mode(c.mode);
        set_screen(23, 1);
        set_depth(3);
        write(ram, engine::kGameSetup.address, G::participants, int16_t{2});
        write(ram, record(23), FrontEndScreen::position, int16_t{4});
        EXPECT_EQ(run(0x800A7AE0), c.screen) << std::hex << c.mode;
        // The loop never writes the count itself, yet it must read 3 after every case.
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::selection), 3);
        EXPECT_EQ(read(ram, record(23), FrontEndScreen::view), 5);
        if (c.cursor >= 0) {
            EXPECT_EQ(cursor(static_cast<uint32_t>(c.screen)), c.cursor);
            EXPECT_EQ(position(static_cast<uint32_t>(c.screen)), 5);
        }
    }
    EXPECT_EQ(flags(13, 22), 0) << "the series shows its start element";
    // Mode 0x15 runs again because the later cases set the depth back to 3; the zero below
    // therefore comes from this run.
    set_mode(0x15);
    run(0x800A7AE0);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::second_participant), 1);
}

TEST_F(SelectionFlow, TheOptionPagesStandAtTheirPlacesOrAPageRightBehindTheSavedBlocksOffer) {
    for (uint32_t s = 2; s <= 8; s++) {
        // Each page gets its own place, 10 plus its number, so a shift by one page is visible:
        // screen 3 stands at 13, or at 14 behind the offer.
        write(ram, read(ram, record(s), FrontEndScreen::descriptor), ScreenDescriptor::position,
              static_cast<uint8_t>(10 + s));
    }
    set_mode(0x05);
    EXPECT_EQ(run(0x800AB898), 3);
    EXPECT_EQ((std::vector<int16_t>{position(3), position(4), position(5)}), (std::vector<int16_t>{13, 14, 15}));

    // An answer of 0 from this call brings up screen 2 first, and screens 3 to 5 each move one
    // place right.
    on_call(0x800BA22C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    EXPECT_EQ(run(0x800AB898), 2);
    EXPECT_EQ((std::vector<int16_t>{position(3), position(4), position(5)}), (std::vector<int16_t>{14, 15, 16}));
    EXPECT_EQ(read(ram, element(2, 1), ScreenElement::type), 15);
    EXPECT_EQ(read(ram, element(2, 1), ScreenElement::help), 170);
    EXPECT_EQ(read(ram, element(2, 0), ScreenElement::help), 167);

    set_mode(0x00);
    EXPECT_EQ(run(0x800AB898), 6);
    EXPECT_EQ((std::vector<int16_t>{position(6), position(7), position(8)}), (std::vector<int16_t>{16, 17, 18}));
    set_mode(0x11);
    // The current screen is 9, and the routine must hand the same number back for a mode without
    // option pages here.
    set_screen(9, 0);
    EXPECT_EQ(run(0x800AB898), 9) << "other types stay";
}

} // namespace
} // namespace brx::front_end::test
