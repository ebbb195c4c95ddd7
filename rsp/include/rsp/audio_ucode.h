// The game's RSP audio microcode as one native function: it executes the
// audio command list of a type-2 task over DMEM and RDRAM.
#pragma once

#include <cstdint>

namespace brx::audio_ucode {

// Exit codes of brx_audio_ucode.
inline constexpr uint32_t kExitDone = 1;           // the whole list has run
inline constexpr uint32_t kExitUnhandledJump = 3;  // a jump-table value named no handler

// Source path and dispatch line the unhandled-jump message names.
inline constexpr const char* kSourcePath = "rsp/brx_audio";
inline constexpr int kDispatchLine = 112;

// Which build of the signal-processing handlers runs: the best the processor
// has (AVX2, else SSE4.1, asked once), the SSE4.1 build at most, or the SSE2
// build alone; a benchmark runs the lesser ones beside the best to show what
// each build gains.
enum class SignalForms { Best, Sse41, Sse2 };
void use_signal_forms(SignalForms forms);

} // namespace brx::audio_ucode

// Runs the list that the task copy in DMEM names; the task runner has filled
// DMEM first. ucode_addr is not used: the microcode reads only DMEM.
extern "C" uint32_t brx_audio_ucode(uint8_t* rdram, uint32_t ucode_addr);
