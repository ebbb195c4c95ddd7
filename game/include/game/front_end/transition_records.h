// The front end's camera transitions: the table naming, for a pair of camera
// states, the nine curves of a flight, and the transition state: the camera
// pose, the points computed from it, the running curves' clocks, directions
// and outputs, and the screens' depth ease.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::ArrayField;
using xlate::Field;

inline constexpr uint32_t kTransitionEntries = 6;
inline constexpr uint32_t kTransitionCurves = 9;
inline constexpr uint32_t kPoseValues = 6; // x, y, z, roll, pitch, heading

struct TransitionEntry {
    static constexpr uint32_t size = 8;
    static constexpr Field<uint32_t, 0x0> curves{}; // kTransitionCurves CurveRecords
    static constexpr Field<uint16_t, 0x4> from{};
    static constexpr Field<uint16_t, 0x6> to{};
};
inline constexpr xlate::Block<TransitionEntry, 0x800D5AE8, kTransitionEntries> kTransitions{};

struct TransitionState {
    static constexpr uint32_t size = 0xD4;
    static constexpr ArrayField<float, 0x00, kPoseValues> pose{};
    static constexpr ArrayField<float, 0x18, 3> eye{};
    static constexpr ArrayField<float, 0x24, 3> target{};
    static constexpr Field<int32_t, 0x30> entry{}; // whose curves are prepared
    static constexpr ArrayField<int32_t, 0x38, kTransitionCurves> cleared{};
    static constexpr ArrayField<int32_t, 0x60, kTransitionCurves> times{};
    static constexpr ArrayField<int32_t, 0x88, kTransitionCurves> directions{}; // +1, -1, 0 not running
    // 0..2 camera x, y, z; 3..5 roll, pitch, heading; 6..8 not read.
    static constexpr ArrayField<float, 0xB0, kTransitionCurves> outputs{};
};
static_assert(TransitionState::outputs.end == TransitionState::size);
inline constexpr xlate::Block<TransitionState, 0x800E1820> kTransitionState{};

// The screens' depth ease; the position itself is `kCameraDepth`, which ends
// the state above.
struct DepthEase {
    static constexpr uint32_t size = 0x10;
    static constexpr Field<float, 0x0> target{}; // reached last
    static constexpr Field<int32_t, 0x4> velocity{};
    static constexpr Field<int32_t, 0x8> progress{}; // 0 down to -384
    static constexpr Field<int32_t, 0xC> sound_played{};
};
inline constexpr xlate::Block<DepthEase, 0x800E18F8> kDepthEase{};
static_assert(kTransitionState.end + 4 == kDepthEase.address);

} // namespace brx::front_end
