// The camera: the patch image's projection routine, which replaces the game's
// func_80006860 and takes its aspect ratio from the host, and the two routines
// of the main segment it ends with. The MIPS code of the first is
// game/patches/camera_patch.s; this is its translation.
#include "game/engine/camera.h"

#include <cstdio>
#include <cstdlib>

#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/scene.h"
#include "game/system_library/matrix_kit.h"
#include "xlate/code_registry.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

using namespace brx::engine;

namespace {

uint32_t arg_word(gpr reg) { return static_cast<uint32_t>(reg); }

// A routine's own stack frame: sp lowered on entry and given back on return.
class StackFrame {
public:
    StackFrame(xlate_context* ctx, uint32_t size) : ctx_(ctx), size_(size) { ctx_->r29 -= size_; }
    ~StackFrame() { ctx_->r29 += size_; }
    StackFrame(const StackFrame&) = delete;
    StackFrame& operator=(const StackFrame&) = delete;
    uint32_t sp() const { return static_cast<uint32_t>(ctx_->r29); }

private:
    xlate_context* ctx_;
    uint32_t size_;
};

// The patch routine's frame and its normalisation halfword; stack arguments
// of its calls start at sp + 0x10.
constexpr uint32_t kCameraFrame = 0x38;
constexpr uint32_t kCameraNormalisation = 0x28;
constexpr uint32_t kStackArguments = 0x10;
// The product routine's frame: home area and return address.
constexpr uint32_t kProductFrame = 0x18;

// Immediates of the patch code (lui), as float words: field of view in
// degrees, near and far planes, scale, and the up direction's y.
constexpr uint32_t kFovyDegrees = 0x42040000;  // 33.0
constexpr uint32_t kNearPlane = 0x42C80000;    // 100.0
constexpr uint32_t kFarPlane = 0x457A0000;     // 4000.0
constexpr uint32_t kOne = 0x3F800000;          // 1.0

void set_stack_argument(uint8_t* rdram, const StackFrame& frame, uint32_t index, uint32_t word) {
    xlate::wr_u32(rdram, frame.sp() + kStackArguments + 4 * index, word);
}

// The call the patch's relocation binds to the manual patch symbol. Without
// a host function there, the program was put together wrongly.
xlate_func_t* aspect_ratio_hook() {
    xlate_func_t* hook =
        xlate::overlays::get_section_function(xlate::kManualPatchSymbolSection, kAspectRatioHookSymbol);
    if (hook == nullptr) {
        std::fprintf(stderr, "Failed to find function at 0x%08X\n", kAspectRatioHookSymbol);
        std::fflush(stderr);
        std::exit(EXIT_FAILURE);
    }
    return hook;
}

} // namespace

// Places the camera of a frame: the overlays call it once per frame record
// with the eye and the point it looks at.
extern "C" void func_80006860(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t frame_record = arg_word(ctx->r4);
    const uint32_t eye_x = arg_word(ctx->r5);
    const uint32_t eye_y = arg_word(ctx->r6);
    const uint32_t eye_z = arg_word(ctx->r7);
    const uint32_t target_x = xlate::rd_u32(rdram, ctx->r29 + kStackArguments + 0);
    const uint32_t target_y = xlate::rd_u32(rdram, ctx->r29 + kStackArguments + 4);
    const uint32_t target_z = xlate::rd_u32(rdram, ctx->r29 + kStackArguments + 8);
    StackFrame frame(ctx, kCameraFrame);

    // 1. The host's aspect ratio, offered the game's 4/3.
    ctx->f12.fl = xlate::rd_f32(rdram, kDefaultAspectRatio);
    aspect_ratio_hook()(rdram, ctx);
    const uint32_t aspect = ctx->f0.u32l;

    // 2. Perspective, with the normalisation into the frame's halfword.
    set_stack_argument(rdram, frame, 0, kNearPlane);
    set_stack_argument(rdram, frame, 1, kFarPlane);
    set_stack_argument(rdram, frame, 2, kOne);
    ctx->r4 = xlate::n64_reg(kPerspectiveMatrix);
    ctx->r5 = xlate::n64_reg(frame.sp() + kCameraNormalisation);
    ctx->r6 = xlate::n64_reg(kFovyDegrees);
    ctx->r7 = xlate::n64_reg(aspect);
    func_8001BD90(rdram, ctx);

    // 3. View from the eye to the target, up (0, 1, 0).
    set_stack_argument(rdram, frame, 0, target_x);
    set_stack_argument(rdram, frame, 1, target_y);
    set_stack_argument(rdram, frame, 2, target_z);
    set_stack_argument(rdram, frame, 3, 0);
    set_stack_argument(rdram, frame, 4, kOne);
    set_stack_argument(rdram, frame, 5, 0);
    ctx->r4 = xlate::n64_reg(kViewMatrix);
    ctx->r5 = xlate::n64_reg(eye_x);
    ctx->r6 = xlate::n64_reg(eye_y);
    ctx->r7 = xlate::n64_reg(eye_z);
    func_8001C020(rdram, ctx);

    // 4. Their product for the view pass.
    ctx->r4 = xlate::n64_reg(frame_record);
    ctx->r5 = xlate::n64_reg(kPerspectiveMatrix);
    ctx->r6 = xlate::n64_reg(kViewMatrix);
    func_800016F8(rdram, ctx);

    // 5. The normalisation into the frame record.
    ctx->r4 = xlate::n64_reg(frame_record);
    ctx->r5 = xlate::rd_u16(rdram, frame.sp() + kCameraNormalisation);
    func_80001724(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006860, kReplacedCameraRomSize, func_80006860);

// The view-projection matrix the view pass reads: view x perspective.
extern "C" void func_800016F8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t perspective = arg_word(ctx->r5);
    const uint32_t view = arg_word(ctx->r6);
    StackFrame frame(ctx, kProductFrame);
    ctx->r4 = xlate::n64_reg(view);
    ctx->r5 = xlate::n64_reg(perspective);
    ctx->r6 = xlate::n64_reg(kViewProjectionMatrix);
    func_80002004(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800016F8, 0x2C, func_800016F8);

// Keeps the frame's perspective normalisation for its display lists.
extern "C" void func_80001724(uint8_t* rdram, xlate_context* ctx) {
    xlate::wr_u16(rdram, arg_word(ctx->r4) + kFramePerspNorm, static_cast<uint16_t>(ctx->r5));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001724, 0xC, func_80001724);
