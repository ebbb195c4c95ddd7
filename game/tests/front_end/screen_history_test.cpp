// The screen history's ring and its step back, the START shortcuts, the
// menu flow reset and the screens' music, over the menus' screens.
#include <gtest/gtest.h>

#include <optional>

#include "game/engine/roster_records.h"
#include "game/front_end/screen_history.h"
#include "menu_fixture.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// Drives the menu flow functions on the test's RAM and checks what they leave there. A history
// entry packs the cursor in the high byte and the screen in the low byte; pushing, reading the
// top, stepping back, the shortcuts and the music choice work from the same ring and depth. The
// tests therefore seed the depth, screen, cursor and mode words first, call one function, then
// read back its result, the changed words and the traced calls. The table tests set the depth to 0
// before each row, since a push from one row would change what the next one sees.
class ScreenHistoryTest : public MenuFixture {
protected:
    uint16_t entry(uint32_t i) const { return read(ram, kScreenHistory.address, ScreenHistory::entries, i); }
    int32_t top() { return call(func_800A69DC, ram, {}).v0_s32(); }
    int32_t back_from(uint32_t s) { return call(func_800A6A10, ram, regs(record(s))).v0_s32(); }
};

TEST_F(ScreenHistoryTest, TheSixtyFourthPushWrapsTheDepthToZeroAndTheTopReadsEmpty) {
    // The modulo keeps the pushed numbers between 0 and 35. The last push of the loop has i = 62,
    // so the top afterwards is 62 - 36 = 26.
    for (uint32_t i = 0; i < 63; i++) {
        push(i % 36, 1);
    }
    EXPECT_EQ(depth(), 63);
    EXPECT_EQ(top(), 62 % 36);
    push(7, 2);
    // The 64th push still writes its entry at index 63, but the depth goes from 63 to 0 instead of
    // 64. A depth of 0 means empty to the top reader, so it answers -1 although the ring is full
    // of entries.
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(top(), -1);
    EXPECT_EQ(entry(63), 0x0207);
}

TEST_F(ScreenHistoryTest, ANegativeDepthPushesAtTheFirstEntry) {
    // A negative depth counts as 0 for a push: the entry lands at index 0 and the depth becomes 1,
    // not -2.
    set_depth(-3);
    push(17, 20);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(entry(0), (20 << 8) | 17);
    EXPECT_EQ(top(), 17);
}

TEST_F(ScreenHistoryTest, AStepBackTakesTheTopEntryAndFromDepthZeroTheFirst) {
    push(9, 3);
    push(10, 5);
    set_screen(11, 0);
    // Set beforehand so that the step back can be seen clearing it.
    write(ram, kScreenHistory.address, ScreenHistory::screen_changed, int16_t{1});

    // Entry 0x050A is split again: the low byte 10 is the result, the high byte 5 goes back into
    // that screen's cursor. The screen being left has its view set to 5.
    EXPECT_EQ(back_from(11), 10);
    EXPECT_EQ(depth(), 1);
    EXPECT_EQ(cursor(10), 5);
    EXPECT_EQ(read(ram, record(11), FrontEndScreen::view), 5);
    EXPECT_EQ(read(ram, kScreenHistory.address, ScreenHistory::screen_changed), 0);

    EXPECT_EQ(back_from(10), 9);
    EXPECT_EQ(depth(), 0);
    // At depth 0 the first entry again, the depth staying 0.
    EXPECT_EQ(back_from(9), 9);
    EXPECT_EQ(depth(), 0);
    EXPECT_EQ(cursor(9), 3);
}

// Leaving the sound page re-applies its settings only where they changed.
TEST_F(ScreenHistoryTest, LeavingTheSoundPagesAppliesAChangedMonoSettingAndTheLevels) {
    push(1, 0);
    // The option value 1 reaches the called function as 0, and applied_mono then remembers the
    // option. The second half of the test relies on that remembered 1: with the option unchanged,
    // the step back from screen 18 must not make the call again.
    write(ram, engine::kOptions.address, engine::OptionBytes::mono, uint8_t{1});
    EXPECT_EQ(back_from(19), 1);
    EXPECT_EQ(arguments_of(0x800044A4), std::vector<uint32_t>{0});
    EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::applied_mono), 1);

    reset_trace();
    record_only({0x800044A4});
    push(1, 0);
    EXPECT_EQ(back_from(18), 1);
    EXPECT_FALSE(called(0x800044A4));
}

// Undoing a first pick turns the picked element back and shows the marker.
TEST_F(ScreenHistoryTest, SteppingBackOverAFirstPickReturnsThePickedElement) {
    set_action(13, 5, 0x41D);
    set_flags(13, 5, xlate::bits(ElementFlags::picked));
    set_flags(13, 0, xlate::bits(ElementFlags::invisible));
    // One pick made and no second yet: first holds element 5 while partner is still -1. The step
    // back stays on screen 13, copies 5 into partner, replaces picked by returning on that element
    // and clears the invisible flag of element 0.
    ram.set_u32(kScratchWords + PlaceSwapWords::first.offset, 5);
    ram.set_u32(kScratchWords + PlaceSwapWords::partner.offset, 0xFFFFFFFF);
    push(13, 5);

    EXPECT_EQ(back_from(13), 13);
    EXPECT_EQ(flags(13, 5), xlate::bits(ElementFlags::returning));
    EXPECT_EQ(ram.u32(kScratchWords + PlaceSwapWords::partner.offset), 5u);
    EXPECT_EQ(flags(13, 0), 0);
}

// Stepping back from the participant screen into the entry selection: the
// last entry is taken out of play again and the grid opens on its record.
TEST_F(ScreenHistoryTest, SteppingBackIntoTheGridReopensItOnTheLastEntrysRecord) {
    using G = engine::GameSetupRecord;
    set_mode(0x11);
    write(ram, engine::kGameSetup.address, G::participants, int16_t{2});
    // Two participants are in, so the last entry is index 1. Stepping back must lower the
    // selection from 2 to 1 and reopen the grid on that entry's record, 0x207, which element 5 of
    // screen 23 also carries.
    write(ram, engine::kGameSetup.address, G::selection, 2);
    write(ram, engine::kGameSetup.address, G::page, int16_t{1});
    write(ram, G::entries.at(engine::kGameSetup.address, 1), engine::SetupEntry::record, int16_t{0x207});
    write(ram, element(23, 5), ScreenElement::value, uint16_t{0x207});
    // The two stubs supply distinct numbers so that each can be followed to its destination: 4
    // must end up in grid_cell, and 3 in page, which in turn selects page_entry from the roster
    // pages.
    on_call(0x80029670, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 4; });
    on_call(0x800296B4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 3; });
    set_screen(22, 0);
    push(23, 5);

    EXPECT_EQ(back_from(22), 23);
    // The whole traced sequence is compared, so an added, dropped or reordered call fails here.
    EXPECT_EQ(traced_names(),
              names({"func_800B1964", "func_800A5F78", "func_800A5F78", "func_800B1964", "func_80029670",
                     "func_800296B4", "func_800A5AF4", "func_800B1964", "func_800A393C"}));
    EXPECT_EQ(arguments_of(0x800A5F78), (std::vector<uint32_t>{2, 1}));
    EXPECT_EQ(arguments_of(0x800A5AF4), std::vector<uint32_t>{1});
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::selection), 1);
    EXPECT_EQ(read(ram, kScreenHistory.address, ScreenHistory::selection_copy), 1);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::grid_cell), 4);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::page), 3);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::page_entry), engine::kRosterPages.at(3));
    EXPECT_EQ(cursor(23), 5);
    EXPECT_EQ(read(ram, element(23, 17), ScreenElement::value), 0x207);
    EXPECT_EQ(read(ram, kScreenHistory.address, ScreenHistory::screen_changed), 1);
}

// One row for the START handler: the state before the call, then what it must leave. A result of
// -1 means no code to run, a sound of -1 no request, a depth of 1 that the handler pushed an
// entry, and a dialog of 0 that none was opened.
struct ShortcutCase {
    const char* name;
    uint32_t screen;
    int16_t cursor;
    int16_t action;
    uint16_t held;
    int32_t result;
    int16_t cursor_after;
    int32_t sound;
    int16_t depth;
    int32_t dialog;
};

TEST_F(ScreenHistoryTest, StartShortcutsJumpToTheConfirmElementOrRunItsCode) {
    // On screens 17, 18 and 19 the cursor decides: on the confirm element (20, 14, 6) the handler
    // returns a code and pushes; elsewhere it moves the cursor there, asks for sound 0x40F and
    // returns -1. Element 21 of screen 17 is the exception and keeps the cursor. These rows pass
    // action -1, so their result cannot come from the action. The last four rows depend on the
    // action instead.
    const ShortcutCase cases[] = {
        {"options on their confirm", 17, 20, -1, 0, 0x421, 20, -1, 1, 0},
        {"options elsewhere", 17, 3, -1, 0, -1, 20, 0x40F, 0, 0},
        {"options on 21", 17, 21, -1, 0, -1, 21, -1, 0, 0},
        {"levels on their confirm", 19, 6, -1, 0, 0x424, 6, -1, 1, 0},
        {"levels elsewhere", 19, 2, -1, 0, -1, 6, 0x40F, 0, 0},
        {"sound page on its confirm", 18, 14, -1, 0, 0x423, 14, -1, 1, 0},
        {"sound page elsewhere", 18, 0, -1, 0, -1, 14, 0x40F, 0, 0},
        {"pak load", 3, 2, 0x400, 0, 0x400, 2, 0x403, 0, 0},
        {"pak load with Z", 3, 2, 0x400, 0x2000, -1, 2, -1, 0, 81},
        {"participant shortcut", 4, 7, 0x42A, 0, 18, 7, -1, 1, 0},
        {"no shortcut", 4, 7, 0x410, 0, -1, 7, -1, 0, 0},
    };
    for (const ShortcutCase& c : cases) {
        SCOPED_TRACE(c.name);
        set_depth(0);
        write(ram, kDialogControl.address, DialogControl::state, 0);
        write(ram, kMenuFrameWords.address, MenuFrameWords::sound, -1);
        // A non-zero start makes the reset visible; the rows with action 0x400 must bring it to 0,
        // whether or not Z turns the load into dialog 81.
        write(ram, kMenuFrameWords.address, MenuFrameWords::title_counter, 50);
        brx::test::write_menu_pad(ram, 0, c.held, 0);
        set_screen(static_cast<int32_t>(c.screen), c.cursor);
        const int32_t r =
            call(func_800A7CE4, ram, regs(record(c.screen), sx(static_cast<uint32_t>(c.action)))).v0_s32();
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(cursor(c.screen), c.cursor_after);
        EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::sound), c.sound);
        EXPECT_EQ(depth(), c.depth);
        EXPECT_EQ(dialog_state(), c.dialog);
        if (c.action == 0x400) {
            EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::title_counter), 0);
        }
    }
}

// One row for the music choice. An empty top leaves the history empty, and steps is the second
// argument of the expected fade, not looked at when song is -1.
struct MusicCase {
    const char* name;
    int16_t screen;
    uint32_t rule_flags;
    bool playing;
    std::optional<uint32_t> top;
    int16_t cursor;
    uint16_t mode;
    int32_t song; // -1: no request
    uint32_t steps;
};

TEST_F(ScreenHistoryTest, TheMusicOfEachScreen) {
    // Several screens need more than their number. Screen 17 takes song 6 when 18 is on top of the
    // history and 8 when 1 is; screen 22 changes with the cursor, 2 giving song 7 in 1 step and 3
    // giving song 8 in 8. With rule flag 1, screen 21 leaves playing music alone, while screen 32
    // asks for song 6 even so.
    const MusicCase cases[] = {
        {"title", 0, 0, false, {}, 0, 0, -1, 0},
        {"reveal page", 25, 0, false, {}, 0, 0, -1, 0},
        {"saved set-up", 2, 0, false, {}, 0, 0, 11, 8},
        {"pak query", 20, 0, false, {}, 0, 0, 11, 8},
        {"options from the sound page", 17, 0, false, 18, 0, 0, 6, 8},
        {"options", 17, 0, false, 1, 0, 0, 8, 8},
        {"after a match, music playing", 21, 1, true, {}, 0, 0, -1, 0},
        {"after a match, quiet", 26, 1, false, {}, 0, 0, 6, 1},
        {"lists", 31, 0, true, {}, 0, 0, 6, 8},
        {"variant edit", 32, 1, true, {}, 0, 0, 6, 8},
        {"participant start", 22, 0, false, {}, 2, 0, 7, 1},
        {"participant control", 22, 0, false, {}, 3, 0, 8, 8},
        {"grid, variant editing", 24, 0, false, {}, 0, 0x08, 6, 8},
        {"grid", 23, 0, false, {}, 0, 0x11, 8, 8},
        {"match start", 35, 0, false, {}, 0, 0, 7, 8},
        {"any other", 9, 0, false, {}, 0, 0, 8, 8},
    };
    for (const MusicCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_trace();
        record_only({kMusicFade});
        music_playing = c.playing;
        // The stub reads music_playing when it is called, so it answers with the current row's
        // value.
        on_call(kMusicState, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = music_playing ? 1 : 0; });
        set_depth(0);
        if (c.top) {
            push(*c.top, 0);
        }
        set_screen(c.screen, c.cursor);
        set_mode(c.mode);
        write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, c.rule_flags);
        call(func_800A97BC, ram, {});
        std::vector<std::pair<uint32_t, uint32_t>> fades;
        for (const TracedCall& t : trace()) {
            if (t.address == kMusicFade) {
                fades.emplace_back(t.a0, t.a1);
            }
        }
        if (c.song < 0) {
            EXPECT_TRUE(fades.empty());
        } else {
            // Comparing the full list also catches a second fade request for the same screen.
            EXPECT_EQ(fades, (std::vector<std::pair<uint32_t, uint32_t>>{{c.song, c.steps}}));
        }
    }
}

// The credits' music comes with 8 steps; the credits' fade-out fades the
// music itself and asks the selector for none.
TEST_F(ScreenHistoryTest, ARunningDialogChoosesTheSongAndANegativeSongAsksForNone) {
    write(ram, kDialogControl.address, DialogControl::state, 101);
    // Screen 17 gives song 6 or 8 in the table above, so getting 12 shows that the dialog state
    // takes precedence over the screen.
    set_screen(17, 0);
    call(func_800A97BC, ram, {});
    EXPECT_EQ(arguments_of(kMusicFade), std::vector<uint32_t>{12});
    EXPECT_EQ(trace().back().a1, 8u);
    write(ram, kDialogControl.address, DialogControl::state, 106);
    call(func_800A97BC, ram, {});
    // The trace is not reset between the two calls, so the 12 of the first is still in front.
    // State 106 adds exactly one fade, to 0 over 16 steps.
    EXPECT_EQ(arguments_of(kMusicFade), (std::vector<uint32_t>{12, 0}));
    EXPECT_EQ(trace().back().a1, 16u);
}

} // namespace
} // namespace brx::front_end::test
