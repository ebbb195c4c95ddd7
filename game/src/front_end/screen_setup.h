// What the screens' routines share of an element: its placement and image
// class, the not-drawn mark of its draw record, the depth between screens.
#pragma once

#include <cstdint>

namespace brx::front_end {

// Flag of a draw record's first word: the view pass leaves the record out.
inline constexpr uint32_t kNotDrawn = 0x80;
// A screen sits at this depth times its position index.
inline constexpr int32_t kScreenDepth = 384;

// The element's `ElementPlacement` (its definition's placement index).
uint32_t placement_of(const uint8_t* rdram, uint32_t element);
// The low nibble of the definition's class byte.
uint32_t image_class(const uint8_t* rdram, uint32_t element);
void set_not_drawn(uint8_t* rdram, uint32_t element, bool hidden);

} // namespace brx::front_end
