// The pair camera frames the participants of player slots 0 and 1. Their
// distance picks the zoom, a cue or the animations pick a numbered shot,
// the shot places the wanted eye, and a wide swing is halved each frame.
#include "camera_steps.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/entities.h"
#include "game/match/camera_records.h"
#include "game/match/match_camera.h"
#include "game/match/outcomes.h"
#include "game/rom_data.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::camera_steps;

namespace {

constexpr uint32_t kChoice = kCameraChoice.address;
// The bit func_800A7AD0 returns for action 0x07 when its per_action flag is set.
constexpr int32_t kFacingMode = 0x10;
constexpr int32_t kDrawnShots = 5;
// Together with kDrawnShots this limits drawn shots to 7 through 11.
constexpr int32_t kFirstDrawnShot = 7;
constexpr int32_t kFacingShot = 13;
// Has no placement of its own and falls to the standard shot. Its use is that it is not below
// kFixedShots, so the goal follows every frame.
constexpr int32_t kWanderShot = 19;
constexpr int32_t kFixedShots = 4; // from this shot on the goal follows every frame
constexpr float kCutDistance = 80.0f;

// dx, dy and dz are absolute, so the sign of a direction has to come from p0 and p1. `outside` is
// true as soon as either participant is out of the square.
struct Pair {
    engine::Vec3 p0, p1;
    float dx, dy, dz;
    bool outside;
};

// Eye first, then target, in the order that set_goal and set_current are given the six values.
struct Shot {
    float ex, ey, ez;
    float tx, ty, tz;
};

bool in_square(uint8_t* rdram, xlate_context* ctx, float x, float z) {
    ctx->f12.fl = x;
    ctx->f14.fl = z;
    func_8000CCBC(rdram, ctx);
    return static_cast<uint32_t>(ctx->r2) != 0;
}

// A drawn 23 gives 23 % 5 + 7 = 10. The range holds only for a value that is not negative.
int32_t draw_shot(uint8_t* rdram, xlate_context* ctx) {
    return static_cast<int32_t>(call(func_80011BF0, rdram, ctx)) % kDrawnShots + kFirstDrawnShot;
}

// The zoom the distance asks for; far apart, the target moves to the ring's
// middle.
float zoom_wanted(const uint8_t* rdram, const Pair& pair, Shot& shot) {
    const bool across =
        rom_double(rdram, rom::kPairSpanFactor) * static_cast<double>(pair.dx) > static_cast<double>(pair.dz);
    // The longer side, weighed by the ROM factor, is measured in steps of 50. A span of 200 gives
    // 4 and a near zoom of 2 or 4 by height difference; 600 gives 12 and zoom 8; 700 gives 14 and
    // zoom 17.
    const float ratio = (across ? pair.dx : pair.dz) / 50.0f;
    if (ratio < 5.0f) {
        return static_cast<double>(pair.dy) < rom_double(rdram, rom::kPairHeightLimit) ? 2.0f : 4.0f;
    }
    if (ratio < 13.0f) {
        return 8.0f;
    }
    shot.tx = 0.0f;
    shot.ty = 150.0f;
    shot.tz = 0.0f;
    return 17.0f;
}

// With code 8 the drawn shot stands only when a participant asks for the
// facing shot, which then keeps the angle between them.
int32_t facing_shot(uint8_t* rdram, xlate_context* ctx, const Pair& pair, int32_t s) {
    const auto m0 = static_cast<int16_t>(call(func_800A7AD0, rdram, ctx, 0u));
    const auto m1 = static_cast<int16_t>(call(func_800A7AD0, rdram, ctx, 1u));
    if (((m0 | m1) & kFacingMode) == 0) {
        return 0;
    }
    // If both ask, the first participant wins and sets the sign of the x difference. The angle is
    // stored even when the drawn shot is not 10 and shot 13 is not taken.
    const bool from_first = (m0 & kFacingMode) != 0;
    const float across = from_first ? pair.p0.x - pair.p1.x : pair.p1.x - pair.p0.x;
    xlate::write(rdram, kCamera, CameraRecord::facing_angle, angle_of(rdram, ctx, across, -pair.dz));
    xlate::write(rdram, kCamera, CameraRecord::facing_from_first, from_first ? 1 : 0);
    return s == 10 ? kFacingShot : s;
}

// A shot taken up afresh from the animations' camera codes.
int32_t new_animation_shot(uint8_t* rdram, xlate_context* ctx, const Pair& pair, int32_t code) {
    // Gives shots 15 to 18 and leaves last_drawn_shot untouched.
    if (code == 9) {
        return static_cast<int32_t>(call(func_80011BF0, rdram, ctx)) % 4 + 15;
    }
    if (code >= 10) {
        return 0;
    }
    const int32_t last = xlate::read(rdram, kChoice, CameraChoice::last_drawn_shot);
    int32_t s = draw_shot(rdram, ctx);
    // Redraws until the shot differs from the last one, so two draws in a row do not look alike.
    // The new shot is remembered even if the distance test below then turns it down for shot 0.
    while (s == last) {
        s = draw_shot(rdram, ctx);
    }
    xlate::write(rdram, kChoice, CameraChoice::last_drawn_shot, s);
    if (code == 8) {
        xlate::write(rdram, kChoice, CameraChoice::shot, s);
        return facing_shot(rdram, ctx, pair, s);
    }
    const float d = planar_distance(rdram, ctx, pair.dx, pair.dz);
    return static_cast<double>(d) <= rom_double(rdram, rom::kPairShotDistance) ? s : 0;
}

void count_frames(uint8_t* rdram, bool same) {
    const int32_t frames = xlate::read(rdram, kCamera, CameraRecord::shot_frames);
    xlate::write(rdram, kCamera, CameraRecord::shot_frames, same ? frames + 1 : 0);
}

// A cue comes first, then the animations' codes. Once a shot is held it stays until both codes are
// 0, even if the codes change meanwhile.
int32_t choose_shot(uint8_t* rdram, xlate_context* ctx, const Pair& pair, int16_t cue) {
    const bool held = xlate::read(rdram, kChoice, CameraChoice::shot_held) != 0;
    const int32_t current = xlate::read(rdram, kChoice, CameraChoice::shot);
    // Any nonzero cue ends up here. One that carries just the snap bit therefore selects and holds
    // shot 0.
    if (cue != 0) {
        const int32_t s = cue & xlate::bits(CueBits::shot);
        const bool same = held && current == s;
        count_frames(rdram, same);
        xlate::write(rdram, kChoice, CameraChoice::shot_held, 1);
        return s;
    }
    // The two codes are merged bit by bit, so 8 from one participant and 1 from the other are
    // handled as code 9.
    const auto code = static_cast<int32_t>(call(func_80009728, rdram, ctx, 0u) | call(func_80009728, rdram, ctx, 1u));
    if (code == 0) {
        xlate::write(rdram, kChoice, CameraChoice::shot_held, 0);
        return 0;
    }
    if (held) {
        count_frames(rdram, true);
        return current;
    }
    xlate::write(rdram, kChoice, CameraChoice::shot_held, 1);
    count_frames(rdram, false);
    return new_animation_shot(rdram, ctx, pair, code);
}

void set_eye(Shot& w, float x, float y, float z) {
    w.ex = x;
    w.ey = y;
    w.ez = z;
}

float side(float v, float far) {
    return v >= 0.0f ? far : -far;
}

// Shot 12 close in: low under a high target, and after 40 frames a new
// drawn shot for the next frame.
void close_shot(uint8_t* rdram, xlate_context* ctx, const Pair& pair, Shot& w) {
    w.ex = w.tx + 10.0f;
    if (pair.outside) {
        w.ey = 400.0f;
        w.ez = w.tz + 100.0f;
        return;
    }
    w.ey = 180.0f - w.ty;
    // A target at height 130 gives an eye height of 50, which is kept, with the eye 170 behind. A
    // target at 100 gives 80, which is not low enough, so the eye goes to 400 instead.
    if (w.ey < 60.0f) {
        w.ez = w.tz + 300.0f - w.ty;
    } else {
        w.ey = 400.0f;
        w.ez = w.tz + 100.0f;
    }
    if (xlate::read(rdram, kCamera, CameraRecord::shot_frames) > 40) {
        // This write lasts into the next frame because the main routine stores its own shot before
        // placing it. A held animation shot then continues with the drawn one, while a repeated
        // cue for 12 selects 12 again and restarts the count.
        xlate::write(rdram, kChoice, CameraChoice::shot, draw_shot(rdram, ctx));
    }
}

void standard_shot(uint8_t* rdram, xlate_context* ctx, Shot& w) {
    if (in_square(rdram, ctx, w.tx, w.tz)) {
        const double f = rom_double(rdram, rom::kPairCentring);
        w.tx = static_cast<float>(static_cast<double>(w.tx) * f);
        w.tz = static_cast<float>(static_cast<double>(w.tz) * f);
    }
    const float zoom = xlate::read(rdram, kCamera, CameraRecord::zoom);
    // Uses the zoom already smoothed in this frame: at zoom 8 the eye is 620 high and 990 behind
    // the target.
    w = {w.tx, 40.0f * zoom + 300.0f, w.tz + 350.0f + 80.0f * zoom, w.tx, w.ty, w.tz};
}

void place_shot_one_to_eleven(const Pair& pair, int32_t s, Shot& w) {
    const bool out = pair.outside;
    switch (s) {
        case 1:
            set_eye(w, w.tx - 380.0f, 300.0f, w.tz + 380.0f);
            break;
        case 2:
            set_eye(w, w.tx - 600.0f, 500.0f, w.tz + 600.0f);
            break;
        case 3:
            set_eye(w, w.tx - 700.0f, 800.0f, w.tz + 700.0f);
            break;
        case 4:
            set_eye(w, w.tx - 100.0f, out ? 400.0f : 130.0f, w.tz + 300.0f);
            break;
        case 6:
            set_eye(w, 250.0f, 350.0f, 250.0f);
            break;
        case 7:
            set_eye(w, w.tx + 100.0f, w.ty + 300.0f, w.tz + 200.0f);
            break;
        case 8:
            set_eye(w, w.tx + 400.0f, out ? 300.0f : 200.0f, w.tz);
            break;
        case 9:
            set_eye(w, w.tx - 400.0f, out ? 300.0f : 150.0f, w.tz + 100.0f);
            break;
        case 10:
            set_eye(w, w.tx, out ? 400.0f : 130.0f, w.tz + 300.0f);
            break;
        // Stands for 11 alone, since place_shot handles shot 5 before coming here.
        default: // 11
            set_eye(w, w.tx, out ? 400.0f : 700.0f - w.ty, w.tz + 100.0f);
            break;
    }
}

void place_shot_thirteen_to_eighteen(uint8_t* rdram, xlate_context* ctx, const Pair& pair, int32_t s, Shot& w) {
    if (s == 13) {
        // The angle is the one facing_shot stored last. A cue that asks for 13 does not renew it.
        const float a = xlate::read(rdram, kCamera, CameraRecord::facing_angle);
        w.ex = w.tx + 300.0f * sine(rdram, ctx, a);
        w.ey = pair.outside ? 400.0f : 130.0f;
        w.ez = w.tz - 300.0f * cosine(rdram, ctx, a);
    } else if (s == 14) {
        // Frames slot 1 alone, with z negated as in the main routine's target; the eye stays 20
        // from the target along z.
        w = {pair.p1.x, 50.0f - pair.p1.y, 50.0f - pair.p1.z, pair.p1.x, pair.p1.y, 30.0f - pair.p1.z};
    } else if (s == 15) {
        w.ex = w.ty >= 230.0f ? w.tx + 200.0f : w.tx;
        w.ey = w.ty >= 230.0f ? 120.0f : 400.0f;
        w.ez = w.ty >= 230.0f ? w.tz + 200.0f : w.tz + 400.0f;
    } else if (s == 16) {
        set_eye(w, w.tx, w.ty + 400.0f, w.tz + 200.0f);
    } else if (s == 17) {
        w.ex = w.tz >= 0.0f ? 0.0f : side(w.tx, 430.0f);
        w.ey = 150.0f;
        w.ez = w.tz >= 0.0f ? 430.0f : 0.0f;
    } else if (w.ty >= 230.0f) { // 18
        set_eye(w, side(w.tx, 430.0f), 600.0f, side(w.tz, 430.0f));
    } else {
        set_eye(w, side(w.tx, 480.0f), 120.0f, w.tz + 150.0f);
    }
}

// The wanted eye of shot s (and the target where the shot moves it).
void place_shot(uint8_t* rdram, xlate_context* ctx, const Pair& pair, int32_t s, Shot& w) {
    if (s == 5) {
        w = {-500.0f, 500.0f, -500.0f, 0.0f, 200.0f, 0.0f};
        // Sets the current camera as well as the wanted one, so this shot is a jump and not a
        // glide. It has to come before swing, which starts from the current angle.
        set_current(rdram, {w.ex, w.ey, w.ez, w.tx, w.ty, w.tz});
    } else if (s == 12) {
        close_shot(rdram, ctx, pair, w);
    } else if (s >= 1 && s <= 11) {
        place_shot_one_to_eleven(pair, s, w);
    } else if (s >= 13 && s <= 18) {
        place_shot_thirteen_to_eighteen(rdram, ctx, pair, s, w);
    } else {
        standard_shot(rdram, ctx, w);
    }
}

// A wide turn from the current camera is halved; a camera that rests with
// no shot starts wandering.
void swing(uint8_t* rdram, xlate_context* ctx, Shot& w) {
    const float now = current_angle(rdram, ctx);
    const float wanted = wrap(rdram, ctx, angle_of(rdram, ctx, w.ex - w.tx, w.ez - w.tz));
    const float diff = wrapped_difference(rdram, now - wanted, rom::kPairSwingWrap);
    if (static_cast<double>(absolute(diff)) > rom_double(rdram, rom::kPairSwingThreshold)) {
        // With wanted at 1.0 and the camera 0.8 past it, the eye is placed at 1.4. The radius and
        // height stay as the shot set them, so only the direction lags.
        const float a = wanted + diff * 0.5f;
        const float r = planar_distance(rdram, ctx, w.ex - w.tx, w.ez - w.tz);
        w.ex = w.tx + r * sine(rdram, ctx, a);
        w.ez = w.tz + r * cosine(rdram, ctx, a);
    } else if (now != 0.0f && xlate::read(rdram, kChoice, CameraChoice::shot) == 0) {
        // The main routine reads the shot again after this call, so the goal already follows in
        // the same frame.
        xlate::write(rdram, kChoice, CameraChoice::shot, kWanderShot);
    }
}

Pair pair_of(uint8_t* rdram, xlate_context* ctx) {
    Pair pair{point(rdram, 0), point(rdram, 1), 0.0f, 0.0f, 0.0f, false};
    pair.dx = absolute(pair.p0.x - pair.p1.x);
    pair.dy = absolute(pair.p0.y - pair.p1.y);
    pair.dz = absolute(pair.p0.z - pair.p1.z);
    pair.outside = !in_square(rdram, ctx, pair.p0.x, pair.p0.z) || !in_square(rdram, ctx, pair.p1.x, pair.p1.z);
    return pair;
}

} // namespace

// The order matters: zoom_wanted may move the target, so it needs the midpoint first; the shot is
// stored before place_shot and swing, which may both replace it; and the goal is decided last,
// from the shot they leave.
extern "C" void func_8009C308(uint8_t* rdram, xlate_context* ctx) {
    const auto cue = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCameraFrame);
    const Pair pair = pair_of(rdram, ctx);
    Shot w{0.0f,
           0.0f,
           0.0f,
           (pair.p0.x + pair.p1.x) * 0.5f,
           (pair.p0.y + pair.p1.y) * 0.5f,
           -(pair.p0.z + pair.p1.z) * 0.5f};
    const float wanted = zoom_wanted(rdram, pair, w);
    const bool snap = (cue & xlate::bits(CueBits::snap)) != 0;
    const float zoom = xlate::read(rdram, kCamera, CameraRecord::zoom);
    // Closes a tenth of the gap each frame, from 4 towards 8 by way of 4.4, unless the cue snaps
    // it there at once.
    xlate::write(rdram, kCamera, CameraRecord::zoom, snap ? wanted : zoom - (zoom - wanted) / 10.0f);
    const int32_t s = choose_shot(rdram, ctx, pair, cue);
    xlate::write(rdram, kChoice, CameraChoice::shot, s);
    place_shot(rdram, ctx, pair, s, w);
    swing(rdram, ctx, w);
    // For shots below 4 the old goal stands until the wanted eye is 80 or more away on the ground
    // plane, so small movements do not shift the camera.
    const bool far = planar_distance(rdram, ctx, current(rdram, 0) - w.ex, current(rdram, 2) - w.ez) >= kCutDistance;
    if (xlate::read(rdram, kChoice, CameraChoice::shot) >= kFixedShots || far) {
        set_goal(rdram, {w.ex, w.ey, w.ez, w.tx, w.ty, w.tz});
    }
    finish(rdram, ctx, stack, snap);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009C308, 0x116C, func_8009C308);
