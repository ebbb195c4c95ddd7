// Maps the audio library's routines at their addresses for its tests, with
// a DMA maker for tests whose voices never sound. Tests that play samples
// hand the loaders the audio manager's sample cache instead.
#pragma once

#include <cstdint>

namespace brx::test {

// Maps every routine of the audio library at its address, replacing what
// another test put there (the audio manager's fakes).
void install_audio_library();

// A DMA maker installed by install_audio_library: it stores a state word
// and hands back kDmaFunction, which nothing maps.
inline constexpr uint32_t kDmaMaker = 0x80700F00;
inline constexpr uint32_t kDmaFunction = 0x80700F40;

} // namespace brx::test
