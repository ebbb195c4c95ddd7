// The driver chain's fixed end: the driver header, the main and aux mix
// buses and the OutputDriver whose pull the audio frame makes per chunk.
// Sources are pulled first, so the list comes out in signal order.
#include "game/audio_library/drivers.h"

#include "commands.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/synthesizer_records.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "list_room.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::audiolib;
using namespace brx::audio_ucode;

namespace {

// The handlers the set-ups write.
constexpr uint32_t kOutputPull = 0x80023774;
constexpr uint32_t kOutputParameters = 0x80023740;
constexpr uint32_t kMainBusPull = 0x80021A60;
constexpr uint32_t kMainBusParameters = 0x80021A30;
constexpr uint32_t kAuxBusPull = 0x80023660;
constexpr uint32_t kAuxBusParameters = 0x80023630;

// Mix gain just under 1.0.
constexpr uint16_t kUnityGain = 0x7FFF;
constexpr uint32_t kPullFrame = 0x28;

void set_up_header(uint8_t* rdram, xlate_context* ctx, uint32_t node, uint32_t pull, uint32_t parameters,
                   DriverKind kind) {
    call(func_800263F0, rdram, ctx, node, pull, parameters, static_cast<uint32_t>(kind));
}

void set_up_bus(uint8_t* rdram, xlate_context* ctx, uint32_t pull, uint32_t parameters, DriverKind kind) {
    const uint32_t bus = arg(ctx, 0);
    const uint32_t sources = arg(ctx, 1);
    const int32_t limit = static_cast<int32_t>(arg(ctx, 2));
    set_up_header(rdram, ctx, bus, pull, parameters, kind);
    xlate::write(rdram, bus, MixBus::source_count, 0);
    xlate::write(rdram, bus, MixBus::source_limit, limit);
    xlate::write(rdram, bus, MixBus::sources, sources);
}

// The sources a bus pulls: its count, never more than its slots.
int32_t bus_sources(const uint8_t* rdram, uint32_t bus) {
    const int32_t count = xlate::read(rdram, bus, MixBus::source_count);
    const int32_t limit = xlate::read(rdram, bus, MixBus::source_limit);
    return count < limit ? count : limit;
}
uint32_t bus_source(const uint8_t* rdram, uint32_t bus, int32_t index) {
    return xlate::rd_u32(rdram, xlate::read(rdram, bus, MixBus::sources) + 4 * static_cast<uint32_t>(index));
}

// Code 2 takes the next slot. The game writes past the slots once they are
// full; ours leaves a full bus as it is.
void add_source(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t bus = arg(ctx, 0);
    if (static_cast<ParamCode>(arg(ctx, 1)) == ParamCode::add_source) {
        const int32_t count = xlate::read(rdram, bus, MixBus::source_count);
        if (count >= 0 && count < xlate::read(rdram, bus, MixBus::source_limit)) {
            xlate::wr_u32(rdram, xlate::read(rdram, bus, MixBus::sources) + 4 * static_cast<uint32_t>(count),
                          arg(ctx, 2));
            xlate::write(rdram, bus, MixBus::source_count, count + 1);
        }
    }
    ctx->r2 = 0;
}

// The arguments every pull passes on unchanged.
struct Pull {
    uint32_t driver;
    uint32_t outp;
    int32_t samples;
    int32_t offset;
    uint32_t commands;
};
Pull pull_arguments(const uint8_t* rdram, const xlate_context* ctx) {
    return {arg(ctx, 0), arg(ctx, 1), static_cast<int32_t>(arg(ctx, 2)), static_cast<int32_t>(arg(ctx, 3)),
            stack_word(rdram, ctx, 0)};
}

// The most commands a driver and its sources write per chunk beside the
// voices, which the aux bus checks one by one.
uint32_t fixed_commands(const uint8_t* rdram, uint32_t driver, int depth) {
    constexpr int kDeepest = 8; // a chain longer than any the synthesizer builds is a loop
    if (driver == 0 || depth > kDeepest) {
        return 0;
    }
    const uint32_t source = xlate::read(rdram, driver, DriverNode::source);
    switch (xlate::read(rdram, driver, DriverNode::kind)) {
        case DriverKind::output:
            return 4 + fixed_commands(rdram, source, depth + 1);
        case DriverKind::main_bus: {
            uint32_t commands = 2;
            for (int32_t i = 0; i < bus_sources(rdram, driver); i++) {
                commands += 3 + fixed_commands(rdram, bus_source(rdram, driver, i), depth + 1);
            }
            return commands;
        }
        case DriverKind::aux_bus:
            return 2;
        case DriverKind::effect_unit:
            return effects_unit_commands_bound(rdram, driver) + fixed_commands(rdram, source, depth + 1);
        default:
            return 0;
    }
}

} // namespace

// The frame's segment command and the fixed drivers' commands.
uint32_t brx::audiolib::chunk_commands_bound(const uint8_t* rdram, uint32_t synth) {
    return 1 + fixed_commands(rdram, xlate::read(rdram, synth, Synthesizer::output), 0);
}

bool brx::audiolib::voice_fits(const uint8_t* rdram, uint32_t mixer, int32_t samples, int32_t offset, uint32_t at) {
    ListRoom& room = list_room();
    if (room.end == 0) {
        return true;
    }
    const bool mixes = xlate::read(rdram, mixer, DriverNode::kind) == DriverKind::envelope_mixer;
    const uint64_t bytes = mixes ? uint64_t{kCommandBytes} * voice_commands_bound(rdram, mixer, samples, offset) : 0;
    if (mixes && at <= room.voice_limit && bytes <= room.voice_limit - at) {
        return true;
    }
    leave_out(room);
    return false;
}

// Driver header set-up (node a0, pull a1, parameter handler a2, kind a3).
extern "C" void func_800263F0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    xlate::write(rdram, node, DriverNode::source, 0);
    xlate::write(rdram, node, DriverNode::pull, arg(ctx, 1));
    xlate::write(rdram, node, DriverNode::parameters, arg(ctx, 2));
    xlate::write(rdram, node, DriverNode::input_offset, 0);
    xlate::write(rdram, node, DriverNode::output_offset, 0);
    xlate::write(rdram, node, DriverNode::kind, static_cast<DriverKind>(arg(ctx, 3)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800263F0, 0x20, func_800263F0);

// OutputDriver set-up (driver a0).
extern "C" void func_800211F0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t driver = arg(ctx, 0);
    set_up_header(rdram, ctx, driver, kOutputPull, kOutputParameters, DriverKind::output);
    xlate::write(rdram, driver, OutputDriver::output, 0);
    xlate::write(rdram, driver, OutputDriver::first, 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800211F0, 0x44, func_800211F0);

// Main bus set-up (bus a0, source array a1, slots a2).
extern "C" void func_80021234(uint8_t* rdram, xlate_context* ctx) {
    set_up_bus(rdram, ctx, kMainBusPull, kMainBusParameters, DriverKind::main_bus);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021234, 0x54, func_80021234);

// Aux bus set-up (bus a0, source array a1, slots a2).
extern "C" void func_80021288(uint8_t* rdram, xlate_context* ctx) {
    set_up_bus(rdram, ctx, kAuxBusPull, kAuxBusParameters, DriverKind::aux_bus);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021288, 0x54, func_80021288);

// OutputDriver pull: the main bus's chunk, interleaved into the main buffer
// and saved to the output address.
extern "C" void func_80023774(uint8_t* rdram, xlate_context* ctx) {
    const Pull p = pull_arguments(rdram, ctx);
    const StackFrame stack(ctx, kPullFrame);
    const uint32_t source = xlate::read(rdram, p.driver, DriverNode::source);
    uint32_t at = pull_driver(rdram, ctx, stack, source, p.outp, p.samples, p.offset, p.commands);
    at = put_command(rdram, at, cmd_set_buffers(kDmemMain, kDmemMain, mono_bytes(p.samples)));
    at = put_command(rdram, at, cmd_interleave(kDmemDryLeft, kDmemDryRight));
    at = put_command(rdram, at, cmd_set_buffers(kDmemMain, kDmemMain, stereo_bytes(p.samples)));
    at = put_command(rdram, at, cmd_save_buffer(xlate::read(rdram, p.driver, OutputDriver::output)));
    ctx->r2 = xlate::n64_reg(at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023774, 0x8C, func_80023774);

// OutputDriver parameters (driver a0, code a1, value a2).
extern "C" void func_80023740(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t driver = arg(ctx, 0);
    const uint32_t value = arg(ctx, 2);
    switch (static_cast<ParamCode>(arg(ctx, 1))) {
        case ParamCode::set_source:
            xlate::write(rdram, driver, DriverNode::source, value);
            break;
        case ParamCode::set_output:
            xlate::write(rdram, driver, OutputDriver::output, value);
            break;
        default:
            break;
    }
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023740, 0x34, func_80023740);

// Main bus pull: the dry buffers cleared before any voice, each source's
// wet output mixed into them after it.
extern "C" void func_80021A60(uint8_t* rdram, xlate_context* ctx) {
    const Pull p = pull_arguments(rdram, ctx);
    const StackFrame stack(ctx, kPullFrame);
    const uint16_t bytes = mono_bytes(p.samples);
    uint32_t at = put_command(rdram, p.commands, cmd_clear(kDmemDryLeft, bytes));
    at = put_command(rdram, at, cmd_clear(kDmemDryRight, bytes));
    for (int32_t i = 0; i < bus_sources(rdram, p.driver); i++) {
        at = pull_driver(rdram, ctx, stack, bus_source(rdram, p.driver, i), p.outp, p.samples, p.offset, at);
        at = put_command(rdram, at, cmd_set_buffers(kDmemMain, kDmemMain, bytes));
        at = put_command(rdram, at, cmd_mix(kUnityGain, kDmemWetLeft, kDmemDryLeft));
        at = put_command(rdram, at, cmd_mix(kUnityGain, kDmemWetRight, kDmemDryRight));
    }
    ctx->r2 = xlate::n64_reg(at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021A60, 0x120, func_80021A60);

// Main bus parameters (bus a0, code a1, value a2).
extern "C" void func_80021A30(uint8_t* rdram, xlate_context* ctx) {
    add_source(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80021A30, 0x30, func_80021A30);

// Aux bus pull: the wet buffers cleared, then every voice's mixer; in a
// frame, only those whose commands fit (list_room.h).
extern "C" void func_80023660(uint8_t* rdram, xlate_context* ctx) {
    const Pull p = pull_arguments(rdram, ctx);
    const StackFrame stack(ctx, kPullFrame);
    const uint16_t bytes = mono_bytes(p.samples);
    uint32_t at = put_command(rdram, p.commands, cmd_clear(kDmemWetLeft, bytes));
    at = put_command(rdram, at, cmd_clear(kDmemWetRight, bytes));
    for (int32_t i = 0; i < bus_sources(rdram, p.driver); i++) {
        const uint32_t mixer = bus_source(rdram, p.driver, i);
        if (voice_fits(rdram, mixer, p.samples, p.offset, at)) {
            at = pull_driver(rdram, ctx, stack, mixer, p.outp, p.samples, p.offset, at);
        }
    }
    ctx->r2 = xlate::n64_reg(at);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023660, 0xE0, func_80023660);

// Aux bus parameters (bus a0, code a1, value a2).
extern "C" void func_80023630(uint8_t* rdram, xlate_context* ctx) {
    add_source(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023630, 0x30, func_80023630);

// Voice priority (-, voice a1, priority a2): the sequence players' release.
extern "C" void func_80026360(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, arg(ctx, 1), SynthVoice::priority, static_cast<int16_t>(arg(ctx, 2)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80026360, 0x10, func_80026360);
