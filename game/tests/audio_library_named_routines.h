// The audio library routines the engine calls by address (its k* names in
// game/engine/audio_records.h), each with the library's own function: what
// the registrations test and the end-to-end run check get_function against.
#pragma once

#include <cstdint>

#include "game/audio_library/bank_records.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/sound_player.h"
#include "game/audio_library/synthesizer.h"
#include "game/engine/audio_records.h"
#include "xlate/xlate_context.h"

namespace brx::test {

struct NamedAudioRoutine {
    uint32_t address;
    xlate_func_t* func;
};

inline constexpr NamedAudioRoutine kEngineNamedAudioRoutines[] = {
    {engine::kAudioHeapInit, func_80013D60},           {engine::kAudioHeapAlloc, func_80013FC0},
    {engine::kAudioListUnlink, func_80013F00},         {engine::kAudioListLink, func_80013F30},
    {engine::kAudioLibraryInit, func_80013F8C},        {engine::kAudioBankFileSetUp, func_80014124},
    {engine::kAudioSongTableSetUp, func_80014228},     {engine::kMusicPlayerCreate, func_80015330},
    {engine::kMusicPlayerSetBank, func_800154A0},      {engine::kCompactSequenceSetUp, func_80015A3C},
    {engine::kMusicPlayerSetSequence, func_80015FA0},  {engine::kMusicPlayerPlay, func_80015FE0},
    {engine::kMusicPlayerState, func_80016010},        {engine::kMusicPlayerStop, func_80016020},
    {engine::kMusicPlayerSetVolume, func_80016050},    {engine::kSoundPlayerCreate, func_80016664},
    {engine::kSoundPlayerSelect, func_800167A0},       {engine::kSoundPlayerState, func_800167C0},
    {engine::kSoundPlayerStop, func_800167E0},         {engine::kSoundPlayerDeallocate, func_80016830},
    {engine::kSoundPlayerAllocate, func_80016880},     {engine::kSoundPlayerSetPriority, func_80016920},
    {engine::kSoundPlayerSetEffectMix, func_80016950}, {engine::kSoundPlayerSetPitch, func_800169B0},
    {engine::kSoundPlayerSetPan, func_80016A10},       {engine::kSoundPlayerSetVolume, func_80016A70},
    {engine::kSoundPlayerPlay, func_80016AD0},         {engine::kAudioLibraryFrame, func_80016D48},
};

} // namespace brx::test
