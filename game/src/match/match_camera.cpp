// The match camera keeps z negated; the store turns it back for the eye and
// target the projection reads. The approach moves a value a tenth of the way
// to its goal each frame and snaps once the step is below the threshold.
#include "game/match/match_camera.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/camera_records.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;

extern "C" void func_8009BD88(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t c = kCameraRecord.address;
    const engine::Vec3 eye{ctx->f12.fl, ctx->f14.fl, -arg_float(ctx, 2)};
    const engine::Vec3 target{arg_float(ctx, 3), stack_float(rdram, ctx, 0), -stack_float(rdram, ctx, 1)};
    engine::write_vec3f(rdram, CameraRecord::eye.at(c), eye);
    engine::write_vec3f(rdram, CameraRecord::target.at(c), target);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BD88, 0x4C, func_8009BD88);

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
