// The render step: camera, matrices, backdrop and models of the frame, the
// graphics thread's sync, the models' upkeep, the image loads, the hand-over
// of the current `FrameRecord` and the flip to the other one.
#include "game/front_end/render_step.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/entities.h"
#include "game/engine/entity_hooks.h"
#include "game/engine/entity_records.h"
#include "game/engine/file_table.h"
#include "game/engine/frame.h"
#include "game/engine/scene.h"
#include "game/engine/scene_math.h"
#include "game/front_end/backdrop.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/images.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "game/front_end/title_scene.h"
#include "game/front_end/transitions.h"
#include "game/system_library/trigonometry.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using R = brx::front_end::SceneModelRecord;

namespace {

// Draws one frame of the front end, then keeps its models up to date for the next. func_800C34E8
// is the entry: it poses the models first and runs their upkeep afterwards, so a model that
// finishes loading in one pass is posed from the next pass on. Requests pass from the scene words,
// or from a record's own request fields, through the staged load of func_800C3074 and end as the
// display state that the pose step tests. The records, scene words and controls in rdram carry
// this state from pass to pass.
constexpr int32_t kShowPosition = -4;
constexpr int32_t kIdleCycle = -2;
constexpr int32_t kIdleCycles = 10;
constexpr int32_t kIdleAnimation = 280;
constexpr int32_t kStickDeadZone = 4;
constexpr int32_t kMaxZoom = 128;
// Half a turn: func_800C2E2C keeps a facing in 0..4095, so 4096 steps make a full circle.
constexpr int32_t kShowFacing = 2048;
// A load takes three more calls of func_800C3074 after the rebuild, and the files are read in the
// first of them, when the countdown drops to kFileStage.
constexpr int16_t kLoadStages = 3;
constexpr int16_t kFileStage = 2;
// Requests from this value up are animation ids already; those from 0 up to it are indexes into
// the record's animation file.
constexpr int32_t kDirectAnimations = 0x4000;
constexpr int32_t kAnimationBase = 3458;
constexpr float kFloorHeight = -1000.0f;
// A file record on the stack for the model's two reads, and the stack
// arguments of the rebuild.
constexpr uint32_t kFileRecord = 0x20;
constexpr uint32_t kLoadFrame = 0x38;

// The base pointer is read from the scene words on each call; k must be below kSceneModels, the
// bound of the loops over the models.
uint32_t model_record(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, kSceneWords.address, SceneWords::models) + k * R::size;
}
int32_t scene_word(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, kSceneWords.address, field);
}
int32_t controls(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, kModelControls.address, field);
}
// The index is read on each call, so the answer changes as soon as func_800C34E8 flips it.
// Anything that needs this frame's record has to ask before the flip.
uint32_t frame_record(const uint8_t* rdram) {
    return kFrameRecords.at(
        static_cast<uint32_t>(xlate::read(rdram, kRenderCounters.address, RenderCounters::frame_record)));
}

// An angle of the light's circles: t x rate / 128 in double precision.
float light_angle(const uint8_t* rdram, uint32_t t, auto rate) {
    return static_cast<float>(static_cast<double>(t) * xlate::read(rdram, kModelLightConstants.address, rate) / 128.0);
}
// The routines passed in take their float in f12 and leave the result in f0, so the registers are
// set by hand here instead of going through `call`.
float circle(xlate_context* ctx, uint8_t* rdram, xlate_func_t* fn, float angle) {
    ctx->f12.fl = angle;
    fn(rdram, ctx);
    return ctx->f0.fl;
}

// The light circles the model at its height plus the offset.
void place_light(uint8_t* rdram, xlate_context* ctx, uint32_t k, uint32_t r) {
    // Only the low byte of the tick count is used, so the light repeats its path every 256 ticks.
    // The count goes up once per model handled, so with several models in a pass it advances
    // several ticks per frame.
    const uint32_t t = static_cast<uint32_t>(controls(rdram, ModelControls::model_ticks)) & 0xFF;
    const float a = circle(ctx, rdram, func_8001C970, light_angle(rdram, t, ModelLightConstants::sine_rate));
    const float b = circle(ctx, rdram, func_8001CB30, light_angle(rdram, t, ModelLightConstants::cosine_rate));
    const uint32_t constants = kModelLightConstants.address;
    const float c2 = xlate::read(rdram, constants, ModelLightConstants::sine_offset);
    const float c3 = xlate::read(rdram, constants, ModelLightConstants::height_offset);
    // The swing is cut to whole units before it is added: a product of -2.7 moves the light by -2.
    // The height offset also serves as the radius along z, so changing that constant alters both
    // the height and the depth of the path.
    const float x = xlate::read(rdram, r, R::x) + static_cast<float>(xlate::trunc_w(c2 * a));
    const float y = xlate::read(rdram, r, R::y) + c3;
    const float z = xlate::read(rdram, r, R::z) + static_cast<float>(xlate::trunc_w(c3 * b));
    call(func_80006934, rdram, ctx, kModelLight.address, float_word(x), float_word(y), float_word(z));
    call(func_80001CD4, rdram, ctx, engine::kBodyNodes.at(k), kModelLight.address,
         uint32_t{xlate::read(rdram, kModelControls.address, ModelControls::light_scale)},
         uint32_t{xlate::read(rdram, kModelControls.address, ModelControls::light_ambient)});
}

int32_t animation_length(uint8_t* rdram, xlate_context* ctx, int32_t id) {
    return static_cast<int32_t>(call(func_80009678, rdram, ctx, static_cast<uint32_t>(id)));
}

// Model file f and its animation file f + 2, from the group's list.
void read_model_files(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t r) {
    // The high byte of the model id picks the group and the low byte is a position counted from 1.
    // For id 0x0203 the list is that of group 2 and f is its third halfword, at byte 4. The id
    // must therefore be non-negative with a low byte of at least 1; `rebuild` starts no load for a
    // negative one.
    const auto id = static_cast<uint16_t>(xlate::read(rdram, r, R::model));
    const uint32_t list = xlate::rd_u32(rdram, kModelGroups + 4u * ((id >> 8) & 0xFF));
    const uint16_t f = xlate::rd_u16(rdram, list + 2u * (id & 0xFF) - 2);
    call(func_80004DDC, rdram, ctx, stack.at(kFileRecord), uint32_t{f}, xlate::address_of(r, R::model_file[0]));
    call(func_80004DDC, rdram, ctx, stack.at(kFileRecord), uint32_t{static_cast<uint16_t>(f + 2)},
         xlate::address_of(r, R::animation_file[0]));
}

// Begins a load. The built model and variant are recorded at once, so that the next call of
// func_800C3074 finds them equal to the wanted ones and does not start again. The model is hidden
// before its data is replaced and stays so until the upkeep shows it. A negative model only hides:
// no load is started, and the countdown stays at 0.
void rebuild(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t k, uint32_t r) {
    xlate::write(rdram, r, R::built, xlate::read(rdram, r, R::model));
    xlate::write(rdram, r, R::display_state, kModelHidden);
    xlate::write(rdram, r, R::built_variant, xlate::read(rdram, r, R::variant));
    call(func_8000CEB8, rdram, ctx, k, static_cast<uint32_t>(kModelHidden));
    if (xlate::read(rdram, r, R::built) >= 0) {
        // Four arguments go in registers; these zeros are the fifth to seventh, which the callee
        // expects on the stack.
        for (uint32_t i = 0; i < 3; i++) {
            stack.set_argument(rdram, i, 0);
        }
        call(func_8000CD08, rdram, ctx, k, widened(xlate::read(rdram, r, R::model)),
             widened(xlate::read(rdram, r, R::variant)), 0u);
        xlate::write(rdram, r, R::load_countdown, kLoadStages);
    }
}

// The idle cycle counts finished animation cycles and asks for request 280
// in one of every ten.
void idle_cycle(uint8_t* rdram, uint32_t r) {
    // Outside the idle state the count restarts and the animation request is left to whoever set
    // it. Inside that state the request is overwritten on each call.
    if (scene_word(rdram, SceneWords::scene_state) != kIdleCycle) {
        xlate::write(rdram, kModelControls.address, ModelControls::idle_cycle, 0);
        return;
    }
    // func_800C2E2C has already advanced the frame in this pass, so a frame of 0 here means that
    // the animation has just wrapped. The load test keeps a model still being loaded from
    // counting.
    if (xlate::read(rdram, r, R::animation_frame) == 0 && xlate::read(rdram, r, R::load_countdown) == 0) {
        int32_t n = controls(rdram, ModelControls::idle_cycle) + 1;
        xlate::write(rdram, kModelControls.address, ModelControls::idle_cycle, n == kIdleCycles ? 0 : n);
    }
    // The count runs 0..9, and the special request stands while it is 9. The caller copied the
    // request into the record before this call, so a change made here reaches the record in the
    // next upkeep.
    const bool last = controls(rdram, ModelControls::idle_cycle) == kIdleCycles - 1;
    xlate::write(rdram, kSceneWords.address, SceneWords::animation_request, last ? kIdleAnimation : -1);
}

// The position in this list is also the index into the record's `menu_copies` and `menu_values`,
// so reordering it would pair words with the wrong entries.
constexpr uint32_t kMenuWords[] = {SceneWords::menu_word_0.offset, SceneWords::menu_word_1.offset,
                                   SceneWords::menu_word_2.offset, SceneWords::menu_word_3.offset,
                                   SceneWords::menu_word_4.offset};

} // namespace

// The argument selects between two forms of the frame: with kDisplayScreens only the model named
// by `screen_model` follows the stick and is posed, otherwise all kSceneModels models are posed
// and the stick is ignored.
extern "C" void func_800C34E8(uint8_t* rdram, xlate_context* ctx) {
    const auto m = static_cast<int32_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame + 8);
    if (m == kDisplayScreens) {
        func_800B88A4(rdram, ctx);
    }
    call(func_800B8A04, rdram, ctx, frame_record(rdram));
    call(func_80002274, rdram, ctx, kSceneRoot.address);
    if (m == kDisplayScreens) {
        func_80099740(rdram, ctx);
    }
    const int32_t four = xlate::read(rdram, kModelSwitch.address, ModelSwitch::four_models);
    call(func_8009051C, rdram, ctx, static_cast<uint32_t>(four));
    if (m == kDisplayScreens) {
        const auto s = static_cast<uint32_t>(scene_word(rdram, SceneWords::screen_model));
        // The stick step has to come first: it writes the position and facing that the pose step
        // then wraps and hands on.
        call(func_800C2BB4, rdram, ctx, s);
        call(func_800C2E2C, rdram, ctx, s);
    } else {
        for (uint32_t k = 0; k < kSceneModels; k++) {
            call(func_800C2E2C, rdram, ctx, k);
        }
    }
    call(func_800022EC, rdram, ctx, 1u);
    func_80099764(rdram, ctx);
    func_800033E8(rdram, ctx);
    // The switch is read afresh instead of reusing `four`, so a change made by the calls in
    // between decides which upkeep runs.
    if (xlate::read(rdram, kModelSwitch.address, ModelSwitch::four_models) != 0) {
        func_800C3220(rdram, ctx);
    } else {
        func_800C332C(rdram, ctx);
    }
    func_800B6810(rdram, ctx);
    // The hand-over must precede the flip, because `frame_record` follows the index. The exclusive
    // or makes the index alternate 0, 1, 0, so the next pass fills the other record.
    call(func_800033A0, rdram, ctx, frame_record(rdram));
    const uint32_t counters = kRenderCounters.address;
    xlate::write(rdram, counters, RenderCounters::frame_record,
                 xlate::read(rdram, counters, RenderCounters::frame_record) ^ 1);
    xlate::write(rdram, counters, RenderCounters::rendered, xlate::read(rdram, counters, RenderCounters::rendered) + 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C34E8, 0x160, func_800C34E8);

// Turns the stick into zoom, turn and finally the position and facing of one model. With no model
// requested, or with the stick disabled, it returns before touching anything, so the last zoom and
// placement stay.
extern "C" void func_800C2BB4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = model_record(rdram, arg(ctx, 0));
    if (scene_word(rdram, SceneWords::model_request) < 0 || controls(rdram, ModelControls::stick_disabled) != 0) {
        return;
    }
    const int32_t y = xlate::read(rdram, kMenuPad.address, MenuPad::stick_y);
    const int32_t x = xlate::read(rdram, kMenuPad.address, MenuPad::stick_x);
    const uint32_t words = kSceneWords.address;
    if (y > kStickDeadZone || y < -kStickDeadZone) {
        // The result is cut toward zero, so the two directions differ slightly: from zoom 60 a
        // stick of 32 gives 53.6 and stores 53, while -32 gives 66.4 and stores 66.
        const double zoom = static_cast<double>(scene_word(rdram, SceneWords::zoom)) - static_cast<double>(y) / 5.0;
        xlate::write(rdram, words, SceneWords::zoom, xlate::trunc_w(zoom));
    }
    const int32_t zoom = scene_word(rdram, SceneWords::zoom);
    // The clamp runs even with the stick at rest, so a zoom written elsewhere is also brought into
    // 0..128 before the position is worked out from it.
    xlate::write(rdram, words, SceneWords::zoom, zoom < 0 ? 0 : (zoom > kMaxZoom ? kMaxZoom : zoom));
    // Clearing the turn first makes the model stop turning when the stick returns to the dead
    // zone.
    xlate::write(rdram, words, SceneWords::turn, 0);
    if (x > kStickDeadZone || x < -kStickDeadZone) {
        xlate::write(rdram, words, SceneWords::turn, -x);
    }
    if (scene_word(rdram, SceneWords::scene_state) == kShowPosition) {
        xlate::write(rdram, r, R::x, 0.0f);
        xlate::write(rdram, r, R::y, 64.0f);
        xlate::write(rdram, r, R::z, xlate::read(rdram, kModelLightConstants.address, ModelLightConstants::show_z));
        // The facing is set again on each call in this state, so the turn added below does not
        // build up: a stick of 50 shows the model at 1998, and releasing it brings back 2048. In
        // the other states the turn accumulates.
        xlate::write(rdram, r, R::facing, kShowFacing);
    } else {
        const int32_t z = scene_word(rdram, SceneWords::zoom);
        xlate::write(rdram, r, R::x, 23.0f);
        // Zoom 0 places the model at y 119 and z -675, zoom 128 at y 86 and z -965. The divisions
        // are in integers and cut toward zero: zoom 1 leaves y at 119 and gives z -677.
        xlate::write(rdram, r, R::y, static_cast<float>(119 + (-33 * z) / 128));
        xlate::write(rdram, r, R::z, static_cast<float>((-290 * z) / 128 - 675));
    }
    xlate::write(rdram, r, R::facing, xlate::read(rdram, r, R::facing) + scene_word(rdram, SceneWords::turn));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C2BB4, 0x1D8, func_800C2BB4);

// Poses one model, advances its animation and places its light. A model that is not shown still
// has its facing wrapped, its tick counted and its display state passed on, but its animation
// frame does not move.
extern "C" void func_800C2E2C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t k = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame + 8);
    const uint32_t r = model_record(rdram, k);
    // The mask also brings negative facings back into range: -10 becomes 4086.
    xlate::write(rdram, r, R::facing, xlate::read(rdram, r, R::facing) & 0xFFF);
    xlate::write(rdram, kModelControls.address, ModelControls::model_ticks,
                 controls(rdram, ModelControls::model_ticks) + 1);
    const auto state = static_cast<int16_t>(xlate::read(rdram, r, R::display_state));
    call(func_8000CEB8, rdram, ctx, k, widened(state));
    if (xlate::read(rdram, r, R::display_state) != kModelShown) {
        return;
    }
    const int16_t id = static_cast<int16_t>(call(func_800C2D8C, rdram, ctx, r));
    xlate::write(rdram, r, R::animation, id);
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, 0);
    call(func_80009D00, rdram, ctx, k, widened(id), widened(xlate::read(rdram, r, R::animation_frame)),
         xlate::address_of(r, R::x));
    call(func_8000CB24, rdram, ctx, k, float_word(kFloorHeight), float_word(kFloorHeight));
    const auto next = static_cast<int16_t>(xlate::read(rdram, r, R::animation_frame) + 1);
    xlate::write(rdram, r, R::animation_frame, next);
    // The length itself is a valid frame: with length 30, frame 30 is still posed and 31 becomes
    // 0, so the cycle has 31 frames.
    if (animation_length(rdram, ctx, xlate::read(rdram, r, R::animation)) < next) {
        xlate::write(rdram, r, R::animation_frame, int16_t{0});
    }
    // This is the frame after the one just posed. func_800C3220 compares it with the current frame
    // to notice a change made since.
    xlate::write(rdram, r, R::frame_shown, xlate::read(rdram, r, R::animation_frame));
    place_light(rdram, ctx, k, r);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C2E2C, 0x248, func_800C2E2C);

// Turns a record's animation request into an animation id and changes nothing. For request 5 it
// takes the sixth halfword of the animation file and adds 3458; 0x4000 and above is returned
// unchanged; a negative request falls back to a default chosen by the model's flags.
extern "C" void func_800C2D8C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const int32_t request = xlate::read(rdram, r, R::animation_request);
    int32_t id = request;
    if (request >= 0 && request < kDirectAnimations) {
        const uint32_t entry = xlate::address_of(r, R::animation_file[0]) + 2 * static_cast<uint32_t>(request);
        id = static_cast<int16_t>(xlate::rd_u16(rdram, entry)) + kAnimationBase;
    } else if (request < 0) {
        const uint32_t flags = xlate::read(rdram, r, R::model_flags);
        uint32_t table = ModelControls::plain_animations.offset;
        // The order of the tests matters when several flags are set: set_8 wins over set_10, and
        // set_10 over set_20.
        if ((flags & xlate::bits(ModelFlags::set_8)) != 0) {
            table = ModelControls::flag8_animations.offset;
        } else if ((flags & xlate::bits(ModelFlags::set_10)) != 0) {
            table = ModelControls::flag10_animations.offset;
        } else if ((flags & xlate::bits(ModelFlags::set_20)) != 0) {
            table = ModelControls::flag20_animations.offset;
        }
        // Request -1 reads the first entry.
        const uint32_t first = kModelControls.address + table;
        id = static_cast<int16_t>(xlate::rd_u16(rdram, first + 2 * static_cast<uint32_t>(request + 1)));
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(id));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C2D8C, 0xA0, func_800C2D8C);

// Advances one model's load by one stage per call. A changed request is copied in by one call, the
// next rebuilds and sets the countdown to 3, and the following three bring it to 2 (files read), 1
// and 0. A negative model has no stages.
extern "C" void func_800C3074(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t k = arg(ctx, 0);
    const StackFrame stack(ctx, kLoadFrame);
    const uint32_t r = model_record(rdram, k);
    const int16_t c = xlate::read(rdram, r, R::load_countdown);
    if (c != 0) {
        const auto g = static_cast<int16_t>(c - 1);
        xlate::write(rdram, r, R::load_countdown, g);
        if (g == kFileStage) {
            read_model_files(rdram, ctx, stack, r);
        } else {
            call(func_8000CE84, rdram, ctx, k, widened(g));
        }
        if (xlate::read(rdram, r, R::load_countdown) == 0) {
            xlate::write(rdram, r, R::built, xlate::read(rdram, r, R::model));
        }
    } else if (xlate::read(rdram, r, R::model) != xlate::read(rdram, r, R::built) ||
               xlate::read(rdram, r, R::variant) != xlate::read(rdram, r, R::built_variant)) {
        rebuild(rdram, ctx, stack, k, r);
    }
    // A new request is taken only when no load runs.
    if (xlate::read(rdram, r, R::load_countdown) == 0) {
        // This comes after the comparison above, so the rebuild waits for the next call. While a
        // load runs the record keeps its model, and only the request standing when it ends is
        // seen.
        xlate::write(rdram, r, R::model, xlate::read(rdram, r, R::requested));
        xlate::write(rdram, r, R::variant, xlate::read(rdram, r, R::requested_variant));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C3074, 0x1AC, func_800C3074);

// Upkeep for the single-model case, on record 0: requests go from the scene words into the record,
// the load advances, the display state is settled, and the record's menu values go back to the
// scene words.
extern "C" void func_800C332C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = model_record(rdram, 0);
    xlate::write(rdram, r, R::requested, static_cast<int16_t>(scene_word(rdram, SceneWords::model_request)));
    xlate::write(rdram, r, R::requested_variant, static_cast<int16_t>(scene_word(rdram, SceneWords::variant_request)));
    uint32_t i = 0;
    for (const uint32_t word : kMenuWords) {
        const auto value = static_cast<int32_t>(xlate::rd_u32(rdram, kSceneWords.address + word));
        xlate::write(rdram, r, R::menu_copies, i++, static_cast<int16_t>(value));
    }
    xlate::write(rdram, r, R::animation_request,
                 static_cast<int16_t>(scene_word(rdram, SceneWords::animation_request)));
    // The requests have to be in the record by now, because this call is what takes them over.
    call(func_800C3074, rdram, ctx, 0u);
    idle_cycle(rdram, r);
    // A withdrawn request hides the model at once, even in the middle of a load; the countdown
    // itself goes on.
    if (scene_word(rdram, SceneWords::model_request) < 0 || xlate::read(rdram, r, R::built) < 0) {
        xlate::write(rdram, r, R::display_state, kModelHidden);
    } else if (xlate::read(rdram, r, R::load_countdown) == 0 &&
               xlate::read(rdram, r, R::display_state) != kModelShown) {
        // This branch is entered only on the change to shown, so the animation starts at 0 and the
        // hook runs once per appearance, not once per frame.
        xlate::write(rdram, r, R::display_state, kModelShown);
        xlate::write(rdram, r, R::animation_frame, int16_t{0});
        xlate::write(rdram, kSceneWords.address, SceneWords::show_hook_result,
                     static_cast<int32_t>(call(func_8000B9DC, rdram, ctx)));
    }
    i = 0;
    for (const uint32_t word : kMenuWords) {
        // The same five scene words that were copied in above are overwritten here, so their
        // earlier values last only in `menu_copies`, narrowed to 16 bits.
        const int32_t value = xlate::read(rdram, r, R::menu_values, i++);
        xlate::wr_u32(rdram, kSceneWords.address + word, static_cast<uint32_t>(value));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C332C, 0x1BC, func_800C332C);

// Upkeep for the case of several models: the loads advance for all of them before func_800C17BC
// runs, and animation changes are applied after it.
extern "C" void func_800C3220(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t k = 0; k < kSceneModels; k++) {
        call(func_800C3074, rdram, ctx, k);
    }
    func_800C17BC(rdram, ctx);
    for (uint32_t k = 0; k < kSceneModels; k++) {
        const uint32_t r = model_record(rdram, k);
        const int16_t built = xlate::read(rdram, r, R::built);
        // Skips records without a model and those whose newly taken model still awaits its
        // rebuild.
        if (built < 0 || built != xlate::read(rdram, r, R::model)) {
            continue;
        }
        const auto id = static_cast<int16_t>(call(func_800C2D8C, rdram, ctx, r));
        // The pose step leaves both frame fields equal, so a model passes this test only if its
        // animation or its frame was changed since.
        if (id == xlate::read(rdram, r, R::animation) &&
            xlate::read(rdram, r, R::animation_frame) == xlate::read(rdram, r, R::frame_shown)) {
            continue;
        }
        xlate::write(rdram, r, R::animation, id);
        // The frame may belong to a longer animation, so one beyond the new length starts again at
        // 0.
        if (animation_length(rdram, ctx, id) < xlate::read(rdram, r, R::animation_frame)) {
            xlate::write(rdram, r, R::animation_frame, int16_t{0});
        }
        xlate::write(rdram, r, R::frame_shown, xlate::read(rdram, r, R::animation_frame));
        call(func_8000A2E0, rdram, ctx, k, widened(id));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800C3220, 0x10C, func_800C3220);
