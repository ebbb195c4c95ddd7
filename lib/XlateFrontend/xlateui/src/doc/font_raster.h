// The FreeType raster of one glyph, for the glyph atlas.
#pragma once

#include <cstdint>
#include <vector>

#include "xlateui/doc/font.h"

namespace xlateui::doc {

struct GlyphBitmap {
    int width = 0;
    int height = 0;
    int left = 0;                  // from the pen to the bitmap's left edge
    int top = 0;                   // from the baseline up to the bitmap's top row
    std::vector<uint8_t> coverage; // rows top to bottom, one byte a pixel
};

// False when the face, size or glyph cannot be drawn; an empty bitmap
// (a space) is drawn.
bool RasteriseGlyph(int face, uint32_t glyph, float size, int weight, GlyphBitmap& out);

} // namespace xlateui::doc
