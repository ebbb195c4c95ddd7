// The camera: the patch image's projection routine, which replaces the game's
// func_80006860 and takes its aspect ratio from the host, and the two routines
// of the main segment it ends with. The MIPS code of the first is
// game/patches/camera_patch.s; this is its translation.
#include "game/engine/camera.h"

#include <cstdio>
#include <cstdlib>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/frame_records.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/system_library/matrix_kit.h"
#include "xlate/code_registry.h"
#include "xlate/end_process.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

// The patch routine's frame and its normalisation halfword.
constexpr uint32_t kCameraFrame = 0x38;
constexpr uint32_t kCameraNormalisation = 0x28;

// Immediates of the patch code (lui), as float words: field of view in
// degrees, near and far planes, scale, and the up direction's y.
constexpr uint32_t kFovyDegrees = 0x42040000; // 33.0
constexpr uint32_t kNearPlane = 0x42C80000;   // 100.0
constexpr uint32_t kFarPlane = 0x457A0000;    // 4000.0
constexpr uint32_t kOne = 0x3F800000;         // 1.0

// The call the patch's relocation binds to the manual patch symbol. Without
// a host function there, the program was put together wrongly.
xlate_func_t* aspect_ratio_hook() {
    xlate_func_t* hook =
        xlate::overlays::get_section_function(xlate::kManualPatchSymbolSection, kAspectRatioHookSymbol);
    if (hook == nullptr) {
        std::fprintf(stderr, "Failed to find function at 0x%08X\n", kAspectRatioHookSymbol);
        xlate::end_process(EXIT_FAILURE);
    }
    return hook;
}

} // namespace

// Places the camera of a frame: the overlays call it once per frame record
// with the eye and the point it looks at.
extern "C" void func_80006860(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t frame_record = arg(ctx, 0);
    const uint32_t eye_x = arg(ctx, 1);
    const uint32_t eye_y = arg(ctx, 2);
    const uint32_t eye_z = arg(ctx, 3);
    const uint32_t target_x = stack_word(rdram, ctx, 0);
    const uint32_t target_y = stack_word(rdram, ctx, 1);
    const uint32_t target_z = stack_word(rdram, ctx, 2);
    const StackFrame stack(ctx, kCameraFrame);

    // 1. The host's aspect ratio, offered the game's 4/3.
    ctx->f12.fl = xlate::read(rdram, kDefaultAspectRatio);
    aspect_ratio_hook()(rdram, ctx);
    const uint32_t aspect = ctx->f0.u32l;

    // 2. Perspective, with the normalisation into the frame's halfword.
    stack.set_argument(rdram, 0, kNearPlane);
    stack.set_argument(rdram, 1, kFarPlane);
    stack.set_argument(rdram, 2, kOne);
    call(func_8001BD90, rdram, ctx, kPerspectiveMatrix, stack.at(kCameraNormalisation), kFovyDegrees, aspect);

    // 3. View from the eye to the target, up (0, 1, 0).
    stack.set_argument(rdram, 0, target_x);
    stack.set_argument(rdram, 1, target_y);
    stack.set_argument(rdram, 2, target_z);
    stack.set_argument(rdram, 3, 0);
    stack.set_argument(rdram, 4, kOne);
    stack.set_argument(rdram, 5, 0);
    call(func_8001C020, rdram, ctx, kViewMatrix, eye_x, eye_y, eye_z);

    // 4. Their product for the view pass.
    call(func_800016F8, rdram, ctx, frame_record, kPerspectiveMatrix, kViewMatrix);

    // 5. The normalisation into the frame record.
    call(func_80001724, rdram, ctx, frame_record, xlate::rd_u16(rdram, stack.at(kCameraNormalisation)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006860, kReplacedCameraRomSize, func_80006860);

// The view-projection matrix the view pass reads: view x perspective.
extern "C" void func_800016F8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t perspective = arg(ctx, 1);
    const uint32_t view = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80002004, rdram, ctx, view, perspective, kViewProjectionMatrix);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800016F8, 0x2C, func_800016F8);

// Keeps the frame's perspective normalisation for its display lists.
extern "C" void func_80001724(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, arg(ctx, 0), FrameRecord::persp_norm, static_cast<uint16_t>(arg(ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001724, 0xC, func_80001724);
