// The 8-byte audio command of the RSP audio command list: what the game's
// synthesis drivers write and brx_audio_ucode executes. w0 bits 24-31 hold the
// opcode, bits 16-23 the flags; both words are big-endian in the N64 view.
#pragma once

#include <cstdint>

namespace brx::audio_ucode {

struct AudioCommand {
    uint32_t w0 = 0;
    uint32_t w1 = 0;
    friend bool operator==(const AudioCommand&, const AudioCommand&) = default;
};

enum class AudioOp : uint8_t {
    Noop = 0,
    AdpcmDecode = 1,
    Clear = 2,
    EnvelopeMixer = 3,
    LoadBuffer = 4,
    Resample = 5,
    SaveBuffer = 6,
    SetSegment = 7,
    SetBuffers = 8,
    SetVolume = 9,
    DmemMove = 10,
    LoadCodeBook = 11,
    Mix = 12,
    Interleave = 13,
    PoleFilter = 14,
    SetLoopAddress = 15,
};

// Flags (w0 bits 16-23).
inline constexpr uint8_t kFlagInit = 0x01;   // decode, resample, envelope mixer, pole filter
inline constexpr uint8_t kFlagLoop = 0x02;   // decode: history from the loop state
inline constexpr uint8_t kFlagCarry = 0x02;  // resample: continue from the carried line
inline constexpr uint8_t kFlagAux = 0x08;    // set buffers, envelope mixer
// Set volume picks its target by these, tested aux first, then volume, then left.
inline constexpr uint8_t kVolumeAux = 0x08;
inline constexpr uint8_t kVolumeCurrent = 0x04;
inline constexpr uint8_t kVolumeLeft = 0x02;

constexpr AudioCommand make_command(AudioOp op, uint32_t flags, uint32_t lo0, uint32_t w1) {
    return {(static_cast<uint32_t>(op) << 24) | ((flags & 0xFF) << 16) | (lo0 & 0xFFFF), w1};
}
constexpr uint32_t halves(uint32_t hi, uint32_t lo) { return ((hi & 0xFFFF) << 16) | (lo & 0xFFFF); }

// One encoder per command, in the words the writers produce. Buffer offsets
// are relative to the sample area; state and data addresses are segmented.
constexpr AudioCommand cmd_noop() { return make_command(AudioOp::Noop, 0, 0, 0); }
constexpr AudioCommand cmd_adpcm_decode(uint8_t flags, uint32_t state) {
    return make_command(AudioOp::AdpcmDecode, flags, 0, state);
}
constexpr AudioCommand cmd_clear(uint16_t offset, uint16_t count) {
    return make_command(AudioOp::Clear, 0, offset, count);
}
constexpr AudioCommand cmd_envelope_mixer(uint8_t flags, uint32_t state) {
    return make_command(AudioOp::EnvelopeMixer, flags, 0, state);
}
constexpr AudioCommand cmd_load_buffer(uint32_t source) { return make_command(AudioOp::LoadBuffer, 0, 0, source); }
constexpr AudioCommand cmd_resample(uint8_t flags, uint16_t pitch, uint32_t state) {
    return make_command(AudioOp::Resample, flags, pitch, state);
}
constexpr AudioCommand cmd_save_buffer(uint32_t dest) { return make_command(AudioOp::SaveBuffer, 0, 0, dest); }
constexpr AudioCommand cmd_set_segment(uint8_t segment, uint32_t base) {
    return make_command(AudioOp::SetSegment, 0, 0, (static_cast<uint32_t>(segment) << 24) | (base & 0xFFFFFF));
}
constexpr AudioCommand cmd_set_buffers(uint16_t in, uint16_t out, uint16_t count) {
    return make_command(AudioOp::SetBuffers, 0, in, halves(out, count));
}
constexpr AudioCommand cmd_set_aux_buffers(uint16_t dry_right, uint16_t wet_left, uint16_t wet_right) {
    return make_command(AudioOp::SetBuffers, kFlagAux, dry_right, halves(wet_left, wet_right));
}
constexpr AudioCommand cmd_set_volume(uint8_t flags, uint16_t value, uint32_t w1) {
    return make_command(AudioOp::SetVolume, flags, value, w1);
}
constexpr AudioCommand cmd_dmem_move(uint16_t source, uint16_t dest, uint16_t count) {
    return make_command(AudioOp::DmemMove, 0, source, halves(dest, count));
}
constexpr AudioCommand cmd_load_code_book(uint16_t count, uint32_t source) {
    return make_command(AudioOp::LoadCodeBook, 0, count, source);
}
constexpr AudioCommand cmd_mix(uint16_t gain, uint16_t in, uint16_t out) {
    return make_command(AudioOp::Mix, 0, gain, halves(in, out));
}
constexpr AudioCommand cmd_interleave(uint16_t left, uint16_t right) {
    return make_command(AudioOp::Interleave, 0, 0, halves(left, right));
}
constexpr AudioCommand cmd_pole_filter(uint8_t flags, uint16_t gain, uint32_t state) {
    return make_command(AudioOp::PoleFilter, flags, gain, state);
}
constexpr AudioCommand cmd_set_loop_address(uint32_t loop_state) {
    return make_command(AudioOp::SetLoopAddress, 0, 0, loop_state);
}

} // namespace brx::audio_ucode
