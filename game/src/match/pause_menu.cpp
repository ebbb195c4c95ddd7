// The pause panel over the match: it opens in seven frames with input
// ignored, then moves a cursor over five entries, asks for a yes or no
// before restart and leave, lowers the music while it shows and builds the
// pause layer's list of the frame.
#include "game/match/pause_menu.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sound_requests.h"
#include "game/match/decisions.h"
#include "game/match/layer_records.h"
#include "game/match/layers.h"
#include "game/rom_data.h"
#include "layer_lists.h"
#include "node_drawing.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

#include "display_list/commands.h"

using namespace brx;
using namespace brx::match;
using engine::PadButtons;
using engine::SceneNode;
namespace dl = display_list;

namespace {

// The step in kPausePanelStep runs from 0 to 6, and func_8009A3D0 stores no value outside that
// range, so the rectangles worked out from it stay bounded.
constexpr uint8_t kOpenStep = 6;
constexpr uint32_t kPanelColour = dl::rgba(0, 0, 0x80, 0x80);

constexpr int16_t kCursorSound = 0x410;
constexpr int16_t kChooseSound = 0x402;
constexpr int16_t kOpenSound = 0x411;

// Records of the confirmation: the two questions, yes and no.
constexpr uint32_t kRestartQuestion = 8;
constexpr uint32_t kLeaveQuestion = 9;
constexpr uint32_t kYesLabel = 11;
constexpr uint32_t kNoLabel = 12;
// A confirmation of 0 means that no question is open, so neither answer may use 0.
constexpr int16_t kYesSelected = 1;
constexpr int16_t kNoSelected = 2;

// Entries.
constexpr int16_t kResume = 0;
// The numbers matter beyond the cursor: confirm adds 2 to them, so a confirmed restart returns 3
// and a confirmed leave 4, apart from the 2 that resume returns.
constexpr int16_t kRestart = 1;
constexpr int16_t kLeave = 2;
constexpr int16_t kHudSwitch = 3;
constexpr int16_t kLastEntry = 4;
constexpr int16_t kSkippedStyle = 5;

constexpr uint32_t kMenuFrame = 0x28;
constexpr uint32_t kCursorSlot = 0x18;

int16_t state(const uint8_t* rdram, const auto& field) {
    return xlate::read(rdram, kPauseState.address, field);
}
void set_state(uint8_t* rdram, const auto& field, int16_t v) {
    xlate::write(rdram, kPauseState.address, field, v);
}

void style(uint8_t* rdram, uint32_t record, int16_t s) {
    xlate::write(rdram, record, TextRecord::style, s);
}

void play(uint8_t* rdram, xlate_context* ctx, int16_t sound) {
    call(func_8000D978, rdram, ctx, widened(sound));
}

// Each corner is cut to ten bits, so a negative coordinate would wrap to a large one. With the
// step at most 6, the smallest values passed are 140 across and 40 down.
void put_rectangle(uint8_t* rdram, uint32_t& at, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const auto m = [](int32_t v) { return static_cast<uint32_t>(v) & 0x3FF; };
    put_layer_command(rdram, at, {dl::fill_rectangle(m(right), m(bottom)), dl::rectangle_corner(m(left), m(top))});
}

// The buttons that choose an entry come from a table of 16-bit masks through the entry's
// mask_index. The unsigned cast sends a negative index to 0 as well: -1 becomes 0xFFFFFFFF, fails
// the range test and reads the first mask.
uint32_t entry_mask(const uint8_t* rdram, int16_t entry) {
    const int16_t m = xlate::read(rdram, kPauseState.address, PauseState::mask_index[static_cast<uint32_t>(entry)]);
    const uint32_t k = static_cast<uint32_t>(m) < rom::kPauseMasks.count ? static_cast<uint32_t>(m) : 0;
    return xlate::rd_u16(rdram, rom::kPauseMasks.address + 2 * k);
}

// Uses the same mask_index as entry_mask, so the prompt shown changes together with the buttons
// accepted. An index out of range falls back to the first prompt.
uint32_t prompt_of(const uint8_t* rdram, int16_t entry) {
    const int16_t m = xlate::read(rdram, kPauseState.address, PauseState::mask_index[static_cast<uint32_t>(entry)]);
    return kPausePromptRecords.at(static_cast<uint32_t>(m) < kPausePrompts ? static_cast<uint32_t>(m) : 0);
}

bool skipped(const uint8_t* rdram, int16_t entry) {
    return (xlate::read(rdram, kPauseState.address, PauseState::flags[static_cast<uint32_t>(entry)]) & kEntrySkipped) !=
           0;
}

// The next entry up (-1) or down (+1) that the cursor may rest on; with
// every other entry skipped the cursor stays.
int16_t move_cursor(const uint8_t* rdram, int16_t cursor, int16_t step) {
    int16_t e = cursor;
    for (uint32_t n = 0; n < kPauseEntries; n++) {
        e = static_cast<int16_t>(e + step);
        // Wraps at both ends: up from 0 gives -1 and so entry 4, down from 4 gives 5 and so entry
        // 0.
        e = e < 0 ? kLastEntry : e > kLastEntry ? 0 : e;
        if (!skipped(rdram, e)) {
            return e;
        }
    }
    return cursor;
}

// The level was stored as an unsigned byte by show_or_hide, so the cast gives it back its sign
// before it is passed on.
void restore_music(uint8_t* rdram, xlate_context* ctx) {
    call(func_80003E2C, rdram, ctx, widened(static_cast<int8_t>(xlate::read(rdram, kPauseMusicLevel))));
}

int16_t confirm(uint8_t* rdram, xlate_context* ctx, uint32_t pressed) {
    using enum PadButtons;
    int16_t result = 0;
    // There are two answers, so up and down do the same thing, and both in one frame still switch
    // just once. The switch comes before the test of A, which therefore acts on the new answer.
    if ((pressed & (xlate::bits(up) | xlate::bits(down))) != 0) {
        set_state(rdram, PauseState::confirmation,
                  state(rdram, PauseState::confirmation) == kYesSelected ? kNoSelected : kYesSelected);
        play(rdram, ctx, kCursorSound);
    }
    if ((pressed & xlate::bits(a)) != 0) {
        if (state(rdram, PauseState::confirmation) == kYesSelected) {
            // The confirmation stays at yes here. show_or_hide reads that as a sign that the music
            // is already back and does not restore it a second time when the panel closes;
            // reset_menu clears it at the next opening.
            result = static_cast<int16_t>(state(rdram, PauseState::cursor) + 2);
            func_800B2158(rdram, ctx);
            xlate::write(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags, 0u);
            restore_music(rdram, ctx);
        } else {
            set_state(rdram, PauseState::confirmation, 0);
        }
        play(rdram, ctx, kChooseSound);
    }
    return result;
}

int16_t choose(uint8_t* rdram, xlate_context* ctx, uint32_t pressed) {
    using enum PadButtons;
    int16_t result = 0;
    int16_t cursor = state(rdram, PauseState::cursor);
    // Up is handled before down, each with its own sound. Both pressed in one frame from entry 0,
    // with nothing skipped, go to 4 and back to 0.
    for (const auto [button, step] : {std::pair{up, -1}, std::pair{down, 1}}) {
        if ((pressed & xlate::bits(button)) != 0) {
            cursor = move_cursor(rdram, cursor, static_cast<int16_t>(step));
            play(rdram, ctx, kCursorSound);
        }
    }
    set_state(rdram, PauseState::cursor, cursor);
    // The mask is that of the entry the cursor has just moved to, so a direction and a choosing
    // button in the same frame act on the new entry.
    if ((pressed & entry_mask(rdram, cursor)) != 0) {
        if (cursor == kResume) {
            result = 2;
        } else if (cursor == kRestart || cursor == kLeave) {
            // The question opens with no selected, so pressing A again without moving closes it
            // instead of confirming.
            set_state(rdram, PauseState::confirmation, kNoSelected);
        } else if (cursor == kHudSwitch) {
            const uint8_t hidden = xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::hud_hidden);
            xlate::write(rdram, engine::kOptions.address, engine::OptionBytes::hud_hidden,
                         static_cast<uint8_t>(hidden == 0 ? 1 : 0));
        }
        play(rdram, ctx, kChooseSound);
    }
    return result;
}

// Runs on each frame in which the panel is still opening, so the first frame that takes input
// finds the cursor on entry 0 and no question open. The port counts from 1: a value of 1 picks
// record 0.
void reset_menu(uint8_t* rdram, uint32_t port_plus_one) {
    set_state(rdram, PauseState::confirmation, 0);
    set_state(rdram, PauseState::cursor, 0);
    for (uint32_t p = 0; p < kPausingPlayers; p++) {
        style(rdram, kPausingPlayerRecords.at(p), kHiddenStyle);
    }
    style(rdram, kPausingPlayerRecords.at((port_plus_one - 1) % kPausingPlayers), 0);
}

// Shown when the panel is not fully closed; hidden and the music back once
// it is, unless a confirmed restart or leave set it back already.
int16_t show_or_hide(uint8_t* rdram, xlate_context* ctx, uint32_t closed, int16_t result) {
    // The node's not-drawn mark also tells whether the panel was showing on the frame before, so
    // the music and the opening sound change once per opening or closing and not on every frame.
    const uint32_t node = kPauseLayerNode.address;
    if (closed != 0) {
        if (!not_drawn(rdram, node) && state(rdram, PauseState::confirmation) != kYesSelected) {
            restore_music(rdram, ctx);
        }
        set_not_drawn(rdram, node, true);
        return result;
    }
    if (not_drawn(rdram, node)) {
        // The level is saved before it is halved, and just on the change from hidden to shown.
        // Saving it on a later frame would store the halved level, and the music would come back
        // too quiet.
        const auto level = static_cast<int8_t>(call(func_80003E60, rdram, ctx));
        xlate::write(rdram, kPauseMusicLevel, static_cast<uint8_t>(level));
        call(func_80003E2C, rdram, ctx, widened(level / 2));
        play(rdram, ctx, kOpenSound);
    }
    set_not_drawn(rdram, node, false);
    // A result of 0 would read as closed to the caller, so a showing panel with nothing chosen
    // answers 1.
    return result == 0 ? 1 : result;
}

} // namespace

// Draws the panel at its current step, then moves the step one up or down. It returns 1 once the
// step can go no further and keeps returning 1 on later calls in that direction, which is how
// func_8009AE40 knows that the panel is fully open or closed. Without room in the list the drawing
// is left out, but the step still moves.
extern "C" void func_8009A3D0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cursor_word = arg(ctx, 0);
    const bool opening = arg(ctx, 1) == 1;
    const int32_t s = xlate::read(rdram, kPausePanelStep);
    // Seven commands: three of set-up, three rectangles and the closing sync. A command added
    // below must be counted here too.
    if (layer_room(rdram, cursor_word, 7 * dl::kCommandBytes)) {
        uint32_t at = xlate::rd_u32(rdram, cursor_word);
        put_layer_command(rdram, at, dl::primitive_colour(kPanelColour));
        put_layer_command(rdram, at, {kLayerRenderMode, kLayerTranslucentSurface});
        put_layer_command(rdram, at, kLayerRectangleCombine);
        // The rectangles grow from their middles. At step 6 they span 140 to 340 by 114 to 126,
        // 222 to 258 by 182 to 200, and 228 to 252 by 40 to 58.
        put_rectangle(rdram, at, 140, 120 - s, 340, 120 + s);
        put_rectangle(rdram, at, 240 - 3 * s, 182, 240 + 3 * s, 200);
        put_rectangle(rdram, at, 240 - 2 * s, 40, 240 + 2 * s, 58);
        put_layer_command(rdram, at, dl::pipe_sync());
        xlate::wr_u32(rdram, cursor_word, at);
    }
    const int32_t next = opening ? s + 1 : s - 1;
    uint32_t ended = 0;
    // Opening from 0, six calls store 1 to 6; the seventh would store 7, so it leaves 6 in place
    // and reports the end.
    if (next > kOpenStep || next < 0) {
        ended = 1;
    } else {
        xlate::write(rdram, kPausePanelStep, static_cast<uint8_t>(next));
    }
    ctx->r2 = xlate::n64_reg(ended);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009A3D0, 0x1C0, func_8009A3D0);

// Works out which text records show and, if asked, draws them. All are hidden first, so a record
// shows just when a later step gives it another style; nothing from the previous frame is left
// over.
extern "C" void func_8009A590(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t cursor_word = arg(ctx, 0);
    const bool draw = arg(ctx, 1) == 1;
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t k = 0; k < kPauseLabels; k++) {
        style(rdram, kPauseLabelRecords.at(k), kHiddenStyle);
    }
    for (uint32_t k = 0; k < kPausePrompts; k++) {
        style(rdram, kPausePromptRecords.at(k), kHiddenStyle);
    }
    for (uint32_t p = 0; p < kPausingPlayers; p++) {
        style(rdram, kPausingPlayerRecords.at(p), kHiddenStyle);
    }
    const int16_t cursor = state(rdram, PauseState::cursor);
    const int16_t confirmation = state(rdram, PauseState::confirmation);
    if (confirmation != 0) {
        style(rdram, kPauseLabelRecords.at(cursor == kRestart ? kRestartQuestion : kLeaveQuestion), 0);
        style(rdram, kPauseLabelRecords.at(kYesLabel), confirmation == kYesSelected ? 1 : 0);
        style(rdram, kPauseLabelRecords.at(kNoLabel), confirmation == kYesSelected ? 0 : 1);
    } else {
        const uint8_t hud_hidden = xlate::read(rdram, engine::kOptions.address, engine::OptionBytes::hud_hidden);
        // The first three entries have fixed labels, the HUD switch changes between 4 and 5 with
        // the option, and the last entry keeps the label already in the state.
        const int16_t labels[kPauseEntries] = {0, 1, 2, static_cast<int16_t>(hud_hidden != 0 ? 5 : 4),
                                               state(rdram, PauseState::label[4])};
        for (uint32_t e = 0; e < kPauseEntries; e++) {
            set_state(rdram, PauseState::label[e], labels[e]);
            // A negative label becomes a huge unsigned number and fails the range test, so that
            // entry shows no label.
            const auto k = static_cast<uint32_t>(labels[e]);
            if (k < kPauseLabels) {
                style(rdram, kPauseLabelRecords.at(k), skipped(rdram, static_cast<int16_t>(e)) ? kSkippedStyle : 0);
            }
        }
        // Comes after the loop because it replaces the style that the loop gave to the cursor's
        // entry.
        const auto k = static_cast<uint32_t>(labels[static_cast<uint32_t>(cursor) % kPauseEntries]);
        if (k < kPauseLabels) {
            style(rdram, kPauseLabelRecords.at(k), 1);
        }
    }
    style(rdram, prompt_of(rdram, cursor), 0);
    if (draw) {
        for (uint32_t k = 0; k < kPauseLabels; k++) {
            call(func_80098B84, rdram, ctx, cursor_word, kPauseLabelRecords.at(k));
        }
        for (uint32_t k = 0; k < kPausePrompts; k++) {
            call(func_80098B84, rdram, ctx, cursor_word, kPausePromptRecords.at(k));
        }
        for (uint32_t p = 0; p < kPausingPlayers; p++) {
            call(func_80098B84, rdram, ctx, cursor_word, kPausingPlayerRecords.at(p));
        }
    }
    ctx->r2 = xlate::n64_reg(1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009A590, 0x370, func_8009A590);

// Runs the panel for one frame. An argument of 0 closes it, and any other value is the pausing
// port plus one. The answer is 0 when closed, 1 while showing, 2 for resume, 3 for restart and 4
// for leave.
extern "C" void func_8009AE40(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    const StackFrame stack(ctx, kMenuFrame);
    // The write position lives in the stack frame because the drawing routines take its address
    // and move it on as they add commands.
    const uint32_t cursor_word = stack.at(kCursorSlot);
    const uint8_t index = xlate::read(rdram, kPauseLayerIndex);
    const uint32_t begin = xlate::read(rdram, kPauseLayerLists.address, LayerLists::buffer[index % kLayerListCount]);
    xlate::wr_u32(rdram, cursor_word, begin);
    int16_t result = 0;
    uint32_t closed = 0;
    if (p == 0) {
        // Until the started byte is set, a call with 0 steps the panel open once; later calls with
        // 0 step it closed. From step 0 the first stores 1, the second stores 0 and the third
        // reports closed.
        if (xlate::read(rdram, kPauseStarted) != 0) {
            closed = call(func_8009A3D0, rdram, ctx, cursor_word, 0);
        } else {
            call(func_8009A3D0, rdram, ctx, cursor_word, 1);
        }
        call(func_8009A590, rdram, ctx, cursor_word, 0);
        xlate::write(rdram, kPauseStarted, uint8_t{1});
    } else if (call(func_8009A3D0, rdram, ctx, cursor_word, 1) == 0) {
        reset_menu(rdram, p);
    } else {
        const uint32_t port = (p - 1) % engine::kPortCount;
        const uint32_t pressed = xlate::read(rdram, engine::kPadRecordBlock.at(port), engine::PadRecord::pressed);
        // One handler runs per frame, so the press that opens a question is not also taken as its
        // answer.
        result =
            state(rdram, PauseState::confirmation) != 0 ? confirm(rdram, ctx, pressed) : choose(rdram, ctx, pressed);
        call(func_8009A590, rdram, ctx, cursor_word, 1);
    }
    end_layer_list(rdram, begin, xlate::rd_u32(rdram, cursor_word), "pause layer");
    // The next frame builds in the next buffer, so it does not write over the list that the node
    // has just been given.
    xlate::write(rdram, kPauseLayerIndex, static_cast<uint8_t>((index + 1) % kLayerListCount));
    xlate::write(rdram, kPauseLayerNode.address, SceneNode::display_list, begin);
    ctx->r2 = xlate::n64_reg(widened(show_or_hide(rdram, ctx, closed, result)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009AE40, 0x4D0, func_8009AE40);
