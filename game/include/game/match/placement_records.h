// The per-participant work areas of the placement moves: the three control
// points of the curved path a participant walks to its place beside another,
// the heading it turns to there, the relation to the participant it steers
// around in the front or back hold, and the slot of the moves that place
// participants around an anchor.
#pragma once

#include <cstdint>

#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "xlate/record.h"

namespace brx::match {

// One control point: x, y, z and a word the path leaves alone.
struct PathPoint {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<float, 0x0> x{};
    static constexpr xlate::Field<float, 0x4> y{};
    static constexpr xlate::Field<float, 0x8> z{};
};
// The path from the participant (first point) to its place (last point).
struct PlacementPath {
    static constexpr uint32_t size = 48;
    static constexpr xlate::RecordAt<PathPoint, 0x0, 3> points{};
};
// An anchor (a position and a heading), or a place around somebody else's
// anchor: the sideways (x) and forward (z) offset from it and the heading to
// end in. The carry keeps its distance in z.
struct PlacementSlot {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<float, 0x0> x{};
    static constexpr xlate::Field<float, 0x4> y{}; // only as a position
    static constexpr xlate::Field<float, 0x8> z{};
    static constexpr xlate::Field<int32_t, 0xC> heading{};
};
inline constexpr xlate::Block<PlacementSlot, 0x800F06E0, kParticipants> kPlacementSlots{};
static_assert(kEdgeCrossings.end <= kPlacementSlots.address && kPlacementSlots.end <= kOpponentDistance.address);

inline constexpr xlate::Block<PlacementPath, 0x800F0730, kParticipants> kPlacementPaths{};
static_assert(kPlacementPaths.end == kParticipantRecords.address);

// The heading the side placement turns the mover to.
inline constexpr xlate::Block<WordEntry, 0x800F1BA0, kParticipants> kPlacementHeadings{};
// The front or back hold: the opponent's relation to the mover it keeps
// the mover at while steering.
inline constexpr xlate::Block<PlanarRelation, 0x800F1BC0, kParticipants> kHoldRelations{};
// The headings of the side approach moves: the side turn's and the four-side move's.
inline constexpr xlate::Block<WordEntry, 0x800F1CF0, kParticipants> kSideTurnHeadings{};
inline constexpr xlate::Block<WordEntry, 0x800F1D00, kParticipants> kFourSideHeadings{};

} // namespace brx::match
