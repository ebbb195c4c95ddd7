// Every audio library routine the engine calls by address is registered by
// the library itself, once, in the main segment, with the library's own
// function.
#include <gtest/gtest.h>

#include <cstdint>

#include "game/audio_library/bank_records.h"
#include "game/audio_library/heap.h"
#include "game/audio_library/sequences.h"
#include "game/audio_library/sound_player.h"
#include "game/audio_library/synthesizer.h"
#include "game/code_sections.h"
#include "game/engine/audio_records.h"
#include "xlate/code_registry.h"

namespace brx::audiolib::test {

namespace {

struct Named {
    uint32_t address;
    xlate_func_t* func;
};

TEST(AudioLibraryRegistrations, EveryRoutineTheEngineNamesIsTheLibrarysOwn) {
    using namespace brx::engine;
    const Named named[] = {
        {kAudioHeapInit, func_80013D60},           {kAudioHeapAlloc, func_80013FC0},
        {kAudioListUnlink, func_80013F00},         {kAudioListLink, func_80013F30},
        {kAudioLibraryInit, func_80013F8C},        {kAudioBankFileSetUp, func_80014124},
        {kAudioSongTableSetUp, func_80014228},     {kMusicPlayerCreate, func_80015330},
        {kMusicPlayerSetBank, func_800154A0},      {kCompactSequenceSetUp, func_80015A3C},
        {kMusicPlayerSetSequence, func_80015FA0},  {kMusicPlayerPlay, func_80015FE0},
        {kMusicPlayerState, func_80016010},        {kMusicPlayerStop, func_80016020},
        {kMusicPlayerSetVolume, func_80016050},    {kSoundPlayerCreate, func_80016664},
        {kSoundPlayerSelect, func_800167A0},       {kSoundPlayerState, func_800167C0},
        {kSoundPlayerStop, func_800167E0},         {kSoundPlayerDeallocate, func_80016830},
        {kSoundPlayerAllocate, func_80016880},     {kSoundPlayerSetPriority, func_80016920},
        {kSoundPlayerSetEffectMix, func_80016950}, {kSoundPlayerSetPitch, func_800169B0},
        {kSoundPlayerSetPan, func_80016A10},       {kSoundPlayerSetVolume, func_80016A70},
        {kSoundPlayerPlay, func_80016AD0},         {kAudioLibraryFrame, func_80016D48},
    };
    for (const Named& n : named) {
        int found = 0;
        for (const xlate::CodeRegistration* r = xlate::registered_code(); r != nullptr; r = r->next) {
            if (r->address == n.address) {
                found++;
                EXPECT_EQ(r->func, n.func) << std::hex << n.address;
                EXPECT_EQ(r->section, brx::code::kMainSegment) << std::hex << n.address;
            }
        }
        EXPECT_EQ(found, 1) << std::hex << n.address;
    }
}

} // namespace

} // namespace brx::audiolib::test
