// The words the match loop shares with the entry and the HUD: the rematch
// request the entry reads after each match, and the HUD's opening and
// closing flags the loop reads every frame.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::match {

// Set to 0 by the entry before a match, to 1 by the loop on a restart.
struct MatchRequest {
    static constexpr uint32_t size = 2;
    static constexpr xlate::Field<int16_t, 0> rematch{};
};
inline constexpr xlate::Block<MatchRequest, 0x800E9400> kMatchRequest{};

// Written by the HUD: closing rises once the rule flags end the HUD; opening
// is set while the HUD's opening banner runs; the participant panels show
// from the end of that banner until the end-of-match line.
struct HudFlags {
    static constexpr uint32_t size = 6;
    static constexpr xlate::Field<int16_t, 0> closing{};
    static constexpr xlate::Field<int16_t, 2> opening{};
    static constexpr xlate::Field<int16_t, 4> panels_on{};
};
inline constexpr xlate::Block<HudFlags, 0x800EFE84> kHudFlags{};

// Results of the pause menu, one a frame.
enum class PauseResult : int16_t { none = 0, up = 1, resume = 2, restart = 3, leave = 4 };

} // namespace brx::match
