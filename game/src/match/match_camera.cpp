// The match camera keeps z negated; the store turns it back for the eye and
// target the projection reads. The approach moves a value a tenth of the way
// to its goal each frame and snaps once the step is below the threshold.
// Each frame the choice runs one camera: the free camera on controller 1,
// the group camera over three or four participants, the cue camera circling
// the participant a cue names, or the pair camera.
#include "game/match/match_camera.h"

#include "camera_steps.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/camera_records.h"
#include "game/match/scene_records.h"
#include "game/rom_data.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::camera_steps;

// Eye and target arrive with z negated and are stored with z turned back: an eye z of 400 is
// written as -400. By the calling convention the six floats come in f12, f14, two integer argument
// words and two stack words, in the order eye x, y, z and target x, y, z.
extern "C" void func_8009BD88(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = kCamera;
    const engine::Vec3 eye{ctx->f12.fl, ctx->f14.fl, -arg_float(ctx, 2)};
    const engine::Vec3 target{arg_float(ctx, 3), stack_float(rdram, ctx, 0), -stack_float(rdram, ctx, 1)};
    engine::write_vec3f(rdram, CameraRecord::eye.at(c), eye);
    engine::write_vec3f(rdram, CameraRecord::target.at(c), target);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BD88, 0x4C, func_8009BD88);

// Takes two addresses, goal then current, and changes only the current value. From 100 towards 0
// the first steps give 90 and 81, as long as the step is not below the threshold. Without the snap
// the value would only creep closer; as the test is on the step, the snap comes once the gap is
// under ten times the threshold.
extern "C" void func_8009BEBC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t goal = arg(ctx, 0);
    const uint32_t current = arg(ctx, 1);
    const float g = xlate::rd_f32(rdram, goal);
    const float c = xlate::rd_f32(rdram, current);
    const float step = (c - g) / 10.0f;
    const float size = step < 0.0f ? -step : step;
    if (static_cast<double>(size) >= xlate::rd_f64(rdram, rom::kCameraSnapThreshold.address)) {
        xlate::wr_f32(rdram, current, c - step);
    } else {
        xlate::wr_f32(rdram, current, g);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BEBC, 0x50, func_8009BEBC);

// Brings an angle into 0 to one turn by whole turns: 2.5 turns become 0.5 and -0.25 becomes 0.75.
// Exactly one turn stays as it is. The loops take one pass per turn, so the angle passed in should
// be near the range. The result goes out in f0.
extern "C" void func_8009BF0C(uint8_t* rdram, xlate_context* ctx) {
    const double turn = xlate::rd_f64(rdram, rom::kCameraTurn.address);
    float a = ctx->f12.fl;
    while (static_cast<double>(a) > turn) {
        a = static_cast<float>(static_cast<double>(a) - turn);
    }
    while (a < 0.0f) {
        a = static_cast<float>(static_cast<double>(a) + turn);
    }
    ctx->f0.fl = a;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BF0C, 0x74, func_8009BF0C);

namespace {

constexpr float kZoomSteps = 10.0f;
constexpr float kCutDistance = 80.0f;
constexpr float kHeightStep = 40.0f;
constexpr float kFallbackSpread = 9.0f;
constexpr int32_t kGroupCue = 32;
constexpr int32_t kCueCameraFrom = 20;

int16_t cue_of(const uint8_t* rdram) {
    return xlate::read(rdram, kCamera, CameraRecord::cue);
}

bool filled(const uint8_t* rdram, uint32_t slot) {
    return xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::selection[slot]) >= 0;
}

struct Spread {
    float min_x, max_x, min_z, max_z, sum_y;
    int32_t count;
};

Spread spread_of_participants(const uint8_t* rdram) {
    Spread s{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0};
    for (uint32_t slot = 0; slot < engine::kPositions; slot++) {
        if (!filled(rdram, slot)) {
            continue;
        }
        const engine::Vec3 p = point(rdram, slot);
        // The first filled slot sets all four bounds. Starting from the zeros instead would
        // stretch the box to the origin whenever the participants all stand on one side of it.
        if (s.count == 0 || p.x < s.min_x) {
            s.min_x = p.x;
        }
        if (s.count == 0 || p.x > s.max_x) {
            s.max_x = p.x;
        }
        if (s.count == 0 || p.z < s.min_z) {
            s.min_z = p.z;
        }
        if (s.count == 0 || p.z > s.max_z) {
            s.max_z = p.z;
        }
        s.sum_y += p.y;
        s.count++;
    }
    return s;
}

} // namespace

extern "C" void func_8009BF80(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCameraFrame);
    const Spread s = spread_of_participants(rdram);
    float centre_x = (s.min_x + s.max_x) * 0.5f;
    // The negative half gives the centre in the camera's negated z: bounds of 100 and 300 give
    // -200.
    float centre_z = (s.min_z + s.max_z) * -0.5f;
    float height = s.sum_y / static_cast<float>(s.count);
    const double across = rom_double(rdram, rom::kGroupSpanFactor) * static_cast<double>(absolute(s.max_x - s.min_x));
    const double deep = static_cast<double>(absolute(s.max_z - s.min_z));
    float spread = static_cast<float>(across > deep ? across : deep) / 100.0f;
    if (spread >= kFallbackSpread) {
        centre_x = 0.0f;
        centre_z = 0.0f;
        height = 150.0f;
        spread = 14.0f;
    }
    float zoom = xlate::read(rdram, kCamera, CameraRecord::zoom);
    // The zoom moves a tenth of the way each frame, so 4 with a spread of 6 gives 4.2. A zoom of 4
    // would put the wanted eye at height 460 and 800 from the centre along z.
    zoom += (spread - zoom) / kZoomSteps;
    xlate::write(rdram, kCamera, CameraRecord::zoom, zoom);
    const float eye_y = 40.0f * zoom + 300.0f;
    const float eye_z = centre_z + 400.0f + 100.0f * zoom;
    // A dead band: the goal stays put until the wanted eye is 80 or more away from the current one
    // on the ground plane, so small movements do not disturb the camera. The target height is
    // carried over unchanged, because it has its own band of 40 below.
    if (planar_distance(rdram, ctx, current(rdram, 0) - centre_x, current(rdram, 2) - eye_z) >= kCutDistance) {
        const float target_y = xlate::read(rdram, kCamera, CameraRecord::goal[4]);
        set_goal(rdram, {centre_x, eye_y, eye_z, centre_x, target_y, centre_z});
    }
    const float target_y = height - 10.0f * zoom;
    if (absolute(current(rdram, 4) - target_y) >= kHeightStep) {
        xlate::write(rdram, kCamera, CameraRecord::goal[4], target_y);
    }
    finish(rdram, ctx, stack, false);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BF80, 0x388, func_8009BF80);

extern "C" void func_8009BDD4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    if (xlate::read(rdram, kCameraChoice.address, CameraChoice::mode) == 0) {
        func_8009D474(rdram, ctx);
        return;
    }
    const int16_t count = xlate::read(rdram, kMatchScene.address, MatchScene::participant_count);
    const int16_t cue = cue_of(rdram);
    const int32_t shot = cue & xlate::bits(CueBits::shot);
    int16_t cue_ran = 0;
    // With three or more participants a shot code below 32 leaves the group camera running. From
    // 32 on the choice falls through to the cue camera if the cue names a participant, and
    // otherwise to the pair camera.
    if (count >= 3 && shot < kGroupCue) {
        func_8009BF80(rdram, ctx);
    } else if (shot >= kCueCameraFrom && (cue & xlate::bits(CueBits::participant)) != 0) {
        // No cue camera ran in the last choice, so this is the first frame of a cue, even if its
        // code equals the one before. The flag is written to the record, and the call below reads
        // it back from there.
        if (xlate::read(rdram, kCamera, CameraRecord::cue_ran) == 0) {
            xlate::write(rdram, kCamera, CameraRecord::cue,
                         static_cast<int16_t>(cue | xlate::bits(CueBits::first_frame)));
        }
        call(func_8009D750, rdram, ctx, widened(cue_of(rdram)));
        // The cue lasts for one frame and must be written again for the next one. The group and
        // pair cameras leave cue_ran at 0, which makes the next cue a first frame again.
        xlate::write(rdram, kCamera, CameraRecord::cue, int16_t{0});
        cue_ran = 1;
    } else {
        call(func_8009C308, rdram, ctx, widened(cue));
    }
    xlate::write(rdram, kCamera, CameraRecord::cue_ran, cue_ran);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BDD4, 0xE8, func_8009BDD4);

namespace {

constexpr int32_t kStickDeadZone = 5;
constexpr float kYawPerStick = -2000.0f;
constexpr float kLowestEye = 120.0f;
constexpr uint8_t kLightTop = 255;

int32_t stick(int8_t v) {
    return v >= -kStickDeadZone && v <= kStickDeadZone ? 0 : v;
}

// One lighting byte up or down by a held pair of the d-pad, within 0..255.
uint8_t stepped(uint8_t v, uint16_t held, engine::PadButtons up, engine::PadButtons down) {
    // Stops at 255 instead of wrapping to 0, as the second test stops at 0. Both buttons together
    // cancel out, except at 255, where only the step down happens and gives 254.
    if ((held & xlate::bits(up)) != 0 && v != kLightTop) {
        v++;
    }
    if ((held & xlate::bits(down)) != 0 && v != 0) {
        v--;
    }
    return v;
}

// D-pad up and down step one lighting byte, right and left the other.
void step_lights(uint8_t* rdram, uint16_t held) {
    using engine::PadButtons;
    const uint32_t c = kSceneCounters.address;
    const uint8_t b = xlate::read(rdram, c, SceneCounters::light_b);
    xlate::write(rdram, c, SceneCounters::light_b, stepped(b, held, PadButtons::up, PadButtons::down));
    const uint8_t a = xlate::read(rdram, c, SceneCounters::light_a);
    xlate::write(rdram, c, SceneCounters::light_a, stepped(a, held, PadButtons::right, PadButtons::left));
}

// Without C-left the stick turns the orbit and raises the eye; with it the
// stick moves the centre along the view.
void steer_orbit(uint8_t* rdram, xlate_context* ctx, uint16_t held, float sx, float sy) {
    const uint32_t f = kFreeCamera.address;
    const float yaw = xlate::read(rdram, f, FreeCamera::yaw);
    if ((held & xlate::bits(engine::PadButtons::c_left)) == 0) {
        xlate::write(rdram, f, FreeCamera::yaw, yaw + sx / kYawPerStick);
        const float height = xlate::read(rdram, f, FreeCamera::eye_height) + sy / 10.0f;
        xlate::write(rdram, f, FreeCamera::eye_height, height < kLowestEye ? kLowestEye : height);
        return;
    }
    const float c = cosine(rdram, ctx, yaw);
    const float s = sine(rdram, ctx, yaw);
    // At yaw 0 the eye stands off along z, and a stick of (0, 50) lowers centre_z by 5, straight
    // away from an eye at a positive radius. The sine and cosine turn this move with the yaw.
    xlate::write(rdram, f, FreeCamera::centre_x,
                 xlate::read(rdram, f, FreeCamera::centre_x) - (c * sx + s * sy) / 10.0f);
    xlate::write(rdram, f, FreeCamera::centre_z,
                 xlate::read(rdram, f, FreeCamera::centre_z) - (c * sy - s * sx) / 10.0f);
}

} // namespace

extern "C" void func_8009D474(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCameraFrame);
    const uint32_t pad = engine::kPadRecordBlock.at(0);
    const uint16_t held = xlate::read(rdram, pad, engine::PadRecord::held);
    const auto sx = static_cast<float>(stick(xlate::read(rdram, pad, engine::PadRecord::stick_x)));
    const auto sy = static_cast<float>(stick(xlate::read(rdram, pad, engine::PadRecord::stick_y)));
    steer_orbit(rdram, ctx, held, sx, sy);
    step_lights(rdram, held);
    const uint32_t f = kFreeCamera.address;
    const float yaw = xlate::read(rdram, f, FreeCamera::yaw);
    const float radius = xlate::read(rdram, f, FreeCamera::radius);
    const float ks = radius * sine(rdram, ctx, yaw);
    const float kc = radius * cosine(rdram, ctx, yaw);
    xlate::write(rdram, f, FreeCamera::radius_sine, ks);
    xlate::write(rdram, f, FreeCamera::radius_cosine, kc);
    const float cx = xlate::read(rdram, f, FreeCamera::centre_x);
    const float cz = xlate::read(rdram, f, FreeCamera::centre_z);
    store(rdram, ctx, stack,
          {cx + ks, xlate::read(rdram, f, FreeCamera::eye_height), cz + kc,
           cx + xlate::read(rdram, f, FreeCamera::offset_x), xlate::read(rdram, f, FreeCamera::target_height),
           cz + xlate::read(rdram, f, FreeCamera::offset_z)});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009D474, 0x2DC, func_8009D474);

namespace {

constexpr int32_t kRandomCue = 26;
constexpr int32_t kRandomCues = 6;
constexpr int32_t kOrbitShots[] = {31, 32};

int32_t random_below(uint8_t* rdram, xlate_context* ctx, int32_t n) {
    return static_cast<int32_t>(call(func_80011BF0, rdram, ctx)) % n;
}

float heading(const uint8_t* rdram, uint32_t slot) {
    const uint32_t bone_0 = engine::CharacterBones::bones.at(engine::kCharacterBones.at(slot), 0);
    return xlate::read(rdram, bone_0, engine::BoneRecord::heading);
}

float factor_of_heading(const uint8_t* rdram, uint32_t factor, float degrees) {
    return static_cast<float>(rom_double(rdram, rom::kCueShotFactors, factor) * static_cast<double>(degrees));
}

// A new cue code picks the shot (26 any of 20..25, 20 and 23 sometimes 26)
// and where the orbit starts.
void start_cue_shot(uint8_t* rdram, xlate_context* ctx, int32_t code, uint32_t slot, float now) {
    const uint32_t c = kCueCamera.address;
    // The code is remembered, not the shot: after code 26 draws shot 22, a comparison with the
    // shot would start a new one on every frame.
    xlate::write(rdram, c, CueCamera::last_code, code);
    int32_t shot = code;
    if (code == kRandomCue) {
        shot = random_below(rdram, ctx, kRandomCues) + kCueCameraFrom;
    }
    // One time in five these two shots become 26, also when they were drawn for code 26. For that
    // code it is the only way to shot 26: 2 of 6 draws times 1 of 5, or 1 in 15 if the draws are
    // even.
    if ((shot == 20 || shot == 23) && random_below(rdram, ctx, 5) == 0) {
        shot = kRandomCue;
    }
    xlate::write(rdram, c, CueCamera::shot, shot);
    float orbit = now;
    // Shots 31 and 32 start from the camera's present angle, so they begin without a jump. The
    // others start at a random quarter turn less the participant's heading: a draw of 90 and a
    // heading of 30 give 60, which is then multiplied by the ROM factor.
    if (shot != kOrbitShots[0] && shot != kOrbitShots[1]) {
        const auto q = static_cast<float>(random_below(rdram, ctx, 4) * 90);
        const double turned = rom_double(rdram, rom::kCueHeadingFactor) * static_cast<double>(q - heading(rdram, slot));
        orbit = wrap(rdram, ctx, static_cast<float>(turned));
    }
    xlate::write(rdram, kCamera, CameraRecord::orbit_angle, orbit);
}

// The orbit's move of this frame by shot; returns the target height.
float move_orbit(uint8_t* rdram, xlate_context* ctx, int32_t shot, uint32_t slot, float y) {
    float orbit = xlate::read(rdram, kCamera, CameraRecord::orbit_angle);
    float h = y;
    if (shot == kOrbitShots[0] || shot == kOrbitShots[1]) {
        h = y + 20.0f;
        orbit =
            wrap(rdram, ctx, static_cast<float>(static_cast<double>(orbit) + rom_double(rdram, rom::kCueOrbitStep)));
    } else if (shot == 33) {
        // Computed anew from the heading each frame, so the camera turns with the participant, as
        // it does for 34 and 35. Shots not named in this chain keep the angle they started with.
        orbit = wrap(rdram, ctx, factor_of_heading(rdram, 1, -heading(rdram, slot)));
    } else if (shot == 34) {
        h = y + 40.0f;
        orbit = wrap(rdram, ctx, factor_of_heading(rdram, 0, 30.0f - heading(rdram, slot)));
    } else if (shot == 35) {
        orbit = wrap(rdram, ctx, factor_of_heading(rdram, 2, -heading(rdram, slot)));
    }
    xlate::write(rdram, kCamera, CameraRecord::orbit_angle, orbit);
    return h;
}

float shot_table(const uint8_t* rdram, const rom::RomData& table, int32_t shot) {
    // Entries are signed 16-bit and begin at the first cue shot: the shot three after it is 6
    // bytes in. A lower shot would read before the table.
    const uint32_t at = table.address + static_cast<uint32_t>(2 * (shot - static_cast<int32_t>(rom::kFirstCueShot)));
    return static_cast<float>(xlate::rd_s16(rdram, at));
}

} // namespace

extern "C" void func_8009D750(uint8_t* rdram, xlate_context* ctx) {
    const auto cue = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCameraFrame);
    // The high byte is the participant's slot plus one, so 0x0200 names slot 1. Zero there would
    // give a slot far out of range, so func_8009BDD4 tests the participant bits before it calls
    // this.
    const auto slot = static_cast<uint32_t>((cue >> 8) - 1);
    const engine::Vec3 p = point(rdram, slot);
    const float now = current_angle(rdram, ctx);
    const int32_t code = cue & xlate::bits(CueBits::shot);
    // A repeated code carries on with its shot and angle; the first-frame flag restarts it after a
    // break.
    if (code != xlate::read(rdram, kCueCamera.address, CueCamera::last_code) ||
        (cue & xlate::bits(CueBits::first_frame)) != 0) {
        start_cue_shot(rdram, ctx, code, slot, now);
    }
    const int32_t shot = xlate::read(rdram, kCueCamera.address, CueCamera::shot);
    const float radius = shot_table(rdram, rom::kCueShotRadii, shot);
    const float eye_y = shot_table(rdram, rom::kCueShotHeights, shot);
    const float h = move_orbit(rdram, ctx, shot, slot, p.y);
    const float orbit = xlate::read(rdram, kCamera, CameraRecord::orbit_angle);
    const bool snap = (cue & xlate::bits(CueBits::snap)) != 0;
    // Without the snap bit the eye's goal goes half of the remaining way round, and the difference
    // is wrapped so that crossing the end of the turn does not send it the long way. A remaining
    // 0.4 moves it by 0.2.
    const float a = snap ? orbit : now + wrapped_difference(rdram, orbit - now, rom::kCueWrap) * 0.5f;
    set_goal(rdram, {p.x + radius * sine(rdram, ctx, a), eye_y, -p.z + radius * cosine(rdram, ctx, a), p.x, h, -p.z});
    finish(rdram, ctx, stack, snap);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009D750, 0x608, func_8009D750);
