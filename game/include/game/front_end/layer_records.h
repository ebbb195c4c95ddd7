// The overlay layers drawn over everything else the front end draws: the
// words of the set-up panel, the caption, the curtain edges and the two
// picture fades; the selection highlight's words; and the attract
// sequence's timeline of background colours and pictures.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Block;
using xlate::Field;

// Heights are screen lines of the 480 x 240 frame; A is the upper curtain's
// edge, B the lower's.
struct OverlayLayers {
    static constexpr uint32_t size = 0x20;
    static constexpr Field<int32_t, 0x00> panel_alpha{}; // 0: no set-up panel (and no screen element)
    static constexpr Field<uint32_t, 0x04> caption{};    // drawn while its first byte is not 0
    static constexpr Field<int32_t, 0x08> caption_alpha{};
    static constexpr Field<int16_t, 0x0C> position_a{};
    static constexpr Field<int16_t, 0x0E> position_b{};
    static constexpr Field<int16_t, 0x10> target_a{};
    static constexpr Field<int16_t, 0x12> target_b{};
    static constexpr Field<int16_t, 0x14> speed_a{};
    static constexpr Field<int16_t, 0x16> speed_b{};
    static constexpr Field<int32_t, 0x18> picture_fade_1{}; // negative: fading out from its magnitude
    static constexpr Field<int32_t, 0x1C> picture_fade_2{};
};
inline constexpr Block<OverlayLayers, 0x800DCB30> kOverlayLayers{};

// In the overlay's data, so the first load starts from the image's values.
struct Highlight {
    static constexpr uint32_t size = 12;
    static constexpr Field<uint32_t, 0x0> view{}; // the ScreenView highlighted
    static constexpr Field<int32_t, 0x4> alpha{};
    static constexpr Field<uint32_t, 0x8> depth{}; // the camera depth's word while held
};
inline constexpr Block<Highlight, 0x800CED78> kHighlight{};

// The list ends at a record whose first frame is negative.
struct TimelineRecord {
    static constexpr uint32_t size = 20;
    static constexpr Field<int16_t, 0x0> first{};
    static constexpr Field<int16_t, 0x2> faded_in{};
    static constexpr Field<int16_t, 0x4> fade_out{};
    static constexpr Field<int16_t, 0x6> last{};
    static constexpr Field<uint16_t, 0x8> picture{};
    static constexpr Field<uint16_t, 0xA> stride{};
    static constexpr Field<uint16_t, 0xC> width{};
    static constexpr Field<uint16_t, 0xE> height{};
    static constexpr xlate::ArrayField<uint8_t, 0x10, 3> colour{};
};

} // namespace brx::front_end
