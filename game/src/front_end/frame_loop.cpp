// The front-end overlay's entry and frame loop. A run lasts from its set-up
// to the frame whose step returns non-zero; a negative result starts a new
// run in the same overlay load, a positive one returns to the main loop,
// which loads the match.
#include "game/front_end/frame_loop.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/camera.h"
#include "game/engine/entities.h"
#include "game/engine/frame.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/heap.h"
#include "game/engine/pads.h"
#include "game/engine/roster.h"
#include "game/engine/scene.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/front_end/backdrop.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/images.h"
#include "game/front_end/input_step.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/overlay_layers.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/render_step.h"
#include "game/front_end/screens.h"
#include "game/front_end/setup_return.h"
#include "game/front_end/text_items.h"
#include "game/front_end/title_scene.h"
#include "game/front_end/transitions.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;

namespace {

constexpr uint32_t kScreenWidth = 480;
constexpr uint32_t kAllPorts = 15;
constexpr uint32_t kTransitionState = 4;
constexpr uint32_t kScreenSetUp = 4;
constexpr uint32_t kDepthSort = 1;
// Set-up passes this level to both volume routines, and it equals what volume_of gives for a
// negative level.
constexpr uint32_t kStartLevel = 80;
constexpr int32_t kTicks = 3;
// Half of kTicks rounded up: 3 / 2 is 1.5, kept as 2. The two are written together at the top of
// the frame step, so change them as a pair.
constexpr int32_t kHalfTicks = 2;
constexpr uint32_t kEntityKind = 128;
constexpr int32_t kModelFacing = 2048;
// Room for the stack arguments of the camera's and the entities' calls.
constexpr uint32_t kSetUpFrame = 0x28;

// Read afresh at each use, because the mode can change in the middle of a frame.
int32_t display_mode(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuGlobals.address, MenuGlobals::display_mode);
}

int32_t frame_result(const uint8_t* rdram) {
    return xlate::read(rdram, kFrameResult.address, FrameResult::value);
}

void set_frame_result(uint8_t* rdram, int32_t value) {
    xlate::write(rdram, kFrameResult.address, FrameResult::value, value);
}

// Both frame records get the one camera: eye (0, 400, 500), target (0, 150, 0).
void place_camera(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record) {
    // The record and the eye fill the four argument registers, so the target goes into the
    // caller's stack argument words. These must be written before the call, and the caller's frame
    // must be large enough to hold them, which is why set-up opens kSetUpFrame.
    stack.set_argument(rdram, 0, float_word(0.0f));
    stack.set_argument(rdram, 1, float_word(150.0f));
    stack.set_argument(rdram, 2, float_word(0.0f));
    call(func_80006860, rdram, ctx, record, float_word(0.0f), float_word(400.0f), float_word(500.0f));
}

// The screens' system, or the title scene entered through transition state 4.
void start_display(uint8_t* rdram, xlate_context* ctx) {
    // Any mode other than the title takes the screens' branch here, whereas the frame step tests
    // for kDisplayScreens and sends any other mode to the title's.
    if (display_mode(rdram) != kDisplayTitle) {
        call(func_8009918C, rdram, ctx, kScreenSetUp);
    } else {
        call(func_800B85EC, rdram, ctx, kTransitionState, kTransitionState);
        func_800C1664(rdram, ctx);
    }
}

// These words live in game memory and outlast a run, so a restart in the same overlay load would
// otherwise begin with the last run's requests and zoom. The model and animation requests and the
// previous input code start at -1, the rest at 0. The models pointer is not touched here;
// func_800C291C sets it afterwards.
void reset_run_words(uint8_t* rdram) {
    xlate::write(rdram, engine::kTitleCounter.address, engine::TitleCounter::count, 0);
    const uint32_t words = kSceneWords.address;
    xlate::write(rdram, words, SceneWords::model_request, -1);
    xlate::write(rdram, words, SceneWords::screen_model, 0);
    xlate::write(rdram, words, SceneWords::variant_request, 0);
    xlate::write(rdram, words, SceneWords::menu_word_1, 0);
    xlate::write(rdram, words, SceneWords::menu_word_0, 0);
    xlate::write(rdram, words, SceneWords::menu_word_2, 0);
    xlate::write(rdram, words, SceneWords::menu_word_3, 0);
    xlate::write(rdram, words, SceneWords::menu_word_4, 0);
    xlate::write(rdram, words, SceneWords::show_hook_result, 0);
    xlate::write(rdram, words, SceneWords::zoom, 0);
    xlate::write(rdram, words, SceneWords::turn, 0);
    xlate::write(rdram, words, SceneWords::animation_request, -1);
    xlate::write(rdram, kInputWords.address, InputWords::previous_code, -1);
    // The counters are one flat run of bytes, kButtonBits for each of the kInputPorts ports, so a
    // single index clears them all.
    for (uint32_t i = 0; i < kInputPorts * kButtonBits; i++) {
        xlate::write(rdram, kInputWords.address, InputWords::counters[i], int8_t{0});
    }
}

// Position and facing are left alone; func_800C291C fills them in for the first record only. The
// animation request is 0 here, unlike the scene-wide one, which reset_run_words sets to -1.
void reset_model(uint8_t* rdram, uint32_t record) {
    for (uint32_t i = 0; i < 16; i++) {
        xlate::write(rdram, record, SceneModelRecord::ids[i], int16_t{-1});
    }
    xlate::write(rdram, record, SceneModelRecord::load_countdown, int16_t{0});
    xlate::write(rdram, record, SceneModelRecord::animation_request, int16_t{0});
    xlate::write(rdram, record, SceneModelRecord::animation, int16_t{0});
    xlate::write(rdram, record, SceneModelRecord::animation_frame, int16_t{0});
    xlate::write(rdram, record, SceneModelRecord::frame_shown, int16_t{0});
    xlate::write(rdram, record, SceneModelRecord::display_state, kModelHidden);
}

// A level of 0..8 as the volume the audio takes: 16 per step, 127 at the top,
// 80 for a negative level.
uint32_t volume_of(int32_t level) {
    if (level < 0) {
        return 80;
    }
    // Level 5 gives 80 and level 7 gives 112. Level 8 would give 128, one more than the signed
    // byte in hand_over_volume can hold, so it becomes 127. Larger levels are not clamped, so the
    // caller must stay within 8.
    return level == 8 ? 127 : static_cast<uint32_t>(level * 16);
}

// Argument 0 is the level. Argument 1 chooses where the volume goes: non-zero stores it in the
// match rules without touching the audio, zero passes it to the apply routine at once. The field
// is a template parameter so that music and effects share this body.
void hand_over_volume(uint8_t* rdram, xlate_context* ctx, auto field, xlate_func_t* apply) {
    const uint32_t v = volume_of(static_cast<int32_t>(arg(ctx, 0)));
    if (arg(ctx, 1) != 0) {
        xlate::write(rdram, engine::kMatchRules.address, field, static_cast<uint8_t>(v));
    } else {
        const StackFrame stack(ctx, kCallFrame);
        call(apply, rdram, ctx, widened(static_cast<int8_t>(v)));
    }
    // Both paths return the volume. It is set after the call, since a callee leaves its own result
    // in the same register.
    ctx->r2 = xlate::n64_reg(v);
}

} // namespace

extern "C" void func_80090000_s2(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    func_80090020(rdram, ctx);
}
// The section, address and byte length identify the routine: 0x80090000 + 0x20 is 0x80090020,
// where the next one begins.
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80090000, 0x20, func_80090000_s2);

extern "C" void func_80090020(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    do {
        func_800C26A0(rdram, ctx);
        func_800C291C(rdram, ctx);
        int32_t r = 0;
        while (r == 0) {
            // Cleared before each step, so code that reads the word during a frame sees 0 and not
            // the result of an earlier run.
            set_frame_result(rdram, 0);
            r = static_cast<int32_t>(call(func_800C3A6C, rdram, ctx));
        }
        // The loop condition below reads this stored word back and not r, so a change made to it
        // during the clean-up would count. With -1 the set-up runs again; with 1 the routine
        // returns.
        set_frame_result(rdram, r);
        // The graphics thread finishes the frames in flight before their objects go.
        func_80003430(rdram, ctx);
        func_800C2B44(rdram, ctx);
    } while (frame_result(rdram) <= 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80090020, 0x5C, func_80090020);

extern "C" void func_800C26A0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    xlate::write(rdram, kModelSwitch.address, ModelSwitch::four_models, 0);
    call(func_80003388, rdram, ctx, kFrameRecords.at(0), kFrameRecords.at(1));
    call(func_800014B0, rdram, ctx, kScreenWidth);
    call(func_80005874, rdram, ctx, kAllPorts);
    func_800298F0(rdram, ctx);
    func_800BC4F8(rdram, ctx);
    place_camera(rdram, ctx, stack, kFrameRecords.at(0));
    place_camera(rdram, ctx, stack, kFrameRecords.at(1));
    // The result is needed by func_80090090 two calls further on, so this has to come first.
    const uint32_t decorations = call(func_80090AE4, rdram, ctx, kBackdropRoot.address, kSceneRoot.address);
    call(func_80002274, rdram, ctx, kSceneRoot.address);
    call(func_80090090, rdram, ctx, kBackdropRoot.address, decorations);
    func_800B6420(rdram, ctx);
    func_8002910C(rdram, ctx);
    func_80093E8C(rdram, ctx);
    func_800B825C(rdram, ctx);
    start_display(rdram, ctx);
    func_800A4254(rdram, ctx);
    func_800965C4(rdram, ctx);
    func_80099740(rdram, ctx);
    call(func_800022EC, rdram, ctx, kDepthSort);
    // This follows start_display, so whatever the screens or the title scene left in these words
    // is overwritten before the first frame.
    reset_run_words(rdram);
    call(func_80003E2C, rdram, ctx, kStartLevel);
    call(func_8000441C, rdram, ctx, kStartLevel);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C26A0, 0x224, func_800C26A0);

extern "C" void func_800C291C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    func_8000992C(rdram, ctx);
    xlate::write(rdram, engine::kAnimationGlobals.address, engine::AnimationGlobals::sound_events, uint16_t{0});
    // All the model records share one block. Its address is kept in the scene words because
    // func_800C2B44 needs it to give the block back.
    const uint32_t models = call(func_800007F4, rdram, ctx, kSceneModels * SceneModelRecord::size);
    xlate::write(rdram, kSceneWords.address, SceneWords::models, models);
    const int32_t count = display_mode(rdram) != kDisplayTitle ? kScreenEntities : kTitleEntities;
    // The count is stored because the display mode may have changed by the end of the run;
    // func_800C2B44 must go through the entities made here, not the number the new mode would call
    // for.
    xlate::write(rdram, kSceneEntities.address, SceneEntities::count, count);
    for (int32_t i = 0; i < count; i++) {
        // The stack argument words belong to the callee during a call and may be overwritten, so
        // they are set again on each pass.
        stack.set_argument(rdram, 0, 0);
        stack.set_argument(rdram, 1, 0);
        stack.set_argument(rdram, 2, 0);
        call(func_8000C854, rdram, ctx, static_cast<uint32_t>(i), 1u, 0u, 0u);
        call(func_8000CEB8, rdram, ctx, static_cast<uint32_t>(i), kEntityKind);
    }
    for (uint32_t k = 0; k < kSceneModels; k++) {
        reset_model(rdram, models + k * SceneModelRecord::size);
    }
    xlate::write(rdram, models, SceneModelRecord::x, 23.0f);
    xlate::write(rdram, models, SceneModelRecord::y, 119.0f);
    xlate::write(rdram, models, SceneModelRecord::z, xlate::read(rdram, kModelStartDepth.address, ModelStartDepth::z));
    xlate::write(rdram, models, SceneModelRecord::facing, kModelFacing);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C291C, 0x228, func_800C291C);

extern "C" void func_800C3A6C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, kFrameTicks.address, FrameTicks::ticks, kTicks);
    xlate::write(rdram, kFrameTicks.address, FrameTicks::half_ticks, kHalfTicks);
    // The mode at the start of the frame is kept because the calls below can change it. The
    // teardown and the closing call both take m, so they match the display that was running, even
    // when the word already names the next one.
    const int32_t m = display_mode(rdram);
    func_800C383C(rdram, ctx);
    call(func_800B8368, rdram, ctx, 0u);
    int32_t r = 0;
    // Read again after the two calls above, so a mode they change takes effect in this same frame.
    if (display_mode(rdram) == kDisplayScreens) {
        r = static_cast<int32_t>(call(func_80099238, rdram, ctx));
    } else {
        const uint32_t timer = call(func_800C1AC4, rdram, ctx);
        r = static_cast<int32_t>(call(func_800C1970, rdram, ctx, timer));
    }
    // A negative mode asks for a restart at the title. It overrides the step's own result: if the
    // step returned 1 but left the mode at -1, r becomes -1, the volumes are not handed over, and
    // func_80090020 sets up a new run in title mode.
    if (display_mode(rdram) < 0) {
        xlate::write(rdram, kMenuGlobals.address, MenuGlobals::display_mode, kDisplayTitle);
        xlate::write(rdram, engine::kTitleCounter.address, engine::TitleCounter::count, 0);
        r = -1;
    }
    if (r != 0) {
        call(func_800C28C4, rdram, ctx, static_cast<uint32_t>(m));
        // Only a departure from the screens to the match stores the option levels. The second
        // argument of 1 sends them to the match rules and leaves the current sound as it is.
        if (r > 0 && m == kDisplayScreens) {
            const uint32_t options = engine::kOptions.address;
            call(func_800C3648, rdram, ctx, uint32_t{xlate::read(rdram, options, engine::OptionBytes::music_level)},
                 1u);
            call(func_800C36A0, rdram, ctx, uint32_t{xlate::read(rdram, options, engine::OptionBytes::effects_level)},
                 1u);
        }
    } else {
        // The scene is drawn with the number from before the increment: with 7 stored, 8 is
        // written back and 7 is passed on. A leaving frame neither counts nor draws.
        const int32_t n = xlate::read(rdram, kRenderCounters.address, RenderCounters::scene_frame);
        xlate::write(rdram, kRenderCounters.address, RenderCounters::scene_frame, n + 1);
        call(func_80090DE4, rdram, ctx, kBackdropRoot.address, kSceneRoot.address, static_cast<uint32_t>(n));
    }
    // Also on the leaving frame, after the teardown.
    call(func_800C34E8, rdram, ctx, static_cast<uint32_t>(m));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(r));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C3A6C, 0x154, func_800C3A6C);

extern "C" void func_800C28C4(uint8_t* rdram, xlate_context* ctx) {
    // The mode comes from the caller, because the stored one may already have been reset to the
    // title by the time this runs.
    const auto m = static_cast<int32_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    if (m == kDisplayScreens) {
        func_800991FC(rdram, ctx);
    } else {
        func_800C1754(rdram, ctx);
    }
    func_800B6710(rdram, ctx);
    func_8002924C(rdram, ctx);
    func_800BC564(rdram, ctx);
    func_80093F8C(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C28C4, 0x58, func_800C28C4);

extern "C" void func_800C2B44(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // The count is the one func_800C291C stored, so the same indices are visited as at set-up. The
    // block of model records goes last, after the entities.
    for (int32_t i = 0; i < xlate::read(rdram, kSceneEntities.address, SceneEntities::count); i++) {
        call(func_8000CB8C, rdram, ctx, static_cast<uint32_t>(i));
    }
    func_80009B14(rdram, ctx);
    call(func_800008FC, rdram, ctx, xlate::read(rdram, kSceneWords.address, SceneWords::models));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C2B44, 0x70, func_800C2B44);

extern "C" void func_800C3648(uint8_t* rdram, xlate_context* ctx) {
    // Music: stored in the match rules, or applied through func_80003E2C, the routine set-up calls
    // with the starting level.
    hand_over_volume(rdram, ctx, engine::MatchRules::music_volume, func_80003E2C);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C3648, 0x58, func_800C3648);

extern "C" void func_800C36A0(uint8_t* rdram, xlate_context* ctx) {
    // The same for effects, with their own field and func_8000441C.
    hand_over_volume(rdram, ctx, engine::MatchRules::effects_volume, func_8000441C);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C36A0, 0x58, func_800C36A0);
