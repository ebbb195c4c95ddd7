// The chain struggle's work areas, each indexed by the attacker: the
// exchanges left and the animations of its opening, loop and finisher moves
// (the carry-over value it writes at the end is `kStanding`).
#pragma once

#include <cstdint>

#include "game/match/participant_records.h"
#include "xlate/record.h"

namespace brx::match {

// Exchanges left: 6 or 9 at the start, one less per exchange.
inline constexpr xlate::Block<HalfEntry, 0x800F1CB8, kParticipants> kExchangesLeft{};
static_assert(kStanding.end == kExchangesLeft.address);

// The ids of the first two steps of one of the struggle's moves, taken from
// the attacker's set: step 0 the attacker plays, step 1 the victim.
struct ChainAnimations {
    static constexpr uint32_t size = 16;
    static constexpr xlate::ArrayField<int16_t, 0x0, kParticipants> attacker{};
    static constexpr xlate::ArrayField<int16_t, 0x8, kParticipants> victim{};
};
enum class ChainMove : uint32_t { opening = 0, loop = 1, finisher = 2 };
inline constexpr uint32_t kChainMoves = 3;
inline constexpr xlate::Block<ChainAnimations, 0x800F1CC0, kChainMoves> kChainAnimations{};
static_assert(kExchangesLeft.end == kChainAnimations.address);

} // namespace brx::match
