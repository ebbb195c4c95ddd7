// The set-up panel's layout: where each participant's portrait and name go,
// as the menu logic hands it over for the current game mode.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Field;

// One of four entries of a layout, in panel units; x = y = 0: no participant.
struct PanelPosition {
    static constexpr uint32_t size = 6;
    static constexpr Field<int16_t, 0x0> x{};
    static constexpr Field<int16_t, 0x2> y{};
    static constexpr Field<int16_t, 0x4> name_dy{};
};
inline constexpr uint32_t kPanelPositions = 4;

} // namespace brx::front_end
