// Writing audio commands into a command list, and calling a driver through
// its handler fields, for the drivers and the frame. Each command word is one
// 32-bit store, as the game writes them.
#pragma once

#include <cstdint>

#include "game/audio_library/driver_records.h"
#include "game/calling.h"
#include "rsp/audio_command.h"
#include "xlate/function_lookup.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace brx::audiolib {

using audio_ucode::AudioCommand;

// Writes the command at `at`; returns the list position after it.
inline uint32_t put_command(uint8_t* rdram, uint32_t at, AudioCommand command) {
    xlate::wr_u32(rdram, at, command.w0);
    xlate::wr_u32(rdram, at + 4, command.w1);
    return at + 8;
}

// A chunk's byte counts: 2n for a mono buffer, 4n for interleaved stereo.
inline uint16_t mono_bytes(int32_t samples) {
    return static_cast<uint16_t>(2 * samples);
}
inline uint16_t stereo_bytes(int32_t samples) {
    return static_cast<uint16_t>(4 * samples);
}

// Pulls the driver for n samples from the caller's frame: the command
// pointer goes in the frame's first stack argument. v0 = the new pointer.
inline uint32_t pull_driver(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t driver, uint32_t outp,
                            int32_t samples, int32_t offset, uint32_t commands) {
    stack.set_argument(rdram, 0, commands);
    xlate_func_t* pull = xlate::get_function(xlate::read(rdram, driver, DriverNode::pull));
    return call(pull, rdram, ctx, driver, outp, static_cast<uint32_t>(samples), static_cast<uint32_t>(offset));
}

// Hands the driver a parameter through its handler.
inline void set_parameter(uint8_t* rdram, xlate_context* ctx, uint32_t driver, ParamCode code, uint32_t value) {
    xlate_func_t* handler = xlate::get_function(xlate::read(rdram, driver, DriverNode::parameters));
    call(handler, rdram, ctx, driver, static_cast<uint32_t>(code), value);
}

} // namespace brx::audiolib
