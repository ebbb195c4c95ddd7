// A text image's texels, 4-bit, its stride wide and its rows high, loaded as
// one block into the lower half of texture memory with the render tile set
// to them: the text loads' step after the palette, also taken by drawers
// that ask the cache for the text themselves.
#pragma once

#include <cstdint>

namespace brx::front_end {

void put_text_block(uint8_t* rdram, uint32_t cell, uint32_t box);

} // namespace brx::front_end
