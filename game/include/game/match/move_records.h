// Move sets and the unpacked move parameters of the selected move. The sets
// are the match overlay's data files; the parameters live in the
// participant record at +0x378.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::match {

// One packed move: six words of bit fields, unpacked by func_800A6514.
struct PackedMoveEntry {
    static constexpr uint32_t size = 24;
    static constexpr xlate::ArrayField<uint32_t, 0, 6> word{};
};

// A set of up to 222 entries behind 8 bytes that no code reads.
struct MoveSet {
    static constexpr uint32_t size = 5336;
    static constexpr uint32_t header_size = 8;
    static constexpr uint32_t capacity = 222;
    static constexpr xlate::RecordAt<PackedMoveEntry, header_size, capacity> entries{};
};
static_assert(MoveSet::entries.end <= MoveSet::size);

// The unpacked parameters (+0x378..+0x39B of the participant record).
struct MoveParameters {
    static constexpr uint32_t size = 0x24;
    static constexpr xlate::Field<uint16_t, 0x00> variant_key{};
    static constexpr xlate::Field<uint16_t, 0x02> given_move_code{};
    static constexpr xlate::Field<uint8_t, 0x04> power{};
    static constexpr xlate::Field<int8_t, 0x05> attacker_meter_gain{};
    static constexpr xlate::Field<int8_t, 0x06> defender_meter_gain{};
    static constexpr xlate::Field<uint8_t, 0x07> situation_level_1{};
    static constexpr xlate::Field<uint8_t, 0x08> situation_level_2{};
    static constexpr xlate::Field<uint8_t, 0x09> attacker_attribute{};
    static constexpr xlate::Field<uint8_t, 0x0A> defender_attribute{};    // 4 = none
    static constexpr xlate::ArrayField<uint8_t, 0x0B, 3> contact_parts{}; // 0 = none
    static constexpr xlate::Field<uint8_t, 0x0E> target_point{};
    static constexpr xlate::Field<uint8_t, 0x0F> parameter_d{};
    static constexpr xlate::ArrayField<uint8_t, 0x10, 5> attribute_damage{};
    static constexpr xlate::Field<uint8_t, 0x15> parameter_e{};
    static constexpr xlate::Field<int8_t, 0x16> parameter_a{};
    static constexpr xlate::Field<uint8_t, 0x17> kind{};
    static constexpr xlate::Field<uint8_t, 0x18> spare_6{};
    static constexpr xlate::Field<uint8_t, 0x19> spare_5{};
    static constexpr xlate::Field<uint8_t, 0x1A> parameter_b{};
    static constexpr xlate::Field<uint8_t, 0x1B> parameter_c{};
    static constexpr xlate::Field<int8_t, 0x1C> attacker_standing{};
    static constexpr xlate::Field<int8_t, 0x1D> defender_standing{};
    static constexpr xlate::Field<uint32_t, 0x20> flags{}; // 24 bits; MoveFlags
};

// The flag bits of +0x398: those the paired hit resolution, the hit
// reaction and the holds read, the chain struggle's counter window and its
// exchange that cannot be turned, the drag hold's, the lock-up's and the
// carry's.
enum class MoveFlags : uint32_t {
    counter_window = 0x1,
    holder_knocked_down = 0x2, // the holder goes down when its hold ends
    held_knocked_down = 0x4,   // the held one goes down when its hold ends
    flying_10 = 0x10,
    flying_20 = 0x20,
    middle_reaction = 0x80, // a reaction named by the move index takes the middle height
    hold_hooks = 0x100,     // a drag hold: the HUD hooks and the struggle's rules apply
    hold_notice = 0x200,    // a drag hold may show the held one's notice
    paired = 0x400,
    paired_kind = 0x3C00,
    lock_up_follow_on = 0x1000, // with corner_carry: the lock-up goes on to the move five on
    corner_carry = 0x2000,      // a carry walks to a corner, else to a side
    outright_win = 0x8000,      // a drag hold's held one may win it outright
    carry_at_run_speed = 0x20000,
    carry_backward = 0x40000,  // a carry walks to the opposite side or corner, facing away
    carried_arrival = 0x80000, // the carried one makes a carry's arrival test, else the carrier
    not_counterable = 0x100000,
    lead_in = 0x200000,        // the lock-up plays its lead-in animations first
    no_drag = 0x400000,        // the held one's presses do not drag the pair
    hold_apart_off = 0x800000, // the holder does not keep the pair's bodies apart
};

// Sets 0..3 belong to the participants; set 4 is the common set, file 221.
inline constexpr xlate::Block<MoveSet, 0x800F32A0, 4> kMoveSets{};
inline constexpr xlate::Block<MoveSet, 0x800F8600> kCommonMoveSet{};
static_assert(kMoveSets.end == kCommonMoveSet.address, "the common set is simply set 4");

} // namespace brx::match
