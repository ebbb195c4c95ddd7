// The flight of the edge and flying moves: the aim at the jump's start, the
// step toward the landing point, the contact check with the touched one's
// catch and reaction, the miss, and the counter of a downed target.
#pragma once

#include <cstdint>

#include "game/match/participant_records.h"
#include "xlate/record.h"
#include "xlate/xlate_context.h"

extern "C" {
void func_800BC460(uint8_t* rdram, xlate_context* ctx); // (downed) 1 when a flyer at it was marked countered
void func_800BC888(uint8_t* rdram, xlate_context* ctx); // (mover, opponent) v0 the launch heading
void func_800BD244(uint8_t* rdram, xlate_context* ctx); // (mover, opponent) one frame of the flight
void func_800BD484(uint8_t* rdram, xlate_context* ctx); // (participant) the miss: self-damage, then the fall
void func_800BD508(uint8_t* rdram, xlate_context* ctx); // (participant) 1 when a contact was made and handled
void func_800BD684(uint8_t* rdram, xlate_context* ctx); // (touched, mover) 1 when the touched one caught it
void func_800BD810(uint8_t* rdram, xlate_context* ctx); // (mover, touched) the touched one's reaction
}

namespace brx::match::moves {

// The flight bits a flyer and the one it flies at leave each other.
inline bool has_flight(const uint8_t* rdram, uint32_t record, FlightBits bit) {
    return (xlate::read(rdram, record, ParticipantRecord::flight_bits) & xlate::bits(bit)) != 0;
}
inline void add_flight(uint8_t* rdram, uint32_t record, FlightBits bit) {
    xlate::write(rdram, record, ParticipantRecord::flight_bits,
                 static_cast<uint8_t>(xlate::read(rdram, record, ParticipantRecord::flight_bits) | xlate::bits(bit)));
}
inline void clear_flight(uint8_t* rdram, uint32_t record, FlightBits bit) {
    xlate::write(rdram, record, ParticipantRecord::flight_bits,
                 static_cast<uint8_t>(xlate::read(rdram, record, ParticipantRecord::flight_bits) & ~xlate::bits(bit)));
}

} // namespace brx::match::moves
