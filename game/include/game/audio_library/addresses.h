// RDRAM words and routine addresses that several files of the game's audio
// library share. Records are in the *_records.h headers beside this one and
// in game/engine/audio_records.h (the heap, the synthesizer and its config).
#pragma once

#include <cstdint>

namespace brx::audiolib {

// The Synthesizer the library works with; 0 while the library is closed.
inline constexpr uint32_t kSynthesizerWord = 0x80033A30;

// The most samples one pull of the driver chain produces: a DMEM buffer.
inline constexpr int32_t kChunkSamples = 160;

// Routines of the library's voice side, called by address: the voice
// drivers' set-ups and parameter handlers, the envelope mixer's pull, the
// effects unit's set-up and the client-list clear.
inline constexpr uint32_t kLoaderSetUp = 0x80021364;      // (loader, DMA maker, heap)
inline constexpr uint32_t kLoaderParameters = 0x80021B80; // (loader, code, value)
inline constexpr uint32_t kLoaderPull = 0x8002222C;
inline constexpr uint32_t kResamplerSetUp = 0x800212DC;      // (resampler, heap)
inline constexpr uint32_t kResamplerParameters = 0x800226D0; // (resampler, code, value)
inline constexpr uint32_t kResamplerPull = 0x800227BC;
inline constexpr uint32_t kMixerSetUp = 0x8002140C;      // (mixer, heap)
inline constexpr uint32_t kMixerParameters = 0x80022AE4; // (mixer, code, value)
inline constexpr uint32_t kMixerPull = 0x800230DC;
inline constexpr uint32_t kEffectUnitSetUp = 0x80021990; // (synthesizer, bus index, config, heap) v0 = unit
inline constexpr uint32_t kClientListClear = 0x8001ED50; // (synthesizer)

} // namespace brx::audiolib
