// The game's LZSS decoder over RDRAM, apart from its translated routine so
// that the fuzz target builds it from this header and its one source alone.
#pragma once

#include <cstdint>

namespace brx::engine {

// Decodes the stream at `source` (u32 unpacked size S, then flag groups)
// into `destination`, which serves as the 4,096-byte window. Writes exactly
// S bytes: a final item that runs past S is cut there. Output and input stay
// inside the RDRAM window; a stream that would leave it stops at its edge
// with a line on standard error. Returns the bytes written.
uint32_t lzss_decode(uint8_t* rdram, uint32_t source, uint32_t destination);

} // namespace brx::engine
