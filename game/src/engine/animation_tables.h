// What the animation files share: the header word's fields and the look-ups
// of an animation's header and info bytes by id.
#pragma once

#include <cstdint>

namespace brx::engine {

inline constexpr uint32_t kAnimatedBones = 19; // bones 1..19
// 2^-10: the turn and the rotations are in 1,024ths.
inline constexpr double kTurnUnit = 1.0 / 1024.0;

// Header word: halfword 0 (turn, kind) in the high half, the frame count in
// the low half.
constexpr uint32_t header_turn(uint32_t header) {
    return (header >> 16) & 0x3FF;
}
constexpr uint32_t header_kind(uint32_t header) {
    return (header >> 26) & 0x1F;
}

// Index of an animation id (2,901..5,498); false, with a line on standard
// error, for any other id.
bool animation_index(int32_t id, uint32_t& index);
// The header word, 0 for an id outside the animations.
uint32_t animation_header(const uint8_t* rdram, int32_t id);
// Byte `offset` of the id's AnimInfo entry, 0 for an id outside them.
uint8_t animation_info_byte(const uint8_t* rdram, int32_t id, uint32_t offset);

} // namespace brx::engine
