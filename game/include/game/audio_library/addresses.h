// RDRAM words and routine addresses that several files of the game's audio
// library share. Records are in the *_records.h headers beside this one.
#pragma once

#include <cstdint>

namespace brx::audiolib {

// The Synthesizer the library works with; 0 while the library is closed.
inline constexpr uint32_t kSynthesizerWord = 0x80033A30;

// The most samples one pull of the driver chain produces: a DMEM buffer.
inline constexpr int32_t kChunkSamples = 160;

// The voice drivers' pulls and parameter handlers, as their set-ups store
// them in the driver nodes (the ADPCM pull for the loader).
inline constexpr uint32_t kLoaderParameters = 0x80021B80; // (loader, code, value)
inline constexpr uint32_t kLoaderPull = 0x8002222C;
inline constexpr uint32_t kResamplerParameters = 0x800226D0; // (resampler, code, value)
inline constexpr uint32_t kResamplerPull = 0x800227BC;
inline constexpr uint32_t kMixerParameters = 0x80022AE4; // (mixer, code, value)
inline constexpr uint32_t kMixerPull = 0x800230DC;

} // namespace brx::audiolib
