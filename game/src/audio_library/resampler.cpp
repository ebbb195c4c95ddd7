// The resampler: asks its source for as many input samples as the pitch
// ratio needs for n output samples and writes one resample command, keeping
// the input position's fraction from pull to pull. At unity pitch it only
// moves the source's samples into place.
#include <cmath>

#include <bit>

#include "commands.h"
#include "game/audio_library/addresses.h"
#include "game/audio_library/drivers.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/voice_driver_records.h"
#include "game/audio_library/voice_drivers.h"
#include "game/code_sections.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/os_wrappers.h"

using namespace brx;
using namespace brx::audiolib;
using namespace brx::audio_ucode;

namespace {

// Forms one link in a chain of audio drivers whose records live in the console's memory. Set-up
// fills the record and names its pull and parameter routines. The parameter routine changes the
// record or hands the code on to the source, so a new pitch takes effect at the next pull. The
// pull runs the source first and then appends its own command, which works on the samples the
// source leaves; the list position comes back in r2.
constexpr uint32_t kStateBytes = 32;
// The source's samples start here unless it moves the cursor.
constexpr uint16_t kSourceOffset = 0x140;
// Pitch as the microcode takes it: Q15.
constexpr float kPitchOne = 32768.0f;
// Home area, the source's command pointer, the cursor at +0x20.
constexpr uint32_t kFrame = 0x28;
constexpr uint32_t kCursorSlot = 0x20;

// Hands a parameter one driver further along the chain; with no source linked it is dropped here.
void pass_to_source(uint8_t* rdram, xlate_context* ctx, uint32_t resampler, ParamCode code, uint32_t value) {
    if (xlate::read(rdram, resampler, DriverNode::source) != 0) {
        set_parameter(rdram, ctx, xlate::read(rdram, resampler, DriverNode::source), code, value);
    }
}

} // namespace

// Resampler set-up (resampler a0, heap a1).
extern "C" void func_800212DC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t resampler = arg(ctx, 0);
    const uint32_t heap = arg(ctx, 1);
    const StackFrame stack(ctx, kFrame);
    call(func_800263F0, rdram, ctx, resampler, kResamplerPull, kResamplerParameters,
         static_cast<uint32_t>(DriverKind::resampler));
    // The size is the allocator's fifth argument and goes on the stack, so it must be in place
    // before the call.
    stack.set_argument(rdram, 0, kStateBytes);
    xlate::write(rdram, resampler, Resampler::state, call(func_80013FC0, rdram, ctx, 0, 0, heap, 1));
    xlate::write(rdram, resampler, Resampler::ratio, 1.0f);
    xlate::write(rdram, resampler, Resampler::unity, 0);
    xlate::write(rdram, resampler, Resampler::carry, 0.0f);
    // Makes the first resample command start afresh, as the new state block holds no earlier
    // samples yet.
    xlate::write(rdram, resampler, Resampler::first, 1);
    xlate::write(rdram, resampler, Resampler::unused, 0, 0u);
    xlate::write(rdram, resampler, Resampler::unused, 1, 0u);
    xlate::write(rdram, resampler, Resampler::motion, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800212DC, 0x88, func_800212DC);

// Resampler parameters (resampler a0, code a1, value a2).
extern "C" void func_800226D0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t resampler = arg(ctx, 0);
    const auto code = static_cast<ParamCode>(arg(ctx, 1));
    const uint32_t value = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    switch (code) {
        case ParamCode::set_source:
            xlate::write(rdram, resampler, DriverNode::source, value);
            break;
        // The ratio outlives a reset but the unity choice does not: the pull resamples at the last
        // pitch until unity_pitch comes again.
        case ParamCode::reset:
            xlate::write(rdram, resampler, Resampler::first, 1);
            xlate::write(rdram, resampler, Resampler::motion, 0);
            xlate::write(rdram, resampler, Resampler::unity, 0);
            xlate::write(rdram, resampler, Resampler::carry, 0.0f);
            pass_to_source(rdram, ctx, resampler, code, value);
            break;
        case ParamCode::set_pitch:
            // The value is the float's bit pattern, not a number to convert: 0x3F800000 is 1.0.
            xlate::write(rdram, resampler, Resampler::ratio, std::bit_cast<float>(value));
            break;
        case ParamCode::unity_pitch:
            // Stays in force over later set_pitch calls: their ratio is stored, but the pull does
            // not use it until a reset clears this flag.
            xlate::write(rdram, resampler, Resampler::unity, 1);
            break;
        case ParamCode::start:
            xlate::write(rdram, resampler, Resampler::motion, 1);
            pass_to_source(rdram, ctx, resampler, code, value);
            break;
        default:
            pass_to_source(rdram, ctx, resampler, code, value);
            break;
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800226D0, 0xEC, func_800226D0);

// Resampler pull (resampler a0, outp a1, samples a2, offset a3, commands sp+16).
extern "C" void func_800227BC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t resampler = arg(ctx, 0);
    const uint32_t outp = arg(ctx, 1);
    const auto n = static_cast<int32_t>(arg(ctx, 2));
    const auto offset = static_cast<int32_t>(arg(ctx, 3));
    // Read before the frame is opened, while sp still points at the caller's arguments.
    uint32_t at = stack_word(rdram, ctx, 0);
    if (n == 0) {
        ctx->r2 = xlate::n64_reg(at);
        return;
    }
    const StackFrame stack(ctx, kFrame);
    // The source may write a new offset to this halfword, so it is read again after the pull.
    const uint32_t in = stack.at(kCursorSlot);
    xlate::wr_u16(rdram, in, kSourceOffset);
    const uint32_t source = xlate::read(rdram, resampler, DriverNode::source);
    const uint32_t out = xlate::rd_u16(rdram, outp);

    if (xlate::read(rdram, resampler, Resampler::unity) != 0) {
        at = pull_driver(rdram, ctx, stack, source, in, n, offset, at);
        at = put_command(rdram, at, cmd_dmem_move(xlate::rd_u16(rdram, in), static_cast<uint16_t>(out), mono_bytes(n)));
        ctx->r2 = xlate::n64_reg(at);
        return;
    }

    float ratio = xlate::read(rdram, resampler, Resampler::ratio);
    if (static_cast<double>(ratio) > xlate::rd_f64(rdram, rom::kResamplerLimit.address)) {
        ratio = xlate::rd_f32(rdram, rom::kResamplerReplacement.address);
        xlate::write(rdram, resampler, Resampler::ratio, ratio);
    }
    // Counted with the pitch the microcode will use.
    const int32_t pitch = xlate::trunc_w(ratio * kPitchOne);
    // A ratio of 1.1 becomes 36044 and then 36044 / 32768, about 1.09998. Counting with 1.1 itself
    // would slowly drift from what the microcode consumes.
    ratio = static_cast<float>(pitch) / kPitchOne;
    // With that ratio, n = 160 and a carry of 0, count is 175.996: 175 inputs are pulled and 0.996
    // is kept. The next pull counts 176.992 and takes 176.
    const float count = xlate::read(rdram, resampler, Resampler::carry) + ratio * static_cast<float>(n);
    const int32_t inputs = xlate::trunc_w(count);
    xlate::write(rdram, resampler, Resampler::carry, count - static_cast<float>(inputs));

    at = pull_driver(rdram, ctx, stack, source, in, inputs, offset, at);
    // The length is that of the output, and this command must precede the resample, which works on
    // the buffers it sets.
    at = put_command(rdram, at, cmd_set_buffers(xlate::rd_u16(rdram, in), static_cast<uint16_t>(out), mono_bytes(n)));
    const uint32_t state = physical(rdram, ctx, xlate::read(rdram, resampler, Resampler::state));
    at = put_command(rdram, at,
                     cmd_resample(static_cast<uint8_t>(xlate::read(rdram, resampler, Resampler::first)),
                                  static_cast<uint16_t>(pitch), state));
    // Cleared once the command has taken the flag, so later ones continue from the saved state;
    // unity pulls leave it as it is.
    xlate::write(rdram, resampler, Resampler::first, 0);
    ctx->r2 = xlate::n64_reg(at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800227BC, 0x214, func_800227BC);
