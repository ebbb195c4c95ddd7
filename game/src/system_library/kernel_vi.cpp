// The library's video side: the two VI contexts (what is shown and what the
// next retrace shows), their set-up, the swap that programs the VI
// registers, and the VI manager's thread body. The OS layer drives the video
// in this system; nothing starts the manager.
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "game/system_library/memory.h"
#include "game/system_library/pi_records.h"
#include "game/system_library/vi_records.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/vi_state.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;
using kestrel::OSViField;
using kestrel::OSViMode;

namespace {

// VI registers (KSEG1).
constexpr uint32_t kViControl = 0xA4400000;
constexpr uint32_t kViOrigin = 0xA4400004;
constexpr uint32_t kViWidth = 0xA4400008;
constexpr uint32_t kViInterrupt = 0xA440000C;
constexpr uint32_t kViCurrentLine = 0xA4400010;
constexpr uint32_t kViBurst = 0xA4400014;
constexpr uint32_t kViVSync = 0xA4400018;
constexpr uint32_t kViHSync = 0xA440001C;
constexpr uint32_t kViLeap = 0xA4400020;
constexpr uint32_t kViHStart = 0xA4400024;
constexpr uint32_t kViVStart = 0xA4400028;
constexpr uint32_t kViVBurst = 0xA440002C;
constexpr uint32_t kViXScale = 0xA4400030;
constexpr uint32_t kViYScale = 0xA4400034;
// The set-up waits for the beam above this line.
constexpr uint32_t kViSetupLastLine = 10;

// A scale register: the 12-bit scale, the 12-bit subpixel offset at bit 16.
constexpr uint32_t kScaleMask = 0xFFF;
constexpr unsigned kScaleOffsetShift = 16;

// The mode record chosen for each TV type.
constexpr uint32_t kTvTypePal = 0;
constexpr uint32_t kTvTypeMpal = 2;
constexpr uint32_t kViModePal = 0x80033E10;
constexpr uint32_t kViModeMpal = 0x80033E60;
constexpr uint32_t kViModeNtsc = 0x80033EB0;
constexpr uint32_t kFirstFramebuffer = 0x80000000;

// The VI manager (a DeviceManager): the retrace countdown and the message
// types it serves.
constexpr xlate::Global<uint16_t, 0x8005EE40> kRetraceCountdown{};
constexpr uint16_t kMesgRetrace = 13;
constexpr uint16_t kMesgCounter = 14;

// A float scale factor times a 12-bit scale, truncated to the register's
// word; a factor that gives no value in range gives 0.
uint32_t scaled(float factor, uint32_t scale) {
    const float value = factor * static_cast<float>(static_cast<int32_t>(scale));
    if (!(value >= 0.0f) || value >= 4294967296.0f) {
        return 0;
    }
    return static_cast<uint32_t>(value);
}

uint16_t retraces_of(const uint8_t* rdram, uint32_t context) {
    const uint16_t retraces = xlate::read(rdram, context, ViContext::retraces);
    return retraces != 0 ? retraces : 1;
}

} // namespace

// VI set-up: clears both contexts, makes them current and next, gives the
// next one the mode of the console's TV type with a blank output, waits for
// the beam near the top, stops the VI and swaps.
extern "C" void func_8001E680(uint8_t* rdram, xlate_context* ctx) {
    call(func_800120C0, rdram, ctx, kViContexts, 2 * ViContext::size);
    const uint32_t current = kViContextBlock.at(0);
    const uint32_t next = kViContextBlock.at(1);
    xlate::write(rdram, kViCurrentContext, current);
    xlate::write(rdram, kViNextContext, next);
    xlate::write(rdram, next, ViContext::retraces, 1);
    xlate::write(rdram, current, ViContext::retraces, 1);
    xlate::write(rdram, next, ViContext::framebuffer, kFirstFramebuffer);
    xlate::write(rdram, current, ViContext::framebuffer, kFirstFramebuffer);
    const uint32_t tv_type = xlate::read(rdram, kTvType);
    const uint32_t mode = tv_type == kTvTypePal ? kViModePal : tv_type == kTvTypeMpal ? kViModeMpal : kViModeNtsc;
    xlate::write(rdram, next, ViContext::mode, mode);
    xlate::write(rdram, next, ViContext::flags, kViFlagBlank);
    xlate::write(rdram, next, ViContext::control, xlate::read(rdram, mode, OSViMode::control));
    while (device_read(rdram, kViCurrentLine) > kViSetupLastLine) {
    }
    device_write(rdram, kViControl, 0);
    func_8001E7D0(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E680, 0x13C, func_8001E680);

// The current VI context.
extern "C" void func_8001E7C0(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(xlate::read(rdram, kViCurrentContext));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E7C0, 0xC, func_8001E7C0);

// VI context swap: programs the VI registers from the next context (its mode
// record's field for the line the beam is on, its framebuffer, its scales and
// flags), then the next context becomes current and the old current one, as
// a copy of it, the next.
extern "C" void func_8001E7D0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t vc = xlate::read(rdram, kViNextContext);
    const uint32_t mode = xlate::read(rdram, vc, ViContext::mode);
    const uint16_t flags = xlate::read(rdram, vc, ViContext::flags);
    const uint32_t field = OSViMode::fields.at(mode, device_read(rdram, kViCurrentLine) & 1);
    const uint32_t framebuffer = physical(rdram, ctx, xlate::read(rdram, vc, ViContext::framebuffer));
    uint32_t origin = xlate::read(rdram, field, OSViField::origin) + framebuffer;

    const uint32_t mode_x = xlate::read(rdram, mode, OSViMode::x_scale);
    uint32_t x_scale = mode_x;
    if ((flags & kViFlagXScale) != 0) {
        x_scale = xlate::read(rdram, vc, ViContext::x_register) | (mode_x & ~kScaleMask);
    }
    const uint32_t mode_y = xlate::read(rdram, field, OSViField::y_scale);
    uint32_t y_scale = mode_y;
    if ((flags & kViFlagYScale) != 0) {
        y_scale = scaled(xlate::read(rdram, vc, ViContext::y_factor), mode_y & kScaleMask) | (mode_y & ~kScaleMask);
    }
    if ((flags & kViFlagYOffset) != 0) {
        const uint32_t offset = xlate::read(rdram, vc, ViContext::y_offset) & kScaleMask;
        y_scale = (y_scale & ~(kScaleMask << kScaleOffsetShift)) | (offset << kScaleOffsetShift);
    }
    if ((flags & kViFlagBlank) != 0) {
        origin = 0;
    }
    if ((flags & kViFlagRepeatLine) != 0) {
        y_scale = 0;
        origin = framebuffer;
    }
    xlate::write(rdram, vc, ViContext::x_register, x_scale);
    xlate::write(rdram, vc, ViContext::y_register, y_scale);

    device_write(rdram, kViOrigin, origin);
    device_write(rdram, kViWidth, xlate::read(rdram, mode, OSViMode::width));
    device_write(rdram, kViBurst, xlate::read(rdram, mode, OSViMode::burst));
    device_write(rdram, kViVSync, xlate::read(rdram, mode, OSViMode::v_sync));
    device_write(rdram, kViHSync, xlate::read(rdram, mode, OSViMode::h_sync));
    device_write(rdram, kViLeap, xlate::read(rdram, mode, OSViMode::leap));
    device_write(rdram, kViHStart, xlate::read(rdram, mode, OSViMode::h_start));
    device_write(rdram, kViVStart, xlate::read(rdram, field, OSViField::v_start));
    device_write(rdram, kViVBurst, xlate::read(rdram, field, OSViField::v_burst));
    device_write(rdram, kViInterrupt, xlate::read(rdram, field, OSViField::v_intr));
    device_write(rdram, kViXScale, x_scale);
    device_write(rdram, kViYScale, y_scale);
    device_write(rdram, kViControl, xlate::read(rdram, vc, ViContext::control));

    const uint32_t old_current = xlate::read(rdram, kViCurrentContext);
    xlate::write(rdram, kViNextContext, old_current);
    xlate::write(rdram, kViCurrentContext, vc);
    for (uint32_t i = 0; i < ViContext::size; i += 4) {
        xlate::wr_u32(rdram, old_current + i, xlate::rd_u32(rdram, vc + i));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E7D0, 0x35C, func_8001E7D0);

// VI manager thread body (a0: the manager record): on every retrace message
// it swaps the contexts, sends the current context's message once every
// `retraces` retraces, counts the retrace and advances the 64-bit time by the
// count register; a counter message runs the timer expiry.
extern "C" void func_80012328(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t events = xlate::read(rdram, arg(ctx, 0), DeviceManager::event_queue);
    const StackFrame stack(ctx, 0x30);
    const uint32_t slot = stack.at(0x2C);
    xlate::write(rdram, kRetraceCountdown, retraces_of(rdram, call(func_8001E7C0, rdram, ctx)));
    bool first = true;
    for (;;) {
        call(xlate::os::osRecvMesg, rdram, ctx, events, slot, kestrel::kMesgBlock);
        const uint16_t type = xlate::read(rdram, xlate::rd_u32(rdram, slot), kestrel::OSIoMesg::type);
        if (type == kMesgRetrace) {
            func_8001E7D0(rdram, ctx);
            uint16_t countdown = static_cast<uint16_t>(xlate::read(rdram, kRetraceCountdown) - 1);
            if (countdown == 0) {
                const uint32_t vc = call(func_8001E7C0, rdram, ctx);
                const uint32_t queue = xlate::read(rdram, vc, ViContext::queue);
                if (queue != 0) {
                    call(xlate::os::osSendMesg, rdram, ctx, queue, xlate::read(rdram, vc, ViContext::message),
                         kestrel::kMesgNoBlock);
                }
                countdown = retraces_of(rdram, vc);
            }
            xlate::write(rdram, kRetraceCountdown, countdown);
            xlate::write(rdram, kRetraceCount, xlate::read(rdram, kRetraceCount) + 1);
            const uint32_t count = call(xlate::os::osGetCount, rdram, ctx);
            if (first) {
                xlate::write(rdram, kCurrentTime, count);
                xlate::write(rdram, kBaseCounter, count);
                first = false;
            }
            const uint32_t advance = count - xlate::read(rdram, kBaseCounter);
            xlate::write(rdram, kBaseCounter, count);
            xlate::write(rdram, kCurrentTime, xlate::read(rdram, kCurrentTime) + advance);
        } else if (type == kMesgCounter) {
            func_8001E30C(rdram, ctx);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80012328, 0x1D8, func_80012328);
