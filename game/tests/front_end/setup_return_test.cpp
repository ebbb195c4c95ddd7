// The front end's set-up at entry: a fresh start or the return to the
// remembered screen with the match's result taken up; the option presets
// with their clamp; the entry resets; the save with one retry and the
// resume of a saved series.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/front_end/setup_return.h"
#include "game/rom_data.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using G = engine::GameSetupRecord;
using engine::RuleFlags;

constexpr uint32_t kSetEntry = 0x800A5A9C;

// Each test plants stale values, runs one entry-side routine on the emulated memory and reads the
// records back. The traced calls and the answers planted with on_call stand for the routines
// underneath.
class SetUpReturn : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // The highest option row holds 0x80 to 0x89, so a count of 0x90 leaves the rows unclamped
        // while the save's bytes, 0xA0 and up, all fall outside it.
        write_option_tables(0x90);
        // The cases that end in dialog 55 turn this code into the completed bit they expect, so
        // changing it here means changing the 1u << 9 below.
        ram.set_u8(kDescriptor, 0x21);
    }
    void remember(int16_t screen, int16_t cursor) {
        write(ram, kMenuGlobals.address, MenuGlobals::return_screen, screen);
        write(ram, kMenuGlobals.address, MenuGlobals::return_cursor, cursor);
    }
    // The whole flag word is compared, so a set-up that cleared only some of the result bits would
    // fail the cases that expect 0.
    uint32_t rules() const { return read(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags); }
    void set_rules(uint32_t v) { write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, v); }
    uint8_t option(uint32_t k) const { return read(ram, engine::kOptions.address, engine::OptionBytes::match, k); }
};

// One row holds the state planted before the set-up, from remembered to series_item, and then the
// state expected after it.
struct EntryCase {
    const char* name;
    int16_t remembered;
    uint16_t mode;
    int32_t display_mode;
    uint32_t rule_flags;
    int32_t series_item;
    int32_t first_screen;
    int32_t dialog;
    // The flags are expected cleared for the title, the top menu and the remembered screen 22 with
    // mode 0x11; the other cases keep them.
    uint32_t rules_after;
    // Non-zero only for remembered screens 13, 15 and 16, where the result flags are also copied
    // to the pending word.
    int32_t pending_after;
    // Compared as a whole vector, so the order and the number of calls count as well as their
    // names.
    std::vector<std::string> calls;
};

TEST_F(SetUpReturn, TheRememberedScreenDecidesBetweenAFreshStartAndTheReturn) {
    // Two bits are set together so that the copy to the pending word is shown to carry the whole
    // value and not just the winning bit.
    constexpr uint32_t kWon = xlate::bits(RuleFlags::won_0) | xlate::bits(RuleFlags::end_kind_first);
    constexpr uint32_t kLost = xlate::bits(RuleFlags::lost_0);
    // Neighbouring rows mostly differ in one input. For example, the title makes three calls with
    // display_mode 1 and none with 0, and a won descriptor match goes on to screen 23 with
    // series_item 0 but to screen 34 with 2.
    const EntryCase cases[] = {
        {"title, screens shown", 0, 0x15, 1, kWon, 0, 0, 0, 0, 0,
         names({"func_800BB358", "func_800BB60C", "func_800AED1C"})},
        {"title, scene", 0, 0x15, 0, kWon, 0, 0, 0, 0, 0, names({})},
        {"top menu", 1, 0x15, 0, kWon, 0, 1, 0, 0, 0, names({})},
        {"series pairs", 13, 0x12, 0, kWon, 1, 13, 0, kWon, kWon,
         names({"func_800B094C", "func_800AE39C", "func_800AED1C"})},
        {"league", 15, 0x15, 0, kWon, 1, 15, 0, kWon, kWon,
         names({"func_800AC8CC", "func_800A5540", "func_800A5554", "func_800AED1C"})},
        {"bracket", 16, 0x14, 0, kWon, 1, 16, 0, kWon, kWon, names({"func_800AE164", "func_800AED1C"})},
        {"other screen", 22, 0x11, 1, kWon, 0, 1, 0, 0, 0, names({"func_800AED1C"})},
        {"no mode, won", 22, 0x00, 0, kWon, 0, 34, 55, kWon, 0, names({"func_800B18C8", "func_800B18D0"})},
        {"no mode, lost", 22, 0x00, 0, kLost, 0, 34, 28, kLost, 0, names({})},
        {"descriptor, next match", 22, 0x8011, 0, kWon, 0, 23, 0, kWon, 0, names({"func_800B14B4"})},
        {"descriptor, won with pairs", 22, 0x8021, 0, kWon, 2, 34, 55, kWon, 0,
         names({"func_800B18C8", "func_800B18D0"})},
        {"descriptor, done", 22, 0x8011, 0, kWon, 2, 34, 29, kWon, 0, names({})},
        {"descriptor, lost", 22, 0x8011, 0, kLost, 0, 34, 28, kLost, 0, names({})},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The trace has to start empty for each case, or the calls of the case before would be
        // compared too.
        reset_trace();
        // r2 carries the return value, so the 23 expected in the "next match" row is this answer
        // and not a constant of the set-up.
        on_call(0x800B14B4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 23; });
        remember(c.remembered, 6);
        set_mode(c.mode);
        write(ram, kMenuGlobals.address, MenuGlobals::display_mode, c.display_mode);
        write(ram, kMenuGlobals.address, MenuGlobals::series_item, c.series_item);
        // From here on the planted values differ from the expected ones: state 1055, selection 5,
        // depth 4 and dialog 9 can only read as 0 afterwards if the set-up wrote them.
        write(ram, kMenuGlobals.address, MenuGlobals::state, 1055);
        write(ram, engine::kGameSetup.address, G::entry_count, int16_t{3});
        write(ram, engine::kGameSetup.address, G::selection, 5);
        // Cleared for each case so that the exact comparison with 1u << 9 shows one bit set and no
        // other.
        write(ram, engine::kGameSetup.address, G::completed, 0u);
        write(ram, kDialogControl.address, DialogControl::state, 9);
        write(ram, kDialogControl.address, DialogControl::code, 9);
        set_rules(c.rule_flags);
        set_depth(4);
        // Hides an element of screen 13, which the return to that screen must show again.
        set_flags(13, 23, xlate::bits(ElementFlags::invisible));

        // The frame loop's tests answer the set-up in its place; here it runs.
        call(xlate::get_function(0x800A4254), ram, {});

        EXPECT_EQ(screen(), c.first_screen);
        EXPECT_EQ(dialog_state(), c.dialog);
        EXPECT_EQ(rules(), c.rules_after);
        EXPECT_EQ(read(ram, kMenuInputWords.address, MenuInputWords::pending_result), c.pending_after);
        EXPECT_EQ(calls_without_entry_writes(), c.calls);
        // This check and the three after it hold for every case, whether the start is fresh or a
        // return.
        EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::state), 0);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::selection), 0);
        EXPECT_EQ(depth(), 0);
        EXPECT_EQ(read(ram, kScreenHistory.address, ScreenHistory::screen_changed), 1);
        // The remembered cursor 6 must come back on its own screen, and the element hidden above
        // must have its flags cleared.
        if (c.remembered == 13) {
            EXPECT_EQ(flags(13, 23), 0);
            EXPECT_EQ(cursor(13), 6);
        }
        // Screens 0 and 1 count as a fresh start: the mode is dropped and both counts go to 8,
        // although entry_count was planted as 3.
        if (c.remembered <= 1) {
            EXPECT_EQ(mode(), 0);
            EXPECT_EQ(read(ram, engine::kGameSetup.address, G::entry_count), 8);
            EXPECT_EQ(read(ram, engine::kGameSetup.address, G::participants), 8);
        }
        if (c.dialog == 55) {
            // Code 0x21 is bit 4 x 2 + 1.
            EXPECT_EQ(read(ram, engine::kGameSetup.address, G::completed), 1u << 9);
            // The planted 9 must have been replaced, so the code belongs to this dialog and is not
            // left over.
            EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::code), 100);
        }
        // Picks the two rows without a mode. The fade field is read as an unsigned word, hence the
        // cast of -511.
        if (c.mode == 0 && c.remembered > 1) {
            EXPECT_EQ(read(ram, kScreenDriver.address, ScreenDriver::fade), static_cast<uint32_t>(-511));
            EXPECT_EQ(read(ram, record(34), FrontEndScreen::position), 25);
        }
    }
}

// Ties a preset number to the place its ten option bytes must come from, given what the unpacker
// answers.
struct PresetCase {
    const char* name;
    uint32_t preset;
    int32_t saved; // what the pak unpacker answers, -1 nothing saved
    int32_t row;   // the row the options come from, -1 the unpacked bytes
};

TEST_F(SetUpReturn, PresetsComeFromTheirRowsOrTheSaveAndAreClampedToTheValueCounts) {
    // Presets 0 to 8 name their own row. Presets 9 and 10 fall back to row 1 when nothing is
    // saved, while 11 and the out-of-range 12 fall back to row 0.
    const PresetCase cases[] = {
        {"row 0", 0, 0, 0},         {"row 4", 4, 0, 4},           {"row 8", 8, 0, 8},
        {"league saved", 9, 0, -1}, {"league not", 9, -1, 1},     {"bracket saved", 10, 0, -1},
        {"bracket not", 10, -1, 1}, {"options saved", 11, 0, -1}, {"options not", 11, -1, 0},
        {"beyond", 12, -1, 0},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes are written even when the answer is -1, so the fallback cases also prove that
        // the row replaces whatever the unpacker left behind.
        on_call(0x800BB62C, [&c](uint8_t* r, xlate_context* ctx) {
            for (uint32_t k = 0; k < 10; k++) {
                write(r, engine::kOptions.address, engine::OptionBytes::match, k, static_cast<uint8_t>(0xA0 + k));
            }
            ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(c.saved));
        });
        call(func_800A3000, ram, regs(c.preset));
        for (uint32_t k = 0; k < 10; k++) {
            // The rows stay below the count of 0x90; the save's 0xA0.. do not.
            const uint32_t expected = c.row < 0 ? 0 : 0x10 * static_cast<uint32_t>(c.row) + k;
            // Row 4 with k = 3 expects 0x43. A saved byte 0xA3 is not below 0x90 and so becomes 0.
            EXPECT_EQ(option(k), expected) << k;
        }
    }
    // A count of 0x43 clamps only the bytes from 0x43 on: row 4 has 0x40..0x49.
    for (uint32_t k = 0; k < 10; k++) {
        ram.set_u16(rom::kOptionDescriptors.address + 8 * k + rom::kOptionValueCount, 0x43);
    }
    call(func_800A3000, ram, regs(4));
    // The count is an exclusive bound: 0x42 stays, while 0x43 equals the count and goes to 0, not
    // to the highest allowed value.
    EXPECT_EQ(option(2), 0x42);
    EXPECT_EQ(option(3), 0);
}

TEST_F(SetUpReturn, TheResetsWriteTheirFreshValues) {
    for (uint32_t f = 0; f < 7; f++) {
        // Seven different values, 0x31 to 0x37, so that a swapped or skipped button shows.
        ram.set_u8(rom::kButtonDefaults.address + f, static_cast<uint8_t>(0x31 + f));
    }
    call(func_800A31D8, ram, regs(2));
    for (uint32_t f = 0; f < 7; f++) {
        EXPECT_EQ(read(ram, engine::kPortAssignments.at(2), engine::PortAssignment::button, f), 0x31 + f);
    }
    EXPECT_EQ(read(ram, engine::kPortAssignments.at(2), engine::PortAssignment::spare), 10);
    // The neighbouring port's spare must stay 0, which shows that the index picks the record.
    EXPECT_EQ(read(ram, engine::kPortAssignments.at(1), engine::PortAssignment::spare), 0);

    // A high index shows that the clearing loop runs on to pair 31 and does not stop after the
    // first few.
    const uint32_t pair = G::pairs.at(engine::kGameSetup.address, 31);
    write(ram, pair, engine::SetupPairEntry::result, uint8_t{2});
    write(ram, pair, engine::SetupPairEntry::result_kind, uint8_t{7});
    write(ram, kMenuGlobals.address, MenuGlobals::series_item, 5);
    call(func_800A3204, ram, {});
    EXPECT_EQ(read(ram, pair, engine::SetupPairEntry::result), 0);
    EXPECT_EQ(read(ram, pair, engine::SetupPairEntry::first), 0xFF);
    EXPECT_EQ(read(ram, pair, engine::SetupPairEntry::second), 0xFF);
    // The reset leaves this field as it was: the planted 7 survives while the other three fields
    // of the pair are rewritten.
    EXPECT_EQ(read(ram, pair, engine::SetupPairEntry::result_kind), 7);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::series_item), 0);

    call(func_800A3884, ram, {});
    // The trace is not emptied between the three resets, so the count of 14 would also include any
    // such call made by the two before.
    std::vector<uint32_t> entries = arguments_of(kSetEntry);
    EXPECT_EQ(entries.size(), 14u);
    EXPECT_EQ(entries.front(), 2u);
    const uint32_t block =
        xlate::address_of(G::entries.at(engine::kGameSetup.address, 15), engine::SetupEntry::parameters);
    const uint8_t fresh[] = {0xFF, 50, 50, 50, 50, 50, 0, 0};
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(ram.u8(block + i), fresh[i]) << i;
    }
}

// failures is the number of times the save routine answers with an error before it succeeds; code
// is the dialog code expected once both tries have failed.
struct SaveCase {
    const char* name;
    uint16_t mode;
    uint32_t routine;
    int failures;
    int32_t code;
};

TEST_F(SetUpReturn, ASaveIsTriedTwiceAndASecondFailureIsHandedToTheDialog) {
    // The mode picks both the save routine and the dialog code: 0x8011 goes with code 2, 0x15 with
    // 3, 0x14 with 4 and 0x11 with 5.
    const SaveCase cases[] = {
        {"descriptor saved", 0x8011, 0x800BADCC, 0, 2}, {"descriptor once", 0x8011, 0x800BADCC, 1, 2},
        {"descriptor twice", 0x8011, 0x800BADCC, 2, 2}, {"league twice", 0x15, 0x800BA2A4, 2, 3},
        {"bracket once", 0x14, 0x800BA838, 1, 4},       {"options twice", 0x11, 0x800BB268, 2, 5},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_trace();
        int failures = c.failures;
        // Counts down a local copy. With failures at 1 the first call answers 7 and the second 0,
        // so the save succeeds on its retry.
        on_call(c.routine, [&failures](uint8_t*, xlate_context* ctx) { ctx->r2 = failures-- > 0 ? 7 : 0; });
        set_mode(c.mode);
        // Both dialog fields start at 0, so a value from the previous case cannot pass for one
        // written now.
        write(ram, kDialogControl.address, DialogControl::code, 0);
        write(ram, kDialogControl.address, DialogControl::target_screen, 0);
        const int32_t r = call(xlate::get_function(0x800A4798), ram, {}).v0_s32();
        const bool failed = c.failures == 2;
        // Two failures must still give exactly two calls: there is no third try.
        EXPECT_EQ(arguments_of(c.routine).size(), c.failures == 0 ? 1u : 2u);
        // The failure result is 0x200 with the routine's own answer 7 added, and the same value is
        // stored as the dialog's subject.
        EXPECT_EQ(r, failed ? 0x207 : 0);
        EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::subject), r);
        EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::code), failed ? c.code : 0);
        EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::target_screen), failed ? 0x200 : 0);
        EXPECT_EQ(called(0x800B9554), failed);
        EXPECT_EQ(called(0x800ACE74), c.code == 5);
    }
}

TEST_F(SetUpReturn, AResumedLeagueOpensItsScreenAndAFailedLoadStepsBack) {
    set_mode(0x15);
    set_screen(2, 0);
    // The league screen takes its position from the current screen's record plus one: 6 here gives
    // 7 below.
    write(ram, record(2), FrontEndScreen::position, int16_t{6});
    set_depth(3);
    // The answer 12 is followed through: it must become the series item and also be the argument
    // of the call to 0x800A551C.
    on_call(0x800B4D3C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 12; });
    EXPECT_EQ(call(func_800A4458, ram, {}).v0_s32(), 15);
    EXPECT_EQ(read(ram, record(15), FrontEndScreen::position), 7);
    EXPECT_EQ(cursor(15), 33);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::series_item), 12);
    EXPECT_EQ(arguments_of(0x800A551C), std::vector<uint32_t>{12});

    // The first resume emptied the history, so the depth is planted again. With the load answering
    // 2, the result is 0x200 and the depth drops by one, from 3 to 2.
    set_depth(3);
    on_call(0x800BA55C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 2; });
    EXPECT_EQ(call(func_800A4458, ram, {}).v0_s32(), 0x200);
    EXPECT_EQ(depth(), 2);
}

} // namespace
} // namespace brx::front_end::test
