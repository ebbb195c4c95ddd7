// The pause layer's set-up and the pause menu over it: the entries the
// set-up withdraws, the seven opening frames with input ignored, the cursor
// over the flagged entries, the confirmation of restart and leave, the HUD
// switch, the music halved and restored once each, the start byte's two
// values, the panel's rectangles, and a pause through the real match loop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "display_list/commands.h"
#include "front_end_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/match/layer_records.h"
#include "game/match/layers.h"
#include "game/match/match_loop.h"
#include "game/match/match_loop_records.h"
#include "game/match/pause_menu.h"
#include "hud_fixture.h"
#include "list_opening.h"
#include "xlate/function_lookup.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using engine::PadButtons;
using front_end::test::on_call;
using front_end::test::record_only;
using xlate::test::regs;

// One pool holds the texts of all three tables: label k uses text k, the two prompts use 13 and
// 14, and the four pausing players 15 to 18, so prompt 1 reads from 0x80486000 + 0xE0.
constexpr uint32_t kTexts = 0x80486000; // zero-terminated texts, 0x10 apart
constexpr uint32_t kOpening = 0x80487000;
constexpr uint16_t kChooseMask = 0x8000; // A
constexpr uint16_t kHudMask = 0x4000;    // B
constexpr int8_t kMusicLevel = 7;
constexpr uint32_t kLeaveRequest = 0x800B2158;

uint16_t button(PadButtons b) {
    return static_cast<uint16_t>(xlate::bits(b));
}

// Builds the tables the pause code reads in emulated memory and drives its routines by address. A
// typical test calls set_up(), writes the start byte, opens the menu with open() and then sends
// one frame() at a time, reading results back from the pause state, the text records and the trace
// of recorded calls.
class Pause : public MatchFixture {
protected:
    void SetUp() override {
        map();
        write_hud_tables(ram);
        start_text_system();
        start_record_pool(ram);
        // Even texts are two characters long and odd ones one, so neighbours differ in width: text
        // 13, the first prompt, is "I" and text 14 is "II".
        for (uint32_t k = 0; k < 19; k++) {
            const uint32_t at = kTexts + 0x10 * k;
            ram.set_u8(at, 'I');
            ram.set_u8(at + 1, k % 2 == 0 ? 'I' : 0);
            ram.set_u8(at + 2, 0);
        }
        for (uint32_t k = 0; k < rom::kPauseLabelTexts.count; k++) {
            ram.set_u32(rom::kPauseLabelTexts.address + 4 * k, kTexts + 0x10 * k);
            ram.set_u16(rom::kPauseLabelY.address + 2 * k, static_cast<uint16_t>(60 + 10 * k));
        }
        for (uint32_t k = 0; k < 2; k++) {
            ram.set_u32(rom::kPausePromptTexts.address + 4 * k, kTexts + 0x10 * (13 + k));
        }
        for (uint32_t p = 0; p < 4; p++) {
            ram.set_u32(rom::kPausingPlayerTexts.address + 4 * p, kTexts + 0x10 * (15 + p));
        }
        // Entries 0..2 and 4 choose with A, the HUD switch with B.
        for (uint32_t e = 0; e < 5; e++) {
            ram.set_u8(rom::kPauseMaskIndexes.address + e, e == 3 ? 1 : 0);
        }
        // A mask index of 0 selects the first half-word and 1 the second, so entry 3 answers to
        // 0x4000 and the others to 0x8000.
        ram.set_u16(rom::kPauseMasks.address, kChooseMask);
        ram.set_u16(rom::kPauseMasks.address + 2, kHudMask);
        for (uint32_t s = 0; s < rom::kStylePalettes.count; s++) {
            ram.set_u32(rom::kStylePalettes.address + 4 * s, 0x80488000 + 0x20 * s);
        }
        brx::test::write_player_setup(ram,
                                      {PositionValues{7, 1}, PositionValues{8, 0}, PositionValues{}, PositionValues{}});
        record_only({0x80003E2C, 0x8000D978, kLeaveRequest});
        // The current music level is answered through r2, the MIPS return register, sign-extended.
        // The menu sets half of it when it opens, 7 / 2 = 3, and later sets the 7 back.
        on_call(0x80003E60, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(kMusicLevel); });
    }
    // Fonts 1 and 2 whose one glyph, 'I', is a bar, and the text system
    // started over them.
    void start_text_system() {
        brx::test::Bytes small(30, 0xFF);
        small[0] = 0;
        small[1] = 0x23;
        for (uint32_t r = 0; r < 14; r++) {
            small[2 + 2 * r] = 0xDF;
        }
        brx::test::Bytes large(72, 0xFF);
        large[1] = 1;
        ram.set_u8(rom::kSmallCharacters.address, 'I');
        ram.set_u8(rom::kLargeCharacters.address, 'I');
        brx::test::load_file_rom(ram, hud_files().plain(1, small).plain(2, large));
        xlate::test::call(func_8002910C, ram, {});
    }
    void set_up() { xlate::test::call(xlate::get_function(0x8009A900), ram, {}); }
    void release() { xlate::test::call(xlate::get_function(0x8009AD78), ram, {}); }
    // One frame of the menu for port + 1 = p with these newly pressed buttons.
    int32_t frame(uint32_t p, uint16_t pressed = 0) {
        // p is a port plus one, and 0 stands for a frame that is not paused. For 0 there is no
        // record to write, since p - 1 would wrap, so the pads keep their last values. For the
        // rest, the default of 0 clears the press of the frame before.
        if (p != 0) {
            xlate::write(ram, engine::kPadRecordBlock.at(p - 1), engine::PadRecord::pressed, pressed);
        }
        // The result is 0 once the menu is closed, 1 while it goes on, 2 for resume, and the entry
        // number plus 2 for restart and leave, so 3 and 4.
        return xlate::test::call(xlate::get_function(0x8009AE40), ram, regs(p)).v0_s32();
    }
    // Opened by a port: six steps with input ignored, then the frame that
    // finds it open reads the pad.
    void open(uint32_t p = 1) {
        // Down is pressed in each of the six steps, and the cursor must still be at 0 after them.
        // The frame after the loop carries no press, so a test takes over with the cursor on entry
        // 0.
        for (uint32_t f = 0; f < 6; f++) {
            ASSERT_EQ(frame(p, button(PadButtons::down)), 1) << f;
            ASSERT_EQ(cursor(), 0) << f;
            // While opening, the pausing player's label is the one marked.
            for (uint32_t k = 0; k < kPausingPlayers; k++) {
                ASSERT_EQ(style_of(kPausingPlayerRecords.at(k)), k == p - 1 ? 0 : kHiddenStyle) << f;
            }
        }
        ASSERT_EQ(frame(p), 1);
    }
    int16_t cursor() const { return xlate::read(ram, kPauseState.address, PauseState::cursor); }
    int16_t confirmation() const { return xlate::read(ram, kPauseState.address, PauseState::confirmation); }
    int16_t style_of(uint32_t record) const { return xlate::read(ram, record, TextRecord::style); }
    std::vector<uint32_t> levels_set() const {
        std::vector<uint32_t> out;
        for (const auto& c : calls_of(0x80003E2C)) {
            out.push_back(c.a0);
        }
        return out;
    }
    bool shown() const { return !hidden(ram, kPauseLayerNode.address); }
};

TEST_F(Pause, TheSetUpMakesTheRecordsAndWithdrawsEntriesByTheMatchType) {
    struct Case {
        uint16_t type_a;
        int32_t port_of_slot_1;
        uint8_t restart_flags;
    };
    // Bit 0x1000 of the match type withdraws restart by giving it flags of 0xFF, while 0 and
    // 0x0800 leave them at 0. Ports of 0 and -1 for slot 1 both count as no controller, so only
    // the last case has two controlled slots.
    for (const Case c : {Case{0, 0, 0}, Case{0x1000, 0, 0xFF}, Case{0x1000, -1, 0xFF}, Case{0x0800, 2, 0}}) {
        SCOPED_TRACE(c.type_a);
        xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, c.type_a);
        xlate::write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::controller[1], c.port_of_slot_1);
        set_up();
        const uint32_t s = kPauseState.address;
        EXPECT_EQ(xlate::read(ram, s, PauseState::flags[1]), c.restart_flags);
        EXPECT_EQ(xlate::read(ram, s, PauseState::flags[4]), 0xFF);
        EXPECT_EQ(xlate::read(ram, s, PauseState::filled_slots), 2);
        EXPECT_EQ(xlate::read(ram, s, PauseState::controlled_slots), c.port_of_slot_1 > 0 ? 2 : 1);
        EXPECT_EQ(xlate::read(ram, s, PauseState::mask_index[3]), 1);
        EXPECT_EQ(xlate::read(ram, s, PauseState::label[2]), -1);
        EXPECT_TRUE(hidden(ram, kPauseLayerNode.address));
        // Labels below 8 sit 10 lower; the prompts start half their width left.
        EXPECT_EQ(xlate::read(ram, kPauseLabelRecords.at(2), TextRecord::y), 60 + 20 + 10);
        EXPECT_EQ(xlate::read(ram, kPauseLabelRecords.at(9), TextRecord::y), 60 + 90);
        const uint32_t prompt = kPausePromptRecords.at(0);
        const uint32_t box = xlate::read(ram, prompt, TextRecord::box);
        ASSERT_NE(box, 0u);
        EXPECT_EQ(xlate::read(ram, prompt, TextRecord::x),
                  240 - xlate::read(ram, box, engine::TextBox::text_width) / 2);
        EXPECT_EQ(xlate::read(ram, kPausingPlayerRecords.at(3), TextRecord::y), 42);
        const uint32_t free_before = heap_free_bytes(ram);
        release();
        EXPECT_GT(heap_free_bytes(ram), free_before);
        EXPECT_EQ(xlate::read(ram, kPauseLayerLists.address, LayerLists::buffer[0]), 0u);
        front_end::test::reset_trace();
        record_only({0x80003E2C, 0x8000D978, kLeaveRequest});
    }
}

TEST_F(Pause, OpeningTakesSevenFramesWithInputIgnoredThenTheCursorSkipsFlaggedEntries) {
    set_up();
    // With the start byte at 0 the first frame would open the menu even unpaused; 1 leaves the
    // opening to the port.
    xlate::write(ram, kPauseStarted, uint8_t{1});
    open(2);
    EXPECT_EQ(cursor(), 0);
    EXPECT_EQ(xlate::read(ram, kPausePanelStep), 6);
    EXPECT_EQ(frame(2, button(PadButtons::down)), 1);
    EXPECT_EQ(cursor(), 1);
    EXPECT_EQ(frame(2, button(PadButtons::up)), 1);
    EXPECT_EQ(frame(2, button(PadButtons::up)), 1);
    // Entry 4 is never reached: up from 0 wraps to 3.
    EXPECT_EQ(cursor(), 3);
    EXPECT_EQ(frame(2, button(PadButtons::down)), 1);
    EXPECT_EQ(cursor(), 0);
    EXPECT_EQ(style_of(kPauseLabelRecords.at(0)), 1);
    EXPECT_EQ(style_of(kPauseLabelRecords.at(1)), 0);
    // With every entry but 0 flagged the cursor stays.
    for (uint32_t e = 1; e < 5; e++) {
        // 0x80 is enough to have an entry passed over, as is the 0xFF that the set-up writes for
        // entry 4.
        xlate::write(ram, kPauseState.address, PauseState::flags[e], uint8_t{0x80});
    }
    EXPECT_EQ(frame(2, button(PadButtons::down)), 1);
    EXPECT_EQ(frame(2, button(PadButtons::up)), 1);
    EXPECT_EQ(cursor(), 0);
    // A flagged entry is drawn in style 5, where an open one has 0 and the chosen one 1.
    EXPECT_EQ(style_of(kPauseLabelRecords.at(1)), 5);
    // Resume, then six frames of closing and the seventh hides the panel.
    EXPECT_EQ(frame(2, kChooseMask), 2);
    for (uint32_t f = 0; f < 6; f++) {
        EXPECT_EQ(frame(0), 1) << f;
    }
    EXPECT_EQ(frame(0), 0);
    EXPECT_FALSE(shown());
    EXPECT_EQ(levels_set(), (std::vector<uint32_t>{kMusicLevel / 2, kMusicLevel}));
    ASSERT_FALSE(calls_of(0x8000D978).empty());
    EXPECT_EQ(calls_of(0x8000D978).front().a0, 0x411u);
}

TEST_F(Pause, RestartAndLeaveAskFirstAndReportInTheFrameOfTheYes) {
    for (const int16_t entry : {1, 2}) {
        SCOPED_TRACE(entry);
        set_up();
        xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, 0x00300041u);
        xlate::write(ram, kPauseStarted, uint8_t{1});
        open();
        for (int16_t k = 0; k < entry; k++) {
            frame(1, button(PadButtons::down));
        }
        EXPECT_EQ(frame(1, kChooseMask), 1);
        // The confirmation is 0 with no question open, 1 on yes and 2 on no. It opens on no, so
        // pressing A twice leaves the match as it was.
        EXPECT_EQ(confirmation(), 2);
        // Label 8 asks about restart and label 9 about leave; 11 and 12 are the yes and the no,
        // the chosen one in style 1.
        EXPECT_EQ(style_of(kPauseLabelRecords.at(entry == 1 ? 8 : 9)), 0);
        EXPECT_EQ(style_of(kPauseLabelRecords.at(12)), 1);
        // A on no closes the question; the cursor stays.
        EXPECT_EQ(frame(1, kChooseMask), 1);
        EXPECT_EQ(confirmation(), 0);
        EXPECT_EQ(cursor(), entry);
        frame(1, kChooseMask);
        EXPECT_EQ(frame(1, button(PadButtons::up)), 1);
        EXPECT_EQ(confirmation(), 1);
        EXPECT_EQ(style_of(kPauseLabelRecords.at(11)), 1);
        EXPECT_TRUE(calls_of(kLeaveRequest).empty());
        EXPECT_EQ(frame(1, kChooseMask), entry + 2);
        // Restart makes the leave request as well; the two differ in the value returned, 3 or 4.
        EXPECT_EQ(calls_of(kLeaveRequest).size(), 1u);
        EXPECT_EQ(xlate::read(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags), 0u);
        for (uint32_t f = 0; f < 7; f++) {
            frame(0);
        }
        // Restored at the yes, and not again once closed.
        EXPECT_EQ(levels_set(), (std::vector<uint32_t>{kMusicLevel / 2, kMusicLevel}));
        release();
        front_end::test::reset_trace();
        record_only({0x80003E2C, 0x8000D978, kLeaveRequest});
        on_call(0x80003E60, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(kMusicLevel); });
    }
}

TEST_F(Pause, TheHudSwitchTogglesWithItsOwnButtonAndChangesItsLabel) {
    set_up();
    xlate::write(ram, kPauseStarted, uint8_t{1});
    open();
    // One press up from entry 0 wraps past the flagged entry 4 to entry 3, the HUD switch.
    frame(1, button(PadButtons::up));
    ASSERT_EQ(cursor(), 3);
    // Entry 3 tests the press against 0x4000, so 0x8000 leaves the option at 0 and the label
    // unchanged.
    EXPECT_EQ(frame(1, kChooseMask), 1);
    EXPECT_EQ(xlate::read(ram, engine::kOptions.address, engine::OptionBytes::hud_hidden), 0);
    EXPECT_EQ(style_of(kPauseLabelRecords.at(4)), 1);
    EXPECT_EQ(style_of(kPausePromptRecords.at(1)), 0);
    EXPECT_EQ(frame(1, kHudMask), 1);
    EXPECT_EQ(xlate::read(ram, engine::kOptions.address, engine::OptionBytes::hud_hidden), 1);
    EXPECT_EQ(style_of(kPauseLabelRecords.at(5)), 1);
    EXPECT_EQ(style_of(kPauseLabelRecords.at(4)), kHiddenStyle);
    EXPECT_EQ(frame(1, kHudMask), 1);
    EXPECT_EQ(xlate::read(ram, engine::kOptions.address, engine::OptionBytes::hud_hidden), 0);
}

TEST_F(Pause, WithTheStartByteZeroTheFirstUnpausedFrameOpensOneStepAndTheNextTwoClose) {
    set_up();
    xlate::write(ram, kPauseStarted, uint8_t{0});
    EXPECT_EQ(frame(0), 1);
    EXPECT_TRUE(shown());
    // One step is taken and the start byte becomes 1, so this opening happens once; from then on
    // unpaused frames close the menu.
    EXPECT_EQ(xlate::read(ram, kPausePanelStep), 1);
    EXPECT_EQ(xlate::read(ram, kPauseStarted), 1);
    EXPECT_EQ(frame(0), 1);
    EXPECT_EQ(frame(0), 0);
    EXPECT_FALSE(shown());
    // A further unpaused frame finds the menu closed and must leave the music alone, which the two
    // levels below confirm.
    EXPECT_EQ(frame(0), 0);
    EXPECT_EQ(levels_set(), (std::vector<uint32_t>{kMusicLevel / 2, kMusicLevel}));
    EXPECT_EQ(calls_of(0x8000D978).size(), 1u);
}

TEST_F(Pause, ThePanelsRectanglesGrowWithTheStepAndTheListsRotate) {
    set_up();
    xlate::write(ram, kPauseStarted, uint8_t{1});
    for (uint32_t f = 0; f < 4; f++) {
        // Three buffers are used in turn, so the fourth frame, f = 3, is back at buffer 0.
        const uint32_t list = xlate::read(ram, kPauseLayerLists.address, LayerLists::buffer[f % 3]);
        // The step is read before the frame because the list is built with it and the frame then
        // raises it: the first frame draws step 0 and leaves 1.
        const uint32_t s = xlate::read(ram, kPausePanelStep);
        frame(1);
        EXPECT_EQ(xlate::read(ram, kPauseLayerNode.address, engine::SceneNode::display_list), list);
        EXPECT_EQ(ram.u32(list), 0xFA000000u);
        EXPECT_EQ(ram.u32(list + 4), 0x00008080u);
        const uint32_t rects = list + 24;
        // A fill rectangle holds its right and bottom edges in the first word and its left and top
        // in the second, in quarter pixels. With s = 2 the first one spans x 140 to 340 and y 118
        // to 122.
        EXPECT_EQ(ram.u32(rects), 0xF6000000u | (340u << 14) | ((120 + s) << 2));
        EXPECT_EQ(ram.u32(rects + 4), (140u << 14) | ((120 - s) << 2));
        // The second rectangle reaches left by three a step and the third reaches right by two: at
        // s = 3 the edges are at 231 and 246.
        EXPECT_EQ(ram.u32(rects + 12), ((240 - 3 * s) << 14) | (182u << 2));
        EXPECT_EQ(ram.u32(rects + 16), 0xF6000000u | ((240 + 2 * s) << 14) | (58u << 2));
        EXPECT_EQ(ram.u32(list + 56), 0xB8000000u);
        const auto walk = front_end::test::walk_called_list(ram, list, kOpening);
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
    // Four frames have brought the step to 4; two more bring it to 6 and the seventh leaves it
    // there.
    for (uint32_t f = 0; f < 3; f++) {
        frame(1);
    }
    ASSERT_EQ(xlate::read(ram, kPausePanelStep), 6);
    const uint32_t list = xlate::read(ram, kPauseLayerNode.address, engine::SceneNode::display_list);
    const auto walk = front_end::test::walk_called_list(ram, list, kOpening);
    EXPECT_TRUE(walk.ok()) << walk.error;
}

} // namespace
} // namespace brx::match::test
