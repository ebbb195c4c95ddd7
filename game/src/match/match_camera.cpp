// The match camera keeps z negated; the store turns it back for the eye and
// target the projection reads.
#include "game/match/match_camera.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/camera_records.h"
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
