// The title scene: its nodes and 2D list halves, the frame timer that fades
// it in, holds it, takes a button from frame 77 and fades it out, leaving
// with the player slots emptied; the switch to the menu screens when the
// menu logic asks; and the four-model script.
#include "game/front_end/title_scene.h"
#include <algorithm>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/heap.h"
#include "game/engine/pads_records.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/images.h"
#include "game/front_end/menu_input.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/overlay_layers.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/title_records.h"
#include "game/rom_data.h"
#include "node_setup.h"
#include "pending_routines.h"
#include "screen_lists.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
namespace dl = display_list;
namespace e = brx::engine;
using e::SceneNode;

namespace {

constexpr uint32_t kFrame = 0x20;
// Both halves of the display list lie in this one allocation. func_800C1AC4 finds the half it
// builds at block + kTitleListHalf * half.
constexpr uint32_t kListBlockBytes = 0x10000;
constexpr int32_t kFullFade = 255;
// Added per call of func_800C1AC4 while the menus wait for the cover. From the held value -256,
// the climb to 255 takes 64 calls if nothing else writes the fade: after 63 calls it is 248, and
// the next is clamped.
constexpr int32_t kFadeStep = 8;
// These count the calls of func_800C1970 made in title mode. Without a button, the fade rises
// through count 15, holds from 16, falls from 304, and the title is left at 329.
constexpr int32_t kLeaveFrame = 329, kFadeOutFrame = 304, kFadedInFrame = 16, kButtonFrame = 77;
constexpr int32_t kBlack = -512, kHeld = -256;
constexpr uint16_t kLeaveButtons = 0xF03F; // A, B, Z, Start, L, R and the C buttons

uint32_t node(uint32_t i) {
    return kTitleNodes.at(i);
}
uint32_t pair(uint32_t i) {
    return TitleWords::pairs.at(kTitleWords.address, i);
}
// The fade runs below zero during the title, so the stored word is cast to signed here and back to
// its bit pattern in set_fade. Comparisons must use this signed value.
int32_t fade(const uint8_t* rdram) {
    return static_cast<int32_t>(xlate::read(rdram, kScreenDriver.address, ScreenDriver::fade));
}
void set_fade(uint8_t* rdram, int32_t v) {
    xlate::write(rdram, kScreenDriver.address, ScreenDriver::fade, static_cast<uint32_t>(v));
}
int32_t display_mode(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuGlobals.address, MenuGlobals::display_mode);
}
int32_t menu_state(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuGlobals.address, MenuGlobals::state);
}

// A drawn child of the root, with its sibling when it has one.
void set_up_drawn(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t n, uint32_t kind,
                  uint32_t sibling) {
    // The links and drawing fields are written after this setup, so it cannot overwrite them.
    set_up_node(rdram, ctx, stack, n, kind);
    // With sibling 0, next_sibling keeps whatever set_up_node left there.
    if (sibling != 0) {
        xlate::write(rdram, n, SceneNode::next_sibling, sibling);
    }
    xlate::write(rdram, n, SceneNode::parent, node(0));
    xlate::write(rdram, n, SceneNode::vertices, rom::kElementNodeVertices.address);
    xlate::write(rdram, n, SceneNode::display_list, rom::kElementNodeList.address);
    call(func_80001808, rdram, ctx, n, 1);
    call(func_800017AC, rdram, ctx, n);
}

// The last two parameters are addresses in the script, not values. A signed halfword is read at
// each and widened to 32 bits, so a negative script entry stays negative in the pair.
void set_pair(uint8_t* rdram, uint32_t p, float x, float z, int32_t angle, uint32_t start, uint32_t request) {
    xlate::write(rdram, p, ModelPair::x, x);
    xlate::write(rdram, p, ModelPair::y, 90.0f);
    xlate::write(rdram, p, ModelPair::z, z);
    xlate::write(rdram, p, ModelPair::angle, angle);
    // With lead -1, follow_lead leaves the pair alone unless one of its model records also holds
    // -1. Something else has to store a model number here first.
    xlate::write(rdram, p, ModelPair::lead, -1);
    xlate::write(rdram, p, ModelPair::start, static_cast<int32_t>(xlate::rd_s16(rdram, start)));
    xlate::write(rdram, p, ModelPair::request, static_cast<int32_t>(xlate::rd_s16(rdram, request)));
    xlate::write(rdram, p, ModelPair::frame, 0);
}

} // namespace

// Builds a root with two children: node(0) points to node(1) as its first child, and node(1)
// points to node(2) as its sibling. func_800C1AC4 later passes the two children to separate layer
// calls, so their order and roles must match there.
extern "C" void func_800C1560(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kFrame);
    set_up_node(rdram, ctx, stack, node(0), 0);
    xlate::write(rdram, node(0), SceneNode::first_child, node(1));
    set_up_drawn(rdram, ctx, stack, node(1), 6, node(2));
    set_up_drawn(rdram, ctx, stack, node(2), 5, 0);
}
// The registration ties the function to its overlay section, address and byte length. The lengths
// join up: 0x800C1560 + 0x104 = 0x800C1664, where the next function starts.
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C1560, 0x104, func_800C1560);

// Puts the title into its starting state: the list block, the node tree, both script clocks at
// zero and the two model pairs. It must run before func_800C1AC4, which uses the block address
// stored here, and before func_800C17BC, which continues from the script words.
extern "C" void func_800C1664(uint8_t* rdram, xlate_context* ctx) {
    using W = TitleWords;
    xlate::write(rdram, kTitleWords.address, W::cleared, 0);
    set_fade(rdram, kFullFade);
    // func_800C1AC4 flips this before use, so the first list is built in half 1.
    xlate::write(rdram, kTitleList.address, TitleList::half, 0);
    xlate::write(rdram, kTitleList.address, TitleList::block, call(func_800007F4, rdram, ctx, kListBlockBytes));
    call(func_800C1560, rdram, ctx);
    xlate::write(rdram, kTitleWords.address, W::script_frames, 0);
    xlate::write(rdram, kTitleWords.address, W::script_step, 0);
    const uint32_t step0 = rom::kModelScript.address;
    // Step 0 is loaded here by hand rather than through start_step, so on the first pass the pairs
    // begin with frame 0. When the script loops, start_step gives them the frames from the step
    // instead. For pair 0 the start value comes from the command halfword, for pair 1 from start1.
    set_pair(rdram, pair(0), 200.0f, 200.0f, 2560, step0 + ScriptStep::command.offset,
             step0 + ScriptStep::request0.offset);
    set_pair(rdram, pair(1), -200.0f, -200.0f, 512, step0 + ScriptStep::start1.offset,
             step0 + ScriptStep::request1.offset);
    xlate::write(rdram, kTitleWords.address, W::spare, 0);
    // A countdown left over from an earlier title would make func_800C1970 go straight into its
    // early fade-out.
    xlate::write(rdram, kTitleWords.address, W::leave_countdown, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C1664, 0xF0, func_800C1664);

extern "C" void func_800C1754(uint8_t* rdram, xlate_context* ctx) {
    // The stored address is not cleared, so a second call would pass the same block again.
    // func_800C1664 has to store a new one before another list is built.
    call(func_800008FC, rdram, ctx, xlate::read(rdram, kTitleList.address, TitleList::block));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C1754, 0x24, func_800C1754);

// func_800C1970 calls this at the moment it leaves the title, so player choices made before that
// point are lost. Each position gets the empty marker, and two option bytes are set to 1.
extern "C" void func_800C1778(uint8_t* rdram, xlate_context*) {
    for (uint32_t i = 0; i < e::kPositions; i++) {
        xlate::write(rdram, e::kPlayerSetup.address, e::PlayerSetup::record, i, e::kEmptyPosition);
    }
    xlate::write(rdram, e::kOptions.address, e::OptionBytes::general_1, uint8_t{1});
    xlate::write(rdram, e::kOptions.address, e::OptionBytes::hud_hidden, uint8_t{1});
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C1778, 0x34, func_800C1778);

// Does nothing, but stays registered so its address still leads to a function.
extern "C" void func_800C17AC(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C17AC, 0x10, func_800C17AC);

namespace {

// The model array is reached through a pointer in memory, which is read again on each use. The
// index is not checked.
uint32_t model(const uint8_t* rdram, uint32_t i) {
    return xlate::read(rdram, kSceneWords.address, SceneWords::models) + SceneModelRecord::size * i;
}
// Models come in neighbouring twos: first is 0 for pair 0 and 2 for pair 1, so the calls cover
// models 0 and 1, then 2 and 3.
void set_frames(uint8_t* rdram, uint32_t first, int16_t frame) {
    xlate::write(rdram, model(rdram, first), SceneModelRecord::animation_frame, frame);
    xlate::write(rdram, model(rdram, first + 1), SceneModelRecord::animation_frame, frame);
}

// Step s's requests and frames, or the reset of a negative command.
void start_step(uint8_t* rdram, uint32_t step) {
    using S = ScriptStep;
    // A negative command carries no animation: both requests become -1 and the frames of both
    // pairs and their four models become 0. The step's duration still applies, because
    // func_800C17BC reads it separately.
    if (xlate::read(rdram, step, S::command) < 0) {
        xlate::write(rdram, pair(1), ModelPair::frame, 0);
        xlate::write(rdram, pair(1), ModelPair::request, -1);
        xlate::write(rdram, pair(0), ModelPair::request, -1);
        xlate::write(rdram, pair(0), ModelPair::frame, 0);
        set_frames(rdram, 0, 0);
        set_frames(rdram, 2, 0);
        return;
    }
    xlate::write(rdram, pair(0), ModelPair::request, static_cast<int32_t>(xlate::read(rdram, step, S::request0)));
    // The duration serves twice: func_800C17BC uses it as the length of the step, and here it is
    // the starting frame of pair 0. Pair 1 has its own value in frame1.
    xlate::write(rdram, pair(0), ModelPair::frame, static_cast<int32_t>(xlate::read(rdram, step, S::duration)));
    set_frames(rdram, 0, xlate::read(rdram, step, S::duration));
    xlate::write(rdram, pair(1), ModelPair::request, static_cast<int32_t>(xlate::read(rdram, step, S::request1)));
    xlate::write(rdram, pair(1), ModelPair::frame, static_cast<int32_t>(xlate::read(rdram, step, S::frame1)));
    set_frames(rdram, 2, xlate::read(rdram, step, S::frame1));
}

// The partner takes the leader's frame, and both the pair's request.
void follow_lead(uint8_t* rdram, uint32_t p) {
    const uint32_t a = model(rdram, 2 * p), b = model(rdram, 2 * p + 1);
    const int32_t lead = xlate::read(rdram, pair(p), ModelPair::lead);
    uint32_t leader = 0, partner = 0;
    if (xlate::read(rdram, a, SceneModelRecord::model) == lead) {
        leader = a, partner = b;
    } else if (xlate::read(rdram, b, SceneModelRecord::model) == lead) {
        leader = b, partner = a;
    } else {
        // Neither model is the leader, so the frames and requests in the records stay as they are.
        return;
    }
    const int16_t frame = xlate::read(rdram, leader, SceneModelRecord::animation_frame);
    xlate::write(rdram, partner, SceneModelRecord::animation_frame, frame);
    xlate::write(rdram, pair(p), ModelPair::frame, static_cast<int32_t>(frame));
    // The pair keeps the request as 32 bits while the model record takes 16, so it is narrowed
    // first; -1 survives this.
    const auto request = static_cast<int16_t>(xlate::read(rdram, pair(p), ModelPair::request));
    xlate::write(rdram, a, SceneModelRecord::animation_request, request);
    xlate::write(rdram, b, SceneModelRecord::animation_request, request);
}

} // namespace

// After a step's duration the next one starts; command 0 loops to step 0
// and asks the menus to take over.
extern "C" void func_800C17BC(uint8_t* rdram, xlate_context*) {
    using W = TitleWords;
    const int32_t f = xlate::read(rdram, kTitleWords.address, W::script_frames) + 1;
    xlate::write(rdram, kTitleWords.address, W::script_frames, f);
    auto step = [](int32_t s) { return rom::kModelScript.address + ScriptStep::size * static_cast<uint32_t>(s); };
    int32_t s = xlate::read(rdram, kTitleWords.address, W::script_step);
    // With a duration of 90, the 90th call moves on. The counter then returns to 0, so the next
    // step gets its full length as well.
    if (f >= xlate::read(rdram, step(s), ScriptStep::duration)) {
        s++;
        xlate::write(rdram, kTitleWords.address, W::script_frames, 0);
        xlate::write(rdram, kTitleWords.address, W::script_step, s);
        // The end marker is looked for after the increment, so step 0 itself is not tested for it.
        // The menu state set here is what makes func_800C1AC4 raise the fade.
        if (xlate::read(rdram, step(s), ScriptStep::command) == 0) {
            xlate::write(rdram, kTitleWords.address, W::script_step, 0);
            xlate::write(rdram, kMenuGlobals.address, MenuGlobals::state, 1);
            s = 0;
        }
        start_step(rdram, step(s));
    }
    follow_lead(rdram, 0);
    follow_lead(rdram, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C17BC, 0x1B4, func_800C17BC);

// In fade values: 255 shows the menus' white cover, -256 the title held, -512 black.
extern "C" void func_800C1970(uint8_t* rdram, xlate_context* ctx) {
    const auto r = static_cast<int32_t>(arg(ctx, 0));
    // The argument is the default result. It is returned unchanged outside the title and during
    // the fades; the hold returns 0 and leaving returns 1.
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(r));
    if (display_mode(rdram) != kDisplayTitle) {
        return;
    }
    const int32_t t = xlate::read(rdram, e::kTitleCounter.address, e::TitleCounter::count) + 1;
    xlate::write(rdram, e::kTitleCounter.address, e::TitleCounter::count, t);
    const int32_t k = xlate::read(rdram, kTitleWords.address, TitleWords::leave_countdown);
    // Tested first, so that leaving wins over a countdown that is still nonzero.
    if (t >= kLeaveFrame) {
        call(func_800C1778, rdram, ctx);
        set_fade(rdram, kBlack);
        xlate::write(rdram, kMenuGlobals.address, MenuGlobals::display_mode, kDisplayScreens);
        ctx->r2 = 1;
    } else if (k != 0) {
        // k = 1 gives -272 and k = 15 gives -496. At k = 16 the value is -512, which passes the
        // test below.
        set_fade(rdram, kHeld - 16 * k);
        if (fade(rdram) < -510) {
            set_fade(rdram, kBlack);
            // The next call adds one, reaches 329 and takes the leaving branch, so both ways out
            // share the same code.
            xlate::write(rdram, e::kTitleCounter.address, e::TitleCounter::count, kLeaveFrame - 1);
        }
        xlate::write(rdram, kTitleWords.address, TitleWords::leave_countdown, k + 1);
    } else if (t >= kFadeOutFrame) {
        // Starts level with the hold: at 304 the result is -256, at 305 it is -272. From 320 on it
        // is clamped to -511, one short of the black value stored on leaving.
        set_fade(rdram, std::max(4608 - 16 * t, kBlack + 1));
    } else if (t < kFadedInFrame) {
        // Count 1 gives -495 and count 15 gives -271; the hold at -256 follows on count 16.
        set_fade(rdram, 16 * t - 511);
    } else {
        // Only the first pad is read, and as a held state: a button already down when count 77
        // arrives starts the exit. The fade begins on the next call, since this one still stores
        // the held value.
        const uint16_t held = xlate::read(rdram, e::kPadRecordBlock.at(0), e::PadRecord::held);
        if (t >= kButtonFrame && (held & kLeaveButtons) != 0) {
            xlate::write(rdram, kTitleWords.address, TitleWords::leave_countdown, 1);
        }
        set_fade(rdram, kHeld);
        ctx->r2 = 0;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C1970, 0x154, func_800C1970);

// This frame's half of the list, the menu input, the layers and highlight
// into it; -1 once the menus asked and the fade is up.
extern "C" void func_800C1AC4(uint8_t* rdram, xlate_context* ctx) {
    // The flip keeps this call's commands out of the half written by the previous call. It relies
    // on the value being 0 or 1.
    const int32_t h = xlate::read(rdram, kTitleList.address, TitleList::half) ^ 1;
    xlate::write(rdram, kTitleList.address, TitleList::half, h);
    const uint32_t p = xlate::read(rdram, kTitleList.address, TitleList::block) + kTitleListHalf * h;
    // The callees get the address of the write pointer rather than its value, so they work on one
    // shared position. It must hold the start of the half before the first command is put.
    const uint32_t cell = xlate::address_of(kTitleList.address, TitleList::write_pointer);
    xlate::wr_u32(rdram, cell, p);
    put_command(rdram, cell, dl::end_list());
    call(func_800A9910, rdram, ctx);
    if (display_mode(rdram) == kDisplayTitle && menu_state(rdram) != 0) {
        // Raised before the layer call below, so the value passed there is already this frame's.
        set_fade(rdram, std::min(fade(rdram) + kFadeStep, kFullFade));
    }
    call(func_8009611C, rdram, ctx, cell, node(2), static_cast<uint32_t>(fade(rdram)));
    call(func_80096654, rdram, ctx, cell, node(1), rom::kScreenViews.address);
    // The layers have been added by now, so the fully covered frame is still built before the mode
    // changes. The return skips the last two calls, and -1 tells the caller that the title is
    // over.
    if (menu_state(rdram) != 0 && fade(rdram) >= kFullFade) {
        xlate::write(rdram, kMenuGlobals.address, MenuGlobals::display_mode, kDisplayScreens);
        ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(-1));
        return;
    }
    call(func_800B6778, rdram, ctx);
    call(func_80096614, rdram, ctx, 0, 240);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C1AC4, 0x12C, func_800C1AC4);

extern "C" void func_800C1BF0(uint8_t* rdram, xlate_context* ctx) {
    // Passing the root is enough to reach the two children through the links made in
    // func_800C1560.
    call(func_80002274, rdram, ctx, node(0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C1BF0, 0x30, func_800C1BF0);
