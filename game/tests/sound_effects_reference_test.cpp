// The float steps of the voice set-up and of the music fade against C
// references run on the console's CPU: every sound number and every percent
// value over fixture tables, and every music level with a spread of steps.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_library_fakes.h"
#include "game/engine/audio_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sound_requests_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/hex.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using xlate::test::float_word;
using xlate::test::sx;

using engine::kMusicLevel;
using engine::kMusicVolume;

// Scratch address of the voice record, rewritten by each set-up call. The test reads the volume at
// offset 2 as a signed halfword, the pitch at offset 4 as the bits of a float, and three bytes at
// 8 to 10.
constexpr uint32_t kVoice = 0x80320000;
constexpr uint32_t kSoundNumbers = 191;
constexpr uint32_t kPercents = 256;

uint32_t run(xlate::test::Rdram& ram, xlate_func_t* fn, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0,
             uint32_t a3 = 0) {
    return xlate::test::call(fn, ram, xlate::test::regs(sx(a0), sx(a1), sx(a2), sx(a3))).v0_u32();
}

// Base pitches: zeros, a negative, a denormal, one that overflows single
// precision once scaled, then a spread over [1/128, 2).
std::vector<float> base_pitches() {
    // These seven take sounds 0 to 6 and the generator fills 7 to 190. The fixed seed and wrapping
    // unsigned arithmetic give the same pitches on each run, so a mismatch can be reproduced.
    std::vector<float> p = {0.0f, -0.0f, 1.0f, -1.5f, std::bit_cast<float>(0x00012345u), 3.0e38f, 0.5f};
    uint32_t x = 0x12345678;
    while (p.size() < kSoundNumbers) {
        x = x * 1664525u + 1013904223u;
        // x >> 6 leaves 26 bits, so the sum runs from 0x3C000000, which is 1/128, to 0x3FFFFFFF,
        // the last float below 2.
        p.push_back(std::bit_cast<float>(0x3C000000u + (x >> 6)));
    }
    return p;
}

TEST(SoundEffectReferences, VoiceSetUpAgreesForEverySoundAndPercent) {
    constexpr int16_t kMasters[] = {0, 1, 100, 1000, 12345, 32767, -1, -32768};
    const std::vector<float> pitches = base_pitches();
    for (const float cap : {32767.0f, 20000.5f, -1.5f}) {
        SCOPED_TRACE(cap);
        std::vector<uint32_t> input = {float_word(cap)};
        struct Case {
            int16_t master;
            uint32_t sound, volume_percent, pitch_percent;
        };
        // Every (sound, pitch percent) pair once; the volume percents run
        // through every value with each master volume.
        std::vector<Case> cases;
        // For i = 300 the case is master kMasters[1] = 1, sound 300 % 191 = 109, volume 300 % 256
        // = 44 and pitch 300 / 191 = 1 percent. The master changes only after 256 cases, so each
        // one meets every volume percent.
        for (uint32_t i = 0; i < kSoundNumbers * kPercents; i++) {
            const Case c{kMasters[(i / kPercents) % std::size(kMasters)], i % kSoundNumbers, i % kPercents,
                         i / kSoundNumbers};
            cases.push_back(c);
            // Four words a case, after the single cap word at the front. The master passes as an
            // unextended halfword, -1 as 0x0000FFFF; the order must stay the one the reference
            // reads.
            input.insert(input.end(), {static_cast<uint32_t>(static_cast<uint16_t>(c.master)), c.volume_percent,
                                       c.pitch_percent, float_word(pitches[c.sound])});
        }
        const std::vector<uint32_t> reference = xlate::test::run_mips_reference("voice_setup", input);
        // Two words come back for each case, volume then pitch. A short answer has to end the test
        // here, because the loop below indexes the vector unchecked.
        ASSERT_EQ(reference.size(), 2 * cases.size());

        xlate::test::Rdram ram;
        AudioLibraryFakes fakes;
        ram.set_f32(rom::kVoiceVolumeCap.address, cap);
        ram.set_floats(rom::kSoundPitches.address, pitches);
        int mismatches = 0;
        for (std::size_t i = 0; i < cases.size() && mismatches < 10; i++) {
            const Case& c = cases[i];
            // The master volume is no argument of the set-up; it is taken from memory, so it has
            // to be stored before each call.
            xlate::write(ram, kMusicVolume, static_cast<int16_t>(c.master));
            run(ram, func_8000D66C, kVoice, c.sound, c.volume_percent, c.pitch_percent);
            // The halfword is sign-extended to match the reference's 32-bit word: a stored -1
            // compares as 0xFFFFFFFF. The pitch is compared as bits, so 0.0 and -0.0 count as
            // different.
            const uint32_t volume = static_cast<uint32_t>(static_cast<int32_t>(ram.s16(kVoice + 2)));
            const uint32_t pitch = ram.u32(kVoice + 4);
            if (volume != reference[2 * i] || pitch != reference[2 * i + 1]) {
                mismatches++;
                ADD_FAILURE() << "master " << c.master << " sound " << c.sound << " volume " << c.volume_percent
                              << " % pitch " << c.pitch_percent << " %: volume " << xlate::test::hex(volume)
                              << " pitch " << xlate::test::hex(pitch) << ", the reference "
                              << xlate::test::hex(reference[2 * i]) << " " << xlate::test::hex(reference[2 * i + 1]);
            }
        }
        // Read once after the loop, so these bytes are those of the last case run under this cap.
        EXPECT_EQ(ram.u8(kVoice + 8), 64);
        EXPECT_EQ(ram.u8(kVoice + 9), 0);
        EXPECT_EQ(ram.u8(kVoice + 10), 5);
    }
}

TEST(SoundEffectReferences, MusicFadeAgreesForEveryLevelAndASpreadOfSteps) {
    constexpr int16_t kSteps[] = {-5, 0, 1, 2, 3, 7, 16, 100, 32767};
    std::vector<uint32_t> input;
    for (int level = -128; level <= 127; level++) {
        for (const int16_t steps : kSteps) {
            input.insert(input.end(), {static_cast<uint32_t>(level), static_cast<uint32_t>(steps)});
        }
    }
    const std::vector<uint32_t> reference = xlate::test::run_mips_reference("music_fade", input);
    ASSERT_FALSE(reference.empty());

    xlate::test::Rdram ram;
    AudioLibraryFakes fakes;
    int stops = 0;
    // Stands in for the player: a stop is counted, which ends the loop of calls below, and the
    // player's state drops from the 1 set for each pair to 0.
    fakes.on_call(kMusicPlayerStop, [&](uint8_t*, xlate_context*) {
        stops++;
        fakes.set_result(kMusicPlayerState, 0);
    });
    ram.set_u32(brx::engine::kSongTableWord, 0x80300000); // no songs
    const uint32_t fade = brx::engine::kMusicFade.address;
    const uint32_t songs = brx::engine::kSongRequestBlock.address;
    std::size_t r = 0;
    int mismatches = 0;
    // Compares one word with the reference stream and moves on even after a mismatch, so that
    // later words stay lined up. Past ten mismatches it still counts but prints nothing more.
    const auto expect = [&](uint32_t ours, const char* what, int level, int16_t steps) {
        if (r >= reference.size() || reference[r] != ours) {
            if (++mismatches <= 10) {
                ADD_FAILURE() << "level " << level << " steps " << steps << ": " << what << " "
                              << xlate::test::hex(ours) << ", the reference "
                              << (r < reference.size() ? xlate::test::hex(reference[r]) : std::string("none"));
            }
        }
        r++;
    };
    for (int level = -128; level <= 127 && mismatches < 10; level++) {
        for (const int16_t steps : kSteps) {
            xlate::write(ram, kMusicLevel, static_cast<int8_t>(level));
            ram.set_u16(songs, 1);
            ram.set_u16(songs + 4, 0);
            fakes.set_result(kMusicPlayerState, 1);
            std::vector<uint32_t> calls;
            const int stops_before = stops;
            // One fade for each pair, called until the player is stopped. The limit of 256 calls
            // ends the loop when a step brings no stop. Each call adds two words to the record.
            for (int call = 0; call < 256 && stops == stops_before; call++) {
                run(ram, func_8000E218, 3, static_cast<uint32_t>(steps));
                calls.push_back(ram.u32(fade + 4));
                calls.push_back(static_cast<uint32_t>(static_cast<int32_t>(xlate::read(ram, kMusicLevel))));
            }
            expect(ram.u32(fade + 8), "step", level, steps);
            expect(static_cast<uint32_t>(calls.size() / 2), "fading calls", level, steps);
            // The number of words that follow depends on the call count. If ours were 12 and the
            // reference's 13, each later word would be compared two places off, so the test ends
            // after the failure already reported.
            if (r > reference.size() || reference[r - 1] != calls.size() / 2) {
                return; // the streams no longer line up
            }
            for (std::size_t i = 0; i < calls.size(); i++) {
                expect(calls[i], i % 2 == 0 ? "fading level" : "music level", level, steps);
            }
            // One further call after the fade, to see which music level it leaves behind.
            run(ram, func_8000E218, 3, static_cast<uint32_t>(steps));
            expect(static_cast<uint32_t>(static_cast<int32_t>(xlate::read(ram, kMusicLevel))), "restored level", level,
                   steps);
        }
    }
    // Words left over would mean that the reference ran longer than the pairs compared here.
    EXPECT_EQ(r, reference.size());
}

} // namespace

} // namespace brx::test
