// The RDP's texture loads copied from RDRAM into the 4 KiB TMEM byte for byte
// as the console lays them out: rows start at multiples of 8 bytes, odd rows
// swap the two 32-bit halves of every 64-bit word, 32-bit RGBA texels are
// split into red-green in the low 2 KiB and blue-alpha in the high 2 KiB,
// and palette entries are written four times. Loads are recorded when their
// command runs and replayed here at the full sync from RDRAM as it is then.
#pragma once

#include <cstdint>

#include "workload/draw_records.h"

namespace Glint {

// Load counts held whatever the coordinates say: a load's rows, a palette's
// entries.
inline constexpr int32_t kMaxLoadRows = 1024;
inline constexpr int32_t kMaxPaletteEntries = 256;

// Where a load reads RDRAM and how much it writes, from the tile descriptor
// after the load stored its coordinates. Counts are 0 for a load that writes
// nothing (reversed or empty coordinates); start is 64-bit so that no sum
// wraps past the RDRAM window.
struct LoadGeometry {
    uint64_t start = 0;
    uint32_t rowBytes = 0; // of the texture image
    int32_t words = 0;     // 64-bit source words per row (entries for a palette)
    int32_t rows = 0;
    bool split = false; // 32-bit RGBA
    // Bytes from start to the end of the last row's words; 0 when empty.
    uint64_t span() const;
};

LoadGeometry tileLoadGeometry(const TileDescriptor& tile, const ImageRecord& image);
LoadGeometry blockLoadGeometry(const TileDescriptor& tile, const ImageRecord& image);
LoadGeometry paletteLoadGeometry(const TileDescriptor& tile, const ImageRecord& image);

// The TMEM fills. rdram is the host address of N64 address 0, read in the
// console's byte order (host address XOR 3); bytes past rdramSize read as 0.
void fillTmemTile(uint8_t* tmem, const TileDescriptor& tile, const ImageRecord& image, const uint8_t* rdram,
                  uint32_t rdramSize);
void fillTmemBlock(uint8_t* tmem, const TileDescriptor& tile, const ImageRecord& image, const uint8_t* rdram,
                   uint32_t rdramSize);
void fillTmemTLUT(uint8_t* tmem, const TileDescriptor& tile, const ImageRecord& image, const uint8_t* rdram,
                  uint32_t rdramSize);
// One recorded load by its type.
void replayLoad(uint8_t* tmem, const LoadOperation& load, const uint8_t* rdram, uint32_t rdramSize);

} // namespace Glint
