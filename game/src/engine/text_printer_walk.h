// The text printer's shared pieces: the token walk over a text's control
// characters and the host forms of measuring and drawing, used by the
// printer's routines and its cache.
#pragma once

#include <cstdint>

namespace brx::engine {

enum class TextTokenKind : uint8_t { end, line_feed, advance, icon, colour, marker, character };

struct TextToken {
    TextTokenKind kind;
    uint32_t length;  // bytes the token takes
    uint8_t argument; // the byte after '#', '$', '@'; a one-byte character itself
};

// The token at p; markers switch `visible` for what follows.
TextToken next_text_token(const uint8_t* rdram, uint32_t p, bool marked, bool& visible);

// The image drawn into: pixels outside width x rows are never written.
struct TextCanvas {
    uint32_t image;
    uint32_t width;
    uint32_t rows;
};

struct TextMeasure {
    int32_t height; // lines x line height
    int32_t width;  // widest pen position
};

uint32_t glyph_record(const uint8_t* rdram, uint32_t p, uint32_t flags);
int32_t measure_width(const uint8_t* rdram, uint32_t p, uint32_t flags);
uint8_t base36_value(uint8_t c);
int32_t draw_glyph(uint8_t* rdram, uint32_t p, const TextCanvas& canvas, int32_t x, int32_t y, uint32_t flags);
void draw_icon(uint8_t* rdram, uint8_t ch, const TextCanvas& canvas, int32_t x, int32_t y, uint32_t flags);
TextMeasure measure_text(const uint8_t* rdram, uint32_t text, uint32_t flags);
void draw_text(uint8_t* rdram, uint32_t text, const TextCanvas& canvas, int32_t start_x, uint32_t flags);

// The marked copies of func_800271EC (marked) and func_8002729C with at most
// `limit` bytes written; a two-byte character that does not fit ends the copy.
// Returns the end, no terminator written.
uint32_t marked_text_copy(uint8_t* rdram, uint32_t dst, uint32_t text, bool marked, uint32_t limit);

} // namespace brx::engine
