// Steps the match cameras share: the trigonometry calls, the wrapped angle of
// the current camera, an angle difference brought into range, and the end of
// a frame's camera (the six approaches or a snap, then the store). Private to
// the camera files.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "game/match/camera_records.h"
#include "game/match/match_camera.h"
#include "game/match/scene_records.h"
#include "game/rom_data.h"
#include "game/system_library/trigonometry.h"
#include "xlate/record.h"

namespace brx::match::camera_steps {

// Room for the store's two stack arguments.
inline constexpr uint32_t kCameraFrame = 0x28;
inline constexpr uint32_t kCamera = kCameraRecord.address;

// Eye x, y, z', target x, y, z'.
struct CameraValues {
    float eye_x, eye_y, eye_z, target_x, target_y, target_z;
};

inline double rom_double(const uint8_t* rdram, const rom::RomData& data, uint32_t index = 0) {
    return xlate::rd_f64(rdram, data.address + data.element_size * index);
}

inline float float_call(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, float x) {
    ctx->f12.fl = x;
    fn(rdram, ctx);
    return ctx->f0.fl;
}
inline float sine(uint8_t* rdram, xlate_context* ctx, float a) {
    return float_call(rdram, ctx, func_8001C970, a);
}
inline float cosine(uint8_t* rdram, xlate_context* ctx, float a) {
    return float_call(rdram, ctx, func_8001CB30, a);
}
inline float square_root(uint8_t* rdram, xlate_context* ctx, float x) {
    return float_call(rdram, ctx, func_80013BF0, x);
}
inline float wrap(uint8_t* rdram, xlate_context* ctx, float a) {
    return float_call(rdram, ctx, func_8009BF0C, a);
}
// The angle whose sine and cosine point along (dx, dz').
inline float angle_of(uint8_t* rdram, xlate_context* ctx, float dx, float dz) {
    ctx->f12.fl = dx;
    ctx->f14.fl = dz;
    func_80005208(rdram, ctx);
    return ctx->f0.fl;
}
inline float planar_distance(uint8_t* rdram, xlate_context* ctx, float dx, float dz) {
    return square_root(rdram, ctx, dx * dx + dz * dz);
}

inline float current(const uint8_t* rdram, uint32_t k) {
    return xlate::read(rdram, kCamera, CameraRecord::current[k]);
}

// The wrapped angle from the current target to the current eye.
inline float current_angle(uint8_t* rdram, xlate_context* ctx) {
    const float dx = current(rdram, 0) - current(rdram, 3);
    const float dz = current(rdram, 2) - current(rdram, 5);
    return wrap(rdram, ctx, angle_of(rdram, ctx, dx, dz));
}

// Once above the upper limit the first amount is taken off, once below the
// lower limit the second is added (the four doubles of limits).
inline float wrapped_difference(const uint8_t* rdram, float d, const rom::RomData& limits) {
    if (static_cast<double>(d) > rom_double(rdram, limits, 0)) {
        return static_cast<float>(static_cast<double>(d) - rom_double(rdram, limits, 1));
    }
    if (static_cast<double>(d) < rom_double(rdram, limits, 2)) {
        return static_cast<float>(static_cast<double>(d) + rom_double(rdram, limits, 3));
    }
    return d;
}

inline void set_goal(uint8_t* rdram, const CameraValues& v) {
    const float values[kCameraValues] = {v.eye_x, v.eye_y, v.eye_z, v.target_x, v.target_y, v.target_z};
    for (uint32_t k = 0; k < kCameraValues; k++) {
        xlate::write(rdram, kCamera, CameraRecord::goal[k], values[k]);
    }
}
inline void set_current(uint8_t* rdram, const CameraValues& v) {
    const float values[kCameraValues] = {v.eye_x, v.eye_y, v.eye_z, v.target_x, v.target_y, v.target_z};
    for (uint32_t k = 0; k < kCameraValues; k++) {
        xlate::write(rdram, kCamera, CameraRecord::current[k], values[k]);
    }
}

// The eye and target to the record the projection reads.
inline void store(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, const CameraValues& v) {
    ctx->f12.fl = v.eye_x;
    ctx->f14.fl = v.eye_y;
    stack.set_argument(rdram, 0, float_word(v.target_y));
    stack.set_argument(rdram, 1, float_word(v.target_z));
    call(func_8009BD88, rdram, ctx, float_word(v.eye_x), float_word(v.eye_y), float_word(v.eye_z),
         float_word(v.target_x));
}

// A snap copies the goal into the current camera, otherwise each current
// value takes its approach step; the current camera is then stored.
inline void finish(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, bool snap) {
    for (uint32_t k = 0; k < kCameraValues; k++) {
        const uint32_t goal = xlate::address_of(kCamera, CameraRecord::goal[k]);
        const uint32_t now = xlate::address_of(kCamera, CameraRecord::current[k]);
        if (snap) {
            xlate::wr_f32(rdram, now, xlate::rd_f32(rdram, goal));
        } else {
            call(func_8009BEBC, rdram, ctx, goal, now);
        }
    }
    store(rdram, ctx, stack,
          {current(rdram, 0), current(rdram, 1), current(rdram, 2), current(rdram, 3), current(rdram, 4),
           current(rdram, 5)});
}

inline engine::Vec3 point(const uint8_t* rdram, uint32_t slot) {
    const uint32_t p = MatchScene::points.at(kMatchScene.address, slot);
    return {xlate::read(rdram, p, ParticipantPoint::x), xlate::read(rdram, p, ParticipantPoint::y),
            xlate::read(rdram, p, ParticipantPoint::z)};
}

inline float absolute(float v) {
    return v < 0.0f ? -v : v;
}

} // namespace brx::match::camera_steps
