// The menu input handler frame by frame over the menus' screens: each frame
// gets its pad words, and a line of screen, cursor, history depth, the
// sounds played and the dialog state tells what the frame did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_input.h"
#include "menu_fixture.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

// The bits are those of the N64 controller's button word. The cases below write the other buttons
// as plain numbers: 0x0800 is up, 0x0200 left, 0x0020 L, 0x0010 R and 0x0008 C-up.
constexpr uint16_t kA = 0x8000;
constexpr uint16_t kB = 0x4000;
constexpr uint16_t kZ = 0x2000;
constexpr uint16_t kStart = 0x1000;
constexpr uint16_t kDown = 0x0400;
constexpr uint16_t kRight = 0x0100;

// The pad words of one frame. They are given apart because a button kept down from an earlier
// frame is held but no longer pressed; a held direction is enough to move the cursor.
struct Pad {
    uint16_t held = 0;
    uint16_t pressed = 0;
};
// A button that goes down in this frame stands in both words.
Pad press(uint16_t b) {
    return {b, b};
}
// A button that was already down is held without being pressed. hold(0) gives an idle frame with
// no button at all.
Pad hold(uint16_t b) {
    return {b, 0};
}

// Runs the handler func_800A9910 over the fixture's screens, with outside routines recorded or
// answered by hooks. A test sets up a screen and its actions, hands pads to frames() and compares
// the lines it gives back.
class MenuInput : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        start();
    }
    // Kept apart from SetUp so that a test with several cases can call it again after
    // reset_trace() and begin each case with the same hooks.
    void start() {
        on_call(0x800B85EC, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
        // The hook reads music_playing when it is called, so a test can change the flag between
        // two frames without setting the hook again.
        on_call(kMusicState, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = music_playing ? 1 : 0; });
        record_only({kSoundEffect, kMusicFade, 0x800044A4, 0x80094254, 0x80094440, 0x8009448C, 0x800944E4, 0x800B65E4,
                     0x8000DCBC});
        // The default answer is 0; the grid test puts a hook answering 8 in its place.
        on_call(0x80029648, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    }
    // Gives the first call of the address, for a test that needs more than the a0 from
    // arguments_of(). Later calls are not looked at, so clear the trace before the frame in
    // question.
    const TracedCall& trace_of(uint32_t address) const {
        const auto it = std::ranges::find(trace(), address, &TracedCall::address);
        EXPECT_NE(it, trace().end());
        return *it;
    }
    // One frame per pad; the frame's line after it.
    std::vector<std::string> frames(std::initializer_list<Pad> pads) {
        std::vector<std::string> lines;
        for (const Pad& p : pads) {
            // The pad is written anew before each frame, so holding a button over two frames takes
            // two entries in the list.
            brx::test::write_menu_pad(ram, 0, p.held, p.pressed);
            // Only the trace from here on belongs to this frame, which keeps an earlier frame's
            // sounds out of its line.
            const size_t before = trace().size();
            call(func_800A9910, ram, {});
            const std::string sounds = sounds_since(before);
            // Read after the handler has run, so a frame that changes screens reports the new
            // screen together with that screen's own cursor.
            const int16_t s = screen();
            char line[96];
            // Each sound brings its own leading space, so the line of a silent frame ends in the
            // bare word sounds, without a trailing blank.
            std::snprintf(line, sizeof line, "screen %d cursor %d depth %d dialog %d sounds%s", s,
                          cursor(static_cast<uint32_t>(s)), depth(), dialog_state(), sounds.c_str());
            lines.emplace_back(line);
        }
        return lines;
    }
};

// The walk down from 1 passes 2 (dimmed) and 3 (decided) and lands on 4 with sound 40F. Once every
// element but 4 is flagged, the walk ends where it began, and then there is neither a move nor a
// sound.
TEST_F(MenuInput, TheCursorSkipsFlaggedElementsAndStaysWhenTheWalkComesBack) {
    set_screen(3, 1);
    set_flags(3, 2, xlate::bits(ElementFlags::dimmed));
    set_flags(3, 3, xlate::bits(ElementFlags::decided));
    EXPECT_EQ(frames({hold(kDown), hold(0)}), (std::vector<std::string>{
                                                  "screen 3 cursor 4 depth 0 dialog 0 sounds 40F",
                                                  "screen 3 cursor 4 depth 0 dialog 0 sounds",
                                              }));
    EXPECT_EQ(xlate::read(ram, element(3, 4), ScreenElement::bounce), 8);

    // set_flags writes the whole word, so elements 2 and 3 lose their earlier flags and picked is
    // checked as a third flag that the walk skips.
    for (uint32_t k = 0; k < kMenuElementsPerScreen; k++) {
        if (k != 4) {
            set_flags(3, k, xlate::bits(ElementFlags::picked));
        }
    }
    EXPECT_EQ(frames({hold(kDown)}), std::vector<std::string>{"screen 3 cursor 4 depth 0 dialog 0 sounds"});
    // The state machine asks the same walk.
    EXPECT_EQ(call(func_800A764C, ram, regs(record(3), kRight)).v0_s32(), 4);
}

// Three actions in a row: 0x105 moves the cursor to element 5 of the same screen, the code 0x41A
// moves it on to 6, and 9 goes to screen 9. Each press leaves its history entry, so the depth
// counts 1, 2, 3, and the idle frame adds nothing.
TEST_F(MenuInput, APressPushesTheScreenAndAMoveOrACodeThatStaysKeepsTheEntry) {
    set_screen(3, 1);
    set_action(3, 1, 0x105);
    set_action(3, 5, 0x41A);
    set_action(3, 6, 9);
    EXPECT_EQ(frames({press(kA), press(kA), press(kA), hold(0)}), (std::vector<std::string>{
                                                                      "screen 3 cursor 5 depth 1 dialog 0 sounds 402",
                                                                      "screen 3 cursor 6 depth 2 dialog 0 sounds 402",
                                                                      "screen 9 cursor 1 depth 3 dialog 0 sounds 402",
                                                                      "screen 9 cursor 1 depth 3 dialog 0 sounds",
                                                                  }));
    // Screen 3's view word ends at 5, although its cursor had gone on to 6 before the change to
    // screen 9.
    EXPECT_EQ(read(ram, record(3), FrontEndScreen::view), 5);
}

// The press of A pushes the entry that the next B pops, back to screen 3 and cursor 2. The first
// and the last B find depth 0, so they change nothing and stay silent.
TEST_F(MenuInput, BStepsBackWithItsSoundAndAtDepthZeroDoesNothing) {
    set_screen(3, 2);
    set_action(3, 2, 9);
    EXPECT_EQ(frames({press(kB), press(kA), press(kB), press(kB)}), (std::vector<std::string>{
                                                                        "screen 3 cursor 2 depth 0 dialog 0 sounds",
                                                                        "screen 9 cursor 1 depth 1 dialog 0 sounds 402",
                                                                        "screen 3 cursor 2 depth 0 dialog 0 sounds 40D",
                                                                        "screen 3 cursor 2 depth 0 dialog 0 sounds",
                                                                    }));
}

// On these pages the first Start only moves the cursor to the confirm element, with the move sound
// 40F and no history entry; a Start pressed there acts. Screen 17 confirms on element 20, screen
// 19 on element 6.
TEST_F(MenuInput, StartJumpsToTheConfirmElementOfTheOptionPagesOrRunsItsCode) {
    set_mode(0x11);
    set_screen(17, 3);
    // Neither action may run here: Start jumps away from element 3 instead of taking its 0x410,
    // and on element 20 it runs the page's own 0x421 and not the 0x400 stored there.
    set_action(17, 3, 0x410);
    set_action(17, 20, 0x400);
    EXPECT_EQ(frames({press(kStart), press(kStart)}), (std::vector<std::string>{
                                                          "screen 17 cursor 20 depth 0 dialog 0 sounds 40F",
                                                          // 0x421: the history top is not the sound page, so the
                                                          // options go on to the participant control screen.
                                                          "screen 22 cursor 6 depth 1 dialog 0 sounds 402",
                                                      }));
    set_screen(19, 2);
    set_action(19, 2, 0x410);
    set_action(19, 6, 0x410);
    // The first half left an entry in the history. Emptying it and pushing screen 1 gives the page
    // one place to return to, and the second Start goes there with sound 402, not with the 40D of
    // a B step.
    set_depth(0);
    push(1, 0);
    EXPECT_EQ(frames({press(kStart), press(kStart)}), (std::vector<std::string>{
                                                          "screen 19 cursor 6 depth 1 dialog 0 sounds 40F",
                                                          "screen 1 cursor 0 depth 0 dialog 0 sounds 402",
                                                      }));
}

// Element 2 carries the pak load code 0x400. Z held together with Start opens dialog 81 in its
// place, without a history entry and without a sound.
TEST_F(MenuInput, ZWithStartOnThePakLoadOpensTheNoteDialogInstead) {
    set_screen(3, 2);
    set_action(3, 2, 0x400);
    on_call(0x800B9CA4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; }); // no pak
    // The next frame runs the dialog: the note manager checks the pak and lists its notes.
    EXPECT_EQ(frames({{kZ | kStart, kStart}, hold(0)}), (std::vector<std::string>{
                                                            "screen 3 cursor 2 depth 0 dialog 81 sounds",
                                                            "screen 3 cursor 2 depth 0 dialog 82 sounds",
                                                        }));
    EXPECT_TRUE(called(0x800B9CA4));
    // The load code calls 0x800B9CE8, so the missing call shows that the load did not run.
    EXPECT_FALSE(called(0x800B9CE8));
}

struct ModeCase {
    int32_t code;
    uint16_t mode;
    int16_t screen;
};

// Each code sits on element 0 of screen 1 and is run by a press of A, so the way through the
// handler is covered too: 0x403, for example, leaves mode 0x12, shows screen 11 and keeps one
// history entry.
TEST_F(MenuInput, ModeCodesSetTheModeAndThePreset) {
    const ModeCase cases[] = {{0x401, 0x00, 6},  {0x402, 0x01, 9}, {0x403, 0x12, 11}, {0x404, 0x83, 14},
                              {0x405, 0x05, 3},  {0x406, 0x04, 3}, {0x407, 0x09, 23}, {0x408, 0x08, 23},
                              {0x409, 0x07, 18}, {0x40A, 0x11, 10}};
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.code);
        // Without the reset, the preset call of an earlier case would still be in the trace when a
        // later one such as 0x407 checks that there was none.
        reset_trace();
        start();
        set_depth(0);
        // The cursor matters for 0x40A, which takes its mode from it: element 0 gives 0x11 here,
        // while element 1 gives 0x21 in the state machine's cases.
        set_screen(1, 0);
        set_action(1, 0, c.code);
        // 0x25 is none of the expected modes, so a code that left the mode alone would fail its
        // case.
        set_mode(0x25);
        frames({press(kA)});
        EXPECT_EQ(mode(), c.mode);
        EXPECT_EQ(screen(), c.screen);
        EXPECT_EQ(depth(), 1);
        // Codes 0x402 to 0x406 call 0x800BB62C for their options; 0x401 and 0x407 to 0x40A must
        // not.
        const bool preset = c.code >= 0x402 && c.code <= 0x406;
        EXPECT_EQ(called(0x800BB62C), preset);
    }
}

// Going to screen 35 sets the menus' state word to 1 and calls 0x800B08AC. The later B finds depth
// 1, so an empty history is not the reason that it does nothing.
TEST_F(MenuInput, EnteringTheMatchStartLeavesTheMenus) {
    set_screen(22, 3);
    set_action(22, 3, 35);
    write(ram, kScreenHistory.address, ScreenHistory::screen_changed, int16_t{0});
    frames({press(kA)});
    EXPECT_EQ(screen(), 35);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::state), 1);
    EXPECT_TRUE(called(0x800B08AC));
    // While the state word is set the handler does nothing.
    EXPECT_EQ(frames({press(kB)}), std::vector<std::string>{"screen 35 cursor 1 depth 1 dialog 0 sounds"});
}

// The participant screen's start element starts the match when A is
// pressed on it, not while the cursor rests there.
TEST_F(MenuInput, TheParticipantScreensStartElementStartsTheMatchOnA) {
    // Element 2 keeps the fixture's action of -1, so the way to screen 35 comes from the screen's
    // own handling and not from an element's action.
    set_screen(22, 2);
    frames({hold(0)});
    EXPECT_EQ(screen(), 22);
    frames({press(kA)});
    EXPECT_EQ(screen(), 35);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::state), 1);
}

// A screen routine that stays leaves the buttons to the handler; one that
// names a screen goes there, and the press counts for nothing else.
TEST_F(MenuInput, AScreenRoutineThatStaysLeavesTheButtonsAndANamedScreenIsTheResult) {
    set_screen(21, 2);
    set_action(21, 2, 9);
    // This entry gives B somewhere to go, yet on screen 21 it neither steps back nor sounds. A
    // still runs the action and pushes a second entry.
    push(1, 0);
    EXPECT_EQ(frames({press(kB), press(kA)}), (std::vector<std::string>{
                                                  "screen 21 cursor 2 depth 1 dialog 0 sounds",
                                                  "screen 9 cursor 1 depth 2 dialog 0 sounds 402",
                                              }));
    set_depth(0);
    set_screen(12, 2);
    set_action(12, 2, 9);
    // The answer 13 becomes the next screen. Although A is pressed in the same frame, action 9
    // does not run, nothing is pushed and no sound is played.
    on_call(0x800AC55C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 13; });
    EXPECT_EQ(frames({press(kA)}), std::vector<std::string>{"screen 13 cursor 1 depth 0 dialog 0 sounds"});
}

// What a change to the target must set off: the routine called, the screen the frame ends on and
// the dialog state.
struct EntryCase {
    int32_t target;
    uint32_t routine; // called by the entry step, 0 none
    int32_t argument; // -1: it takes none
    int16_t screen_after;
    int32_t dialog;
};

// Each target is the action of element 4 on screen 3, reached by A. Target 29 stands out: it opens
// dialog 107 and the menus stay on screen 3.
TEST_F(MenuInput, EachScreensEntryStepRunsOnTheChange) {
    const EntryCase cases[] = {
        {6, 0x800B0A24, -1, 6, 0},
        {17, 0x800AD3F4, -1, 17, 0},
        {18, 0x800ACF38, -1, 18, 0},
        {21, 0x800AD890, -1, 21, 0},
        {23, 0x800B1964, 23, 23, 0},
        {24, 0x800B1964, 24, 24, 0},
        {27, 0x800B4404, -1, 27, 0},
        {28, 0x800B454C, 3, 28, 0},
        {29, 0, -1, 3, 107},
        {35, 0x800B08AC, -1, 35, 0},
        {9, 0, -1, 9, 0},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.target);
        reset_trace();
        start();
        // Earlier cases leave these words set: target 29 a dialog, target 35 the state word, which
        // would make the handler ignore the next case's press.
        write(ram, kDialogControl.address, DialogControl::state, 0);
        write(ram, kMenuGlobals.address, MenuGlobals::state, 0);
        set_mode(0x11);
        set_screen(3, 4);
        set_action(3, 4, c.target);
        frames({press(kA)});
        EXPECT_EQ(screen(), c.screen_after);
        EXPECT_EQ(dialog_state(), c.dialog);
        if (c.routine != 0) {
            EXPECT_EQ(arguments_of(c.routine).size(), 1u);
        }
        // A routine marked -1 takes no argument, so its a0 carries no meaning and is not compared.
        if (c.argument >= 0) {
            EXPECT_EQ(arguments_of(c.routine), std::vector<uint32_t>{static_cast<uint32_t>(c.argument)});
        }
        // The case began in mode 0x11, so the 0 shows that entering screen 6 clears the mode.
        if (c.target == 6) {
            EXPECT_EQ(mode(), 0);
        }
        // The slide begins at opposite ends for the two screens, -144 for 23 and 144 for 24.
        if (c.target == 23 || c.target == 24) {
            EXPECT_EQ(read(ram, kMenuInputWords.address, MenuInputWords::slide), c.target == 23 ? -144 : 144);
        }
    }
}

TEST_F(MenuInput, EnteringTheControllerSelectorsSetsTheirValuesFromTheControllers) {
    set_screen(3, 4);
    set_action(3, 4, 11);
    // Replaces the fixture's 2. With 1, the first selector must come out as 1 and the second as 0,
    // so both values are covered.
    xlate::write(ram, kInputWords.address, InputWords::connected, 1);
    frames({press(kA)});
    for (uint32_t j = 0; j < 2; j++) {
        const uint8_t v = j == 0 ? 1 : 0;
        EXPECT_EQ(read(ram, element(11, j), ScreenElement::clamped_slot), v);
        EXPECT_EQ(read(ram, element(11, j), ScreenElement::target_slot), v);
        EXPECT_EQ(read(ram, element(11, j), ScreenElement::slot), v);
        // The counter is set outright to 128 per step of the value: 128 for the first selector, 0
        // for the second.
        EXPECT_EQ(read(ram, element(11, j), ScreenElement::slot_offset), 128 * v);
    }
}

TEST_F(MenuInput, TheTitleTimesOutOnlyOnceTheMusicHasStopped) {
    set_screen(0, 0);
    // Two frames bring the counter from 898 to 900, but the title stays while the music hook
    // answers 1. The first frame with the answer 0 sets the counter to -1 and the state word to 1.
    write(ram, kMenuFrameWords.address, MenuFrameWords::title_counter, 898);
    music_playing = true;
    frames({hold(0), hold(0)});
    EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::title_counter), 900);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::state), 0);
    music_playing = false;
    frames({hold(0)});
    EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::title_counter), -1);
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::state), 1);
}

TEST_F(MenuInput, StartHeldOnTheFirstFrameOpensTheNoteManager) {
    // The fixture sets this word, which makes the other tests pass over the check; clearing it
    // makes the next frame count as the first.
    write(ram, kMenuGlobals.address, MenuGlobals::start_checked, 0);
    write(ram, kMenuGlobals.address, MenuGlobals::display_mode, 0);
    set_screen(0, 0);
    on_call(0x800B9CA4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; }); // no pak
    // The dialog runs in the frame that starts it: the list, then its fade from black.
    EXPECT_EQ(frames({hold(kStart), hold(kStart)}), (std::vector<std::string>{
                                                        "screen 0 cursor 0 depth 0 dialog 82 sounds",
                                                        "screen 0 cursor 0 depth 0 dialog 82 sounds",
                                                    }));
    EXPECT_EQ(read(ram, kMenuGlobals.address, MenuGlobals::display_mode), 2);
    EXPECT_EQ(read(ram, kDialogControl.address, DialogControl::timer), 1);
    // The fade follows the timer as 16 * timer - 511, so timer 1 gives -495, which reads as
    // 0xFFFFFE11 unsigned.
    EXPECT_EQ(read(ram, kScreenDriver.address, ScreenDriver::fade), static_cast<uint32_t>(16 * 1 - 511));
}

TEST_F(MenuInput, NoPostStepRunsOnTheFrameOfAChange) {
    set_screen(10, 2);
    set_action(10, 2, 11);
    // Element 4 lies at -100 + 40 * 4 = 60. The 7.0 on the cursor's element differs from that, so
    // a post-step that lined element 4 up with it would show after the press.
    write(ram, element(10, 2), ScreenElement::x, 7.0f);
    frames({press(kA)});
    EXPECT_EQ(screen(), 11);
    EXPECT_EQ(read(ram, element(10, 4), ScreenElement::x), -100.0f + 40.0f * 4);
    // On screen 11 the post-step runs on the next frame.
    frames({hold(0)});
    // Left where the row puts them, elements 1 and 4 would differ in x; equal values show that the
    // post-step has run.
    EXPECT_EQ(read(ram, element(11, 4), ScreenElement::x), read(ram, element(11, 1), ScreenElement::x));
}

TEST_F(MenuInput, NothingRunsAfterThePreStepWhileTheElementFadesIn) {
    set_screen(5, 1);
    set_action(5, 1, 9);
    // 200 falls short of the fixture's 255, so the element counts as still fading in and the press
    // of A has no effect.
    write(ram, element(5, 1), ScreenElement::alpha, uint8_t{200});
    EXPECT_EQ(frames({press(kA)}), std::vector<std::string>{"screen 5 cursor 1 depth 0 dialog 0 sounds"});
    EXPECT_EQ(arguments_of(0x80094254), (std::vector<uint32_t>{120, 83})) << "the element's header and mode 0's";
    EXPECT_FALSE(called(0x80094440)) << "no player labels";
    // A hidden element still takes the frame.
    set_flags(5, 1, xlate::bits(ElementFlags::invisible));
    // Alpha is still 200 here; with the invisible flag the press goes through to action 9 all the
    // same.
    EXPECT_EQ(frames({press(kA)}), std::vector<std::string>{"screen 9 cursor 1 depth 1 dialog 0 sounds 402"});
}

// First L on an element of type 0x5501 turns the page, then C-up on one of type 0x5042 steps the
// variant, and a last idle frame shows what the preview settles to.
TEST_F(MenuInput, TheGridTurnsItsPageFromAPageElementAndStepsAVariantWithTheCButtons) {
    set_screen(23, 3);
    write(ram, element(23, 3), ScreenElement::type, uint16_t{0x5501});
    // The flip itself (its fill of the other screen) has tests of its own.
    on_call(0x800A3CC4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 23; });
    // The hook's answer of 23 keeps the menus on this screen. L asks the flip for -2 and has a
    // sound of its own, 409.
    EXPECT_EQ(frames({hold(0x0020)}), std::vector<std::string>{"screen 23 cursor 3 depth 0 dialog 0 sounds 409"});
    EXPECT_EQ(arguments_of(0x800A3CC4), std::vector<uint32_t>{static_cast<uint32_t>(-2)});
    EXPECT_EQ(read(ram, engine::kGameSetup.address, engine::GameSetupRecord::grid_cell), 18);
    EXPECT_EQ(read(ram, kMenuInputWords.address, MenuInputWords::grid_turn), 1);

    // Takes the page turn out of the trace, so the later check that 0x800A3CC4 was not called
    // speaks for the C button's frame alone.
    reset_trace();
    start();
    write(ram, element(23, 3), ScreenElement::type, uint16_t{0x5042});
    write(ram, element(23, 3), ScreenElement::value, uint16_t{0x311});
    // Variant 1 of the record is taken, so the step goes on to 2.
    write(ram, engine::GameSetupRecord::entries.at(engine::kGameSetup.address, 4), engine::SetupEntry::record,
          int16_t{0x311});
    write(ram, engine::GameSetupRecord::entries.at(engine::kGameSetup.address, 4), engine::SetupEntry::variant,
          uint8_t{1});
    on_call(0x80029648, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 8; });
    EXPECT_EQ(frames({press(0x0008)}), std::vector<std::string>{"screen 23 cursor 3 depth 0 dialog 0 sounds 410"});
    EXPECT_EQ(trace_of(0x800A5988).a2, 1u);
    EXPECT_FALSE(called(0x800A3CC4));
    // The record tracking shows the record under the cursor with its new
    // variant in the preview element, dimmed as the record's flags say.
    EXPECT_EQ(read(ram, element(23, 17), ScreenElement::value), 0x311);
    EXPECT_EQ(read(ram, element(23, 17), ScreenElement::alpha), 0);
    EXPECT_EQ(flags(23, 17), xlate::bits(ElementFlags::hidden));
    EXPECT_EQ(read(ram, element(23, 3), ScreenElement::type), 0x5042);
    // The request names the free variant 2 and not 1, which entry 4 already holds.
    EXPECT_EQ(read(ram, kSceneWords.address, SceneWords::variant_request), 2);

    // The same record a frame later is the committed preview.
    frames({hold(0)});
    EXPECT_EQ(read(ram, kSceneWords.address, SceneWords::model_request), -2);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, engine::GameSetupRecord::grid_cell), 4);
    EXPECT_EQ(read(ram, element(23, 3), ScreenElement::type), 0x5042);
    // Two frames have passed with record 0x311 under the cursor: the C-up frame and the idle one.
    EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::record_frames), 2);
}

TEST_F(MenuInput, ValueClassesStepTheElementsValue) {
    struct Case {
        uint8_t cls;
        uint16_t flags;
        uint8_t value;
        Pad pad;
        uint8_t after;
    };
    // Class 7 wraps within 0 to 15: left from 0 gives 15, right from 15 gives 0. For class 6 the
    // flags word decides whether a step goes through: left from 3 gives 2 with 0x1200 but leaves 3
    // with 0x3200.
    const Case cases[] = {
        {5, 0, 3, hold(kDown), 2},       {5, 0, 3, hold(0x0800), 4},      {6, 0x1200, 3, hold(0x0200), 2},
        {6, 0x3200, 3, hold(0x0200), 3}, {6, 0x0300, 3, hold(kRight), 3}, {7, 0, 0, hold(0x0200), 15},
        {7, 0, 15, hold(kRight), 0},     {3, 0, 3, press(kRight), 4},     {4, 0, 3, hold(kRight), 3},
        {9, 0, 3, hold(kRight), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "class " << int{c.cls} << " value " << int{c.value});
        set_screen(3, 1);
        write(ram, definition(3, 1), ElementDefinition::image_class, c.cls);
        set_flags(3, 1, c.flags);
        write(ram, element(3, 1), ScreenElement::target_slot, c.value);
        // With the other elements dimmed the cursor has nowhere to go, so a direction can show
        // only in the value, and no move sound gets into the line.
        for (uint32_t k = 0; k < kMenuElementsPerScreen; k++) {
            if (k != 1) {
                set_flags(3, k, xlate::bits(ElementFlags::dimmed));
            }
        }
        const std::vector<std::string> lines = frames({c.pad});
        EXPECT_EQ(read(ram, element(3, 1), ScreenElement::target_slot), c.after);
        // The step sound 407 must come exactly when the value has changed, so a refused step is
        // silent.
        EXPECT_EQ(lines[0].ends_with(" 407"), c.after != c.value) << lines[0];
    }
}

TEST_F(MenuInput, ClassEightWrapsItsParameterAtTheLimitAndTensMoveWithLAndR) {
    struct Case {
        uint8_t v;
        uint16_t held;
        uint16_t type_after;
    };
    // The limit is 12. Right from 12 wraps to 0 and left from 0 to 12. L takes ten off and R adds
    // ten: 5 - 10 falls below 0 and gives 12, 5 + 10 passes 12 and gives 0, while 2 + 10 is
    // exactly 12 and stands.
    const Case cases[] = {
        {12, kRight, 0x6600}, {0, 0x0200, 0x660C}, {5, 0x0020, 0x660C}, {5, 0x0010, 0x6600}, {2, 0x0010, 0x660C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.v} << " held " << c.held);
        set_screen(3, 1);
        write(ram, definition(3, 1), ElementDefinition::image_class, uint8_t{8});
        // The parameter is the low byte of the type word; the 0x66 above it must come through
        // unchanged.
        write(ram, element(3, 1), ScreenElement::type, static_cast<uint16_t>(0x6600 | c.v));
        write(ram, element(3, 1), ScreenElement::value, uint16_t{12});
        write(ram, element(3, 1), ScreenElement::target_slot, uint8_t{4});
        for (uint32_t k = 0; k < kMenuElementsPerScreen; k++) {
            if (k != 1) {
                set_flags(3, k, xlate::bits(ElementFlags::dimmed));
            }
        }
        frames({hold(c.held)});
        EXPECT_EQ(read(ram, element(3, 1), ScreenElement::type), c.type_after);
        // The slot goes from 4 to 5 in every case, whichever way the parameter moved.
        EXPECT_EQ(read(ram, element(3, 1), ScreenElement::target_slot), 5);
    }
}

} // namespace
} // namespace brx::front_end::test
