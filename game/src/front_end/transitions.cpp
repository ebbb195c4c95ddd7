// Camera flights between the front end's camera states along keyed curves,
// and the ease that slides the screens' depth to the current screen's.
#include "game/front_end/transitions.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/camera.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/curve_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/screen_records.h"
#include "game/front_end/screens.h"
#include "game/front_end/spline_curves.h"
#include "game/front_end/transition_records.h"
#include "game/system_library/matrix_kit.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;
using T = brx::front_end::TransitionState;

namespace {

constexpr float kStartDepth = -768.0f;
// Curve time per frame tick: a frame of 2 ticks moves a flight by 10 units, so its speed follows
// elapsed ticks rather than the number of calls.
constexpr int32_t kClockStep = 5;
// Ease progress runs downwards from 0. A value of -383 is still under way and -384 or lower is
// finished, so the fraction progress / kEaseSpan stays below 1 until the final depth is stored
// directly.
constexpr int32_t kEaseEnd = -383;
constexpr float kEaseSpan = -384.0f;
constexpr uint32_t kDeeperSound = 0x406;
constexpr uint32_t kShallowerSound = 0x405;
constexpr float kTargetDistance = 500.0f;
// The local matrix of the scene camera and the stack arguments of its calls.
constexpr uint32_t kCameraMatrix = 0x20;
// 0x20 bytes for the call arguments plus 64 for a matrix of sixteen 4-byte values, 0x60 in total.
constexpr uint32_t kCameraFrame = kCameraMatrix + 64;

constexpr uint32_t kState = kTransitionState.address;

// The entry must be a valid index. Searches return -1 for no match, and their callers check for
// that before coming here.
uint32_t curves_of(const uint8_t* rdram, int32_t entry) {
    return xlate::read(rdram, kTransitions.at(static_cast<uint32_t>(entry)), TransitionEntry::curves);
}
uint32_t curve(uint32_t curves, uint32_t j) {
    return curves + j * CurveRecord::size;
}
uint32_t output(uint32_t j) {
    return xlate::address_of(kState, T::outputs[j]);
}
int32_t direction(const uint8_t* rdram, uint32_t j) {
    return xlate::read(rdram, kState, T::directions, j);
}

// The last key of a curve; a curve without keys reads as one key of 0.0 at 0.
uint32_t last_point(const uint8_t* rdram, uint32_t record) {
    const int32_t n = xlate::read(rdram, record, CurveRecord::count);
    return n < 1 ? 0
                 : xlate::read(rdram, record, CurveRecord::points) + static_cast<uint32_t>(n - 1) * CurvePoint::size;
}
float last_value(const uint8_t* rdram, uint32_t record) {
    const uint32_t p = last_point(rdram, record);
    return p == 0 ? 0.0f : xlate::read(rdram, p, CurvePoint::value);
}
int32_t last_time(const uint8_t* rdram, uint32_t record) {
    const uint32_t p = last_point(rdram, record);
    return p == 0 ? 0 : xlate::read(rdram, p, CurvePoint::time);
}

// Sets up slot j for each curve of an entry. A flight needs this before evaluate, which passes the
// same curve and slot.
void prepare(uint8_t* rdram, xlate_context* ctx, uint32_t curves) {
    for (uint32_t j = 0; j < kTransitionCurves; j++) {
        call(func_800B5860, rdram, ctx, curve(curves, j), j);
    }
}

// Hands over the curve's own clock and the address of its output. The result matters for forward
// flights: func_800B8368 takes 0 as the end of the curve.
uint32_t evaluate(uint8_t* rdram, xlate_context* ctx, uint32_t curves, uint32_t j) {
    const auto t = static_cast<uint32_t>(xlate::read(rdram, kState, T::times, j));
    return call(func_800B81C0, rdram, ctx, curve(curves, j), t, output(j), j);
}

// The last entry 0..5 from a to b; -1 for none. a negative state matches
// nothing, as the halves are unsigned.
int32_t entry_between(const uint8_t* rdram, int32_t a, int32_t b) {
    int32_t found = -1;
    for (uint32_t i = 0; i < kTransitionEntries; i++) {
        const int32_t from = xlate::read(rdram, kTransitions.at(i), TransitionEntry::from);
        const int32_t to = xlate::read(rdram, kTransitions.at(i), TransitionEntry::to);
        if (from == a && to == b) {
            found = static_cast<int32_t>(i);
        }
    }
    return found;
}

// The caller supplies six destination addresses, four in registers and two on the stack. Each is
// written without a null check, so the caller must give a valid address even for values it doesn't
// need.
void copy_out(uint8_t* rdram, xlate_context* ctx, auto field) {
    for (uint32_t i = 0; i < kPoseValues; i++) {
        const uint32_t to = i < 4 ? arg(ctx, i) : stack_word(rdram, ctx, i - 4);
        xlate::wr_f32(rdram, to, xlate::read(rdram, kState, field, i));
    }
}

// The sound depends on which way the camera still has to go from its present depth. The flag keeps
// it to one sound per ease; func_800B88A4 clears it on arrival.
void ease_sound(uint8_t* rdram, xlate_context* ctx, float v) {
    const float depth = xlate::read(rdram, kCameraDepth.address, CameraDepth::z);
    call(func_8000D978, rdram, ctx, v > depth ? kDeeperSound : kShallowerSound);
    xlate::write(rdram, kDepthEase.address, DepthEase::sound_played, 1);
}

} // namespace

// Starts the camera at rest on the first pose of entry 0: the curves are prepared, the clocks and
// directions zeroed, and each curve evaluated at time 0. The outputs are therefore valid before
// any flight.
extern "C" void func_800B825C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, kState, T::entry, 0);
    const uint32_t curves = curves_of(rdram, 0);
    for (uint32_t j = 0; j < kTransitionCurves; j++) {
        call(func_800B5860, rdram, ctx, curve(curves, j), j);
        xlate::write(rdram, kState, T::cleared, j, 0);
        xlate::write(rdram, kState, T::times, j, 0);
        xlate::write(rdram, kState, T::directions, j, 0);
    }
    for (uint32_t j = 0; j < kTransitionCurves; j++) {
        evaluate(rdram, ctx, curves, j);
    }
    xlate::write(rdram, kCameraDepth.address, CameraDepth::z, kStartDepth);
    // The camera depth and the ease's resting depth must agree, or the first ease would start with
    // a jump.
    xlate::write(rdram, kDepthEase.address, DepthEase::target, kStartDepth);
    xlate::write(rdram, kDepthEase.address, DepthEase::velocity, 0);
    xlate::write(rdram, kDepthEase.address, DepthEase::progress, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B825C, 0x10C, func_800B825C);

// Starts a flight from state a to state b. It returns 0 when the flight starts or a is negative,
// and -1 when another flight is running or no entry joins the two states. Equal states go to
// func_800B84EC, whose result is passed on.
extern "C" void func_800B85EC(uint8_t* rdram, xlate_context* ctx) {
    const auto a = static_cast<int32_t>(arg(ctx, 0));
    const auto b = static_cast<int32_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t j = 0; j < kTransitionCurves; j++) {
        // One curve still moving is enough to refuse, since the curves can have different lengths
        // and stop at different times. Replacing the entry now would switch curves under a running
        // clock.
        if (direction(rdram, j) != 0) {
            ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(-1)); // a flight is running
            return;
        }
    }
    if (a < 0) {
        ctx->r2 = 0;
        return;
    }
    if (a == b) {
        ctx->r2 = xlate::n64_reg(call(func_800B84EC, rdram, ctx, static_cast<uint32_t>(a)));
        return;
    }
    int32_t entry = entry_between(rdram, a, b);
    int32_t dir = 1;
    // A flight stored in one direction also serves the other. If there is an entry from 1 to 2 but
    // none from 2 to 1, a request for 2 to 1 plays that entry backwards.
    if (entry < 0) {
        entry = entry_between(rdram, b, a);
        dir = -1;
    }
    if (entry < 0) {
        ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(-1));
        return;
    }
    xlate::write(rdram, kState, T::entry, entry);
    const uint32_t curves = curves_of(rdram, entry);
    prepare(rdram, ctx, curves);
    for (uint32_t j = 0; j < kTransitionCurves; j++) {
        // Going backwards, each curve starts at the time of its own last key; one without keys
        // starts at 0.
        xlate::write(rdram, kState, T::times, j, dir > 0 ? 0 : last_time(rdram, curve(curves, j)));
        xlate::write(rdram, kState, T::directions, j, dir);
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B85EC, 0x1A0, func_800B85EC);

// Places the outputs at the final pose of the last entry that leads to state b, with no flight.
// The result is -1 when such an entry exists and 0 when none does, in which case the outputs keep
// their values.
extern "C" void func_800B84EC(uint8_t* rdram, xlate_context* ctx) {
    const auto b = static_cast<int32_t>(arg(ctx, 0));
    int32_t entry = -1;
    for (uint32_t i = 0; i < kTransitionEntries; i++) {
        if (static_cast<int32_t>(xlate::read(rdram, kTransitions.at(i), TransitionEntry::to)) == b) {
            entry = static_cast<int32_t>(i);
        }
    }
    if (entry < 0) {
        ctx->r2 = 0;
        return;
    }
    xlate::write(rdram, kState, T::entry, entry);
    const uint32_t curves = curves_of(rdram, entry);
    for (uint32_t j = 0; j < kTransitionCurves; j++) {
        // The last key is read directly, so the curves need no preparation. Clocks and directions
        // are not touched.
        xlate::write(rdram, kState, T::outputs, j, last_value(rdram, curve(curves, j)));
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(-1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B84EC, 0x100, func_800B84EC);

// Advances each curve by the elapsed ticks and, if the argument is 0, passes the six outputs on as
// the camera pose. With a nonzero argument the outputs still move, but the stored pose stays.
extern "C" void func_800B8368(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t no_camera = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame + 8);
    const uint32_t curves = curves_of(rdram, xlate::read(rdram, kState, T::entry));
    const int32_t s = kClockStep * xlate::read(rdram, kFrameTicks.address, FrameTicks::ticks);
    for (uint32_t j = 0; j < kTransitionCurves; j++) {
        const int32_t dir = direction(rdram, j);
        const int32_t t = xlate::read(rdram, kState, T::times, j);
        if (dir < 0) {
            xlate::write(rdram, kState, T::times, j, t - s);
            // The clock is clamped before the evaluation, so a backward flight finishes exactly at
            // time 0. At t = 7 and a step of 10, -3 becomes 0 and the curve stops. Landing exactly
            // on 0 leaves the direction set until the next call.
            if (t - s < 0) {
                xlate::write(rdram, kState, T::times, j, 0);
                xlate::write(rdram, kState, T::directions, j, 0);
            }
            evaluate(rdram, ctx, curves, j);
        } else if (dir > 0) {
            xlate::write(rdram, kState, T::times, j, t + s);
            // Forwards, the curve itself reports its end. Its output has been handled by then, so
            // resetting the clock does not move the camera, and a direction of 0 keeps the curve
            // from being evaluated again.
            if (evaluate(rdram, ctx, curves, j) == 0) {
                xlate::write(rdram, kState, T::times, j, 0);
                xlate::write(rdram, kState, T::directions, j, 0);
            }
        }
    }
    if (no_camera == 0) {
        auto out = [&](uint32_t j) { return xlate::read(rdram, kState, T::outputs, j); };
        // The registers are loaded after the loop because the calls in it use the same context and
        // could overwrite them. Values 0 and 1 travel in f12 and f14, 2 and 3 in a2 and a3, and 4
        // and 5 on the stack.
        ctx->f12.fl = out(0);
        ctx->f14.fl = out(1);
        stack.set_argument(rdram, 0, float_word(out(4)));
        stack.set_argument(rdram, 1, float_word(out(5)));
        // z and roll go in a2 and a3; a0 and a1 keep what they hold.
        call(func_800B8868, rdram, ctx, arg(ctx, 0), arg(ctx, 1), float_word(out(2)), float_word(out(3)));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B8368, 0x184, func_800B8368);

// Takes the pose in the layout that func_800B8368 sets up and ignores a0 and a1. func_800B8A04
// reads this stored copy rather than the curve outputs.
extern "C" void func_800B8868(uint8_t* rdram, xlate_context* ctx) {
    const float pose[kPoseValues] = {ctx->f12.fl,
                                     ctx->f14.fl,
                                     arg_float(ctx, 2),
                                     arg_float(ctx, 3),
                                     stack_float(rdram, ctx, 0),
                                     stack_float(rdram, ctx, 1)};
    for (uint32_t i = 0; i < kPoseValues; i++) {
        xlate::write(rdram, kState, T::pose, i, pose[i]);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B8868, 0x3C, func_800B8868);

// Gives the pose last stored by func_800B8868, which can lag behind the outputs when func_800B8368
// is told to skip the camera.
extern "C" void func_800B87D0(uint8_t* rdram, xlate_context* ctx) {
    copy_out(rdram, ctx, T::pose);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B87D0, 0x44, func_800B87D0);

// Gives the current curve outputs, whether or not they were passed on as the camera pose.
extern "C" void func_800B878C(uint8_t* rdram, xlate_context* ctx) {
    copy_out(rdram, ctx, T::outputs);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B878C, 0x44, func_800B878C);

extern "C" void func_800B8814(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t m = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame + 0x10);
    auto out = [&](uint32_t j) { return float_word(xlate::read(rdram, kState, T::outputs, j)); };
    stack.set_argument(rdram, 0, float_word(1.0f));
    for (uint32_t k = 0; k < 3; k++) {
        stack.set_argument(rdram, 1 + k, out(3 + k));
    }
    // Outputs 0 to 2 go before the 1.0 and outputs 3 to 5 after it. func_800B8A04 passes its pose
    // to the same function with the two halves the other way round, so the orders are not
    // interchangeable.
    call(func_8001C4F0, rdram, ctx, m, out(0), out(1), out(2));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B8814, 0x54, func_800B8814);

// Turns the stored pose into an eye point and a target point for the given record. A matrix is
// built from the pose, two local points are sent through it, and the results are kept in the
// transition state.
extern "C" void func_800B8A04(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const StackFrame stack(ctx, kCameraFrame);
    // The matrix lives in this function's stack frame, so its address is good only until the
    // function returns.
    const uint32_t m = stack.at(kCameraMatrix);
    auto pose = [&](uint32_t i) { return float_word(xlate::read(rdram, kState, T::pose, i)); };
    stack.set_argument(rdram, 0, float_word(1.0f));
    for (uint32_t k = 0; k < 3; k++) {
        stack.set_argument(rdram, 1 + k, pose(k));
    }
    call(func_8001C4F0, rdram, ctx, m, pose(3), pose(4), pose(5));
    auto transform = [&](float z, auto field) {
        for (uint32_t k = 0; k < 3; k++) {
            stack.set_argument(rdram, k, xlate::address_of(kState, field[k]));
        }
        call(func_80013950, rdram, ctx, m, float_word(0.0f), float_word(0.0f), float_word(z));
    };
    // The local point (0, 0, 500) becomes the target and the origin becomes the eye, so the view
    // runs along the matrix's z axis.
    transform(kTargetDistance, T::target);
    transform(0.0f, T::eye);
    auto at = [&](auto field, uint32_t k) { return float_word(xlate::read(rdram, kState, field, k)); };
    for (uint32_t k = 0; k < 3; k++) {
        // The stack slots held output addresses during the transforms and are reused here for the
        // target's values, so this must come after both.
        stack.set_argument(rdram, k, at(T::target, k));
    }
    call(func_80006860, rdram, ctx, record, at(T::eye, 0), at(T::eye, 1), at(T::eye, 2));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B8A04, 0x10C, func_800B8A04);

// Slides the camera depth towards the current screen's value with growing speed. At 1 tick per
// call the velocity goes 2, 4, 6 and the progress -2, -6, -12; after 19 calls it is -380, and the
// 20th reaches -420 and finishes.
extern "C" void func_800B88A4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame + 8);
    // The wanted depth comes back in f0, so it is taken from the context right after the call.
    func_8009976C(rdram, ctx);
    const float v = ctx->f0.fl;
    const uint32_t ease = kDepthEase.address;
    // Despite its name, this field holds the depth where the ease began. It changes to v on
    // arrival, and equality with v means there is nothing to do.
    const float o = xlate::read(rdram, ease, DepthEase::target);
    if (v == o) {
        return;
    }
    const int32_t e = xlate::read(rdram, kFrameTicks.address, FrameTicks::ticks);
    // The velocity grows by twice the ticks per call, so with a steady frame rate it reaches ten
    // times the ticks at the start of the sixth call. The sound therefore comes shortly after the
    // movement begins.
    if (xlate::read(rdram, ease, DepthEase::velocity) >= 10 * e &&
        xlate::read(rdram, ease, DepthEase::sound_played) == 0) {
        ease_sound(rdram, ctx, v);
    }
    const int32_t velocity = xlate::read(rdram, ease, DepthEase::velocity) + 2 * e;
    const int32_t progress = xlate::read(rdram, ease, DepthEase::progress) - velocity;
    xlate::write(rdram, ease, DepthEase::velocity, velocity);
    xlate::write(rdram, ease, DepthEase::progress, progress);
    // The final step usually overshoots, so the depth is set to v itself instead of being
    // computed. The counters and the sound flag are cleared for the next ease.
    if (progress < kEaseEnd) {
        xlate::write(rdram, ease, DepthEase::target, v);
        xlate::write(rdram, kCameraDepth.address, CameraDepth::z, v);
        xlate::write(rdram, ease, DepthEase::velocity, 0);
        xlate::write(rdram, ease, DepthEase::progress, 0);
        xlate::write(rdram, ease, DepthEase::sound_played, 0);
    } else {
        // Both progress and span are negative, which gives a positive fraction. From -768 to -384
        // with progress -110, the move is 384 * 110 / 384 = 110, so the depth is -658.
        const float moved = (v - o) * static_cast<float>(progress) / kEaseSpan;
        xlate::write(rdram, kCameraDepth.address, CameraDepth::z, moved + o);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B88A4, 0x160, func_800B88A4);
