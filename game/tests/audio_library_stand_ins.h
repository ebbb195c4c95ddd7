// Stand-ins for the audio library's voice side, registered at the real
// routines' addresses until those are translated: the voice drivers'
// set-ups take from the heap exactly what the real ones take and their
// mixers write no commands, as stopped mixers do; the client-list clear
// empties the list. Tests of the synthesizer use effect type 0, so no
// effects unit is built.
#pragma once

#include <cstdint>

namespace brx::test {

// Maps every routine of the audio library and every stand-in here at its
// address, replacing what another test put there (the audio manager's fakes).
void install_audio_library();

// What the stand-in loaders' DMA maker hands back, as the loader's DMA
// function: the maker installed by install_audio_library at kDmaMaker.
inline constexpr uint32_t kDmaMaker = 0x80700F00;
inline constexpr uint32_t kDmaFunction = 0x80700F40;

} // namespace brx::test
