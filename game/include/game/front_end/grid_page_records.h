// The character grid's pages: six lines of fifteen two-byte cells taken from
// consecutive rows of the overlay's row table, each line led by a marker
// cell, composed into one text.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Block;
using xlate::Field;

// A row of the row table; the table ends at a row whose first byte is 0.
struct GridRow {
    static constexpr uint32_t size = 30;
    static constexpr Field<uint16_t, 0x0> code{}; // also the row's first cell
};
inline constexpr uint32_t kGridCells = 15;
inline constexpr uint32_t kGridLines = 6;

// Entry k of the marker table; code entry k names the row it marks.
struct GridMarker {
    static constexpr uint32_t size = 4;
    static constexpr Field<uint16_t, 0x0> cell{};
};

// In the overlay's data, so the first load starts from the image's value.
struct GridPageRow {
    static constexpr uint32_t size = 4;
    static constexpr Field<int32_t, 0x0> row{}; // the row whose page the buffer holds
};
inline constexpr Block<GridPageRow, 0x800CEC84> kGridPageRow{};

// Six lines of a marker, fifteen cells and a newline, two suffix pairs and
// the closing 0.
struct GridPage {
    static constexpr uint32_t size = 6 * 33 + 5;
};
inline constexpr Block<GridPage, 0x800DC530> kGridPage{};

} // namespace brx::front_end
