// Where the audio microcode keeps things in its 4 KiB of DMEM. Addresses are
// RSP byte addresses (big-endian view); every address formed wraps at 4 KiB.
#pragma once

#include <cstdint>

namespace brx::audio_ucode {

inline constexpr uint32_t kDmemMask = 0xFFF;

// Microcode data, copied in by the task runner before every task.
inline constexpr uint32_t kConstantVector = 0x000;  // eight s16
inline constexpr uint32_t kAdpcmOutScale = 0x008;   // element 4: E4
inline constexpr uint32_t kAdpcmCodeScale = 0x00A;  // element 5: E5
inline constexpr uint32_t kMixKeep = 0x00C;         // element 6: K, weight of a mix output's own term
inline constexpr uint32_t kJumpTable = 0x010;       // one s16 handler entry per opcode
inline constexpr uint32_t kAdpcmMasks = 0x030;      // four u16
inline constexpr uint32_t kAdpcmMultipliers = 0x038;
inline constexpr uint32_t kResampleSteps = 0x040;   // position vectors 0x040-0x0AF
inline constexpr uint32_t kStartMultipliers = 0x050;
inline constexpr uint32_t kEnvelopeWeights = 0x0B0; // eight u16
inline constexpr uint32_t kResampleTable = 0x0C0;   // 64 rows of four s16
inline constexpr uint32_t kSegmentTable = 0x320;    // 16 words

// Parameter block: buffer addresses here are absolute (kSampleBase added).
inline constexpr uint32_t kParamInput = 0x360;
inline constexpr uint32_t kParamOutput = 0x362;
inline constexpr uint32_t kParamCount = 0x364;
inline constexpr uint32_t kParamVolumeLeft = 0x366;
inline constexpr uint32_t kParamVolumeRight = 0x368;
inline constexpr uint32_t kParamDryRight = 0x36A;
inline constexpr uint32_t kParamWetLeft = 0x36C;
inline constexpr uint32_t kParamWetRight = 0x36E;
inline constexpr uint32_t kParamTargetLeft = 0x370;
inline constexpr uint32_t kParamRateLeft = 0x372;   // two halfwords, high first
inline constexpr uint32_t kParamTargetRight = 0x376;
inline constexpr uint32_t kParamRateRight = 0x378;
inline constexpr uint32_t kParamDryGain = 0x37C;
inline constexpr uint32_t kParamWetGain = 0x37E;
inline constexpr uint32_t kParamLoopState = 0x370;  // shares 0x370-0x373 with the left target and rate

inline constexpr uint32_t kCommandBuffer = 0x380;
inline constexpr uint32_t kChunkBytes = 320;        // 40 commands
inline constexpr uint32_t kCodeBook = 0x4C0;
inline constexpr uint32_t kPoleRowB = 0x4D0;
inline constexpr uint32_t kSampleBase = 0x5C0;      // command buffer offsets count from here

// State scratch: the resampler, envelope mixer and pole filter work on their
// RDRAM record here. 0xF80-0xFBF is the only range the task runner leaves as it is.
inline constexpr uint32_t kStateScratch = 0xF90;
inline constexpr uint32_t kResampleStateAddress = 0xFD0;
inline constexpr uint32_t kEnvelopeParamCopy = 0xFD0;
inline constexpr uint32_t kEnvelopeWetDiscard = 0xFE0;

// Task copy (written by the task runner at 0xFC0).
inline constexpr uint32_t kTaskListAddress = 0xFF0;
inline constexpr uint32_t kTaskListLength = 0xFF4;

} // namespace brx::audio_ucode
