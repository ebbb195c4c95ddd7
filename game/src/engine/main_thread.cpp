// The game's main thread: created and started by the idle thread, it makes
// the video, audio, controller, file-table and sound-effect set-ups once and
// then switches between the two overlays at 0x80090000 for good.
#include "game/engine/main_thread.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/audio_manager.h"
#include "game/engine/boot.h"
#include "game/engine/file_table.h"
#include "game/engine/frame.h"
#include "game/engine/main_thread_records.h"
#include "game/engine/pads.h"
#include "game/engine/sound_effects.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

constexpr uint32_t kFrameWidth = 480;
constexpr uint32_t kBodyFrame = 0x38;
// Where the body keeps ra, s1, s0 and its argument.
constexpr uint32_t kSavedRa = 0x34;
constexpr uint32_t kSavedS1 = 0x30;
constexpr uint32_t kSavedS0 = 0x2C;
constexpr uint32_t kSavedArgument = 0x38;

// The descriptor passed by value: all nine words to sp+0x00..0x23, in
// ascending order, and its first four in a0..a3. Redone before every call,
// since the callee owns that area.
void pass_descriptor(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t descriptor,
                     xlate_func_t* fn) {
    for (uint32_t w = 0; w < OverlayDescriptor::words; w++) {
        xlate::wr_u32(rdram, stack.at(4 * w), xlate::rd_u32(rdram, descriptor + 4 * w));
    }
    call(fn, rdram, ctx, xlate::rd_u32(rdram, stack.at(0x0)), xlate::rd_u32(rdram, stack.at(0x4)),
         xlate::rd_u32(rdram, stack.at(0x8)), xlate::rd_u32(rdram, stack.at(0xC)));
}

} // namespace

extern "C" void func_800110D0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t argument = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    stack.set_argument(rdram, 0, kMainThreadStackTop);
    stack.set_argument(rdram, 1, static_cast<uint32_t>(kMainThreadPriority));
    call(xlate::os::osCreateThread, rdram, ctx, kMainThread, kMainThreadId, kMainThreadEntry, argument);
    if (xlate::rd_u32(rdram, rom::kMainThreadInhibit.address) == 0) {
        call(xlate::os::osStartThread, rdram, ctx, kMainThread);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800110D0, 0x64, func_800110D0);

extern "C" void func_80011134(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t argument = arg(ctx, 0);
    const StackFrame stack(ctx, kBodyFrame);
    xlate::wr_u32(rdram, stack.at(kSavedRa), static_cast<uint32_t>(ctx->r31));
    xlate::wr_u32(rdram, stack.at(kSavedS1), static_cast<uint32_t>(ctx->r17));
    xlate::wr_u32(rdram, stack.at(kSavedS0), static_cast<uint32_t>(ctx->r16));
    xlate::wr_u32(rdram, stack.at(kSavedArgument), argument);

    call(func_800014B0, rdram, ctx, kFrameWidth);
    func_80003700(rdram, ctx);
    func_800052B0(rdram, ctx);
    func_80004C10(rdram, ctx);
    func_8000D888(rdram, ctx);

    const uint32_t front_end = rom::kFrontEndDescriptor.address;
    const uint32_t match = rom::kMatchDescriptor.address;
    for (;;) {
        pass_descriptor(rdram, ctx, stack, front_end, func_8000075C);
        pass_descriptor(rdram, ctx, stack, front_end, func_800007C8);
        pass_descriptor(rdram, ctx, stack, match, func_8000075C);
        pass_descriptor(rdram, ctx, stack, match, func_800007C8);
    }
}
// The body's end is not known; the registration carries no size.
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80011134, 0, func_80011134);
