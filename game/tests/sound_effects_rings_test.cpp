// The sound-effect rings over the audio library's recording fakes: which
// voices a run of plays starts and stops, the stops of the most recent
// voice, the releases, ring indices outside 0..2, effect id resolution with
// its pans and priorities, the entity event sounds with their variants,
// rumble and crowd rules, and the sound-set lookup.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_library_fakes.h"
#include "game/engine/animation_records.h"
#include "game/engine/audio_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sound_requests_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using Log = std::vector<std::string>;
using xlate::test::sx;

// A round master makes the percentages readable in the results: 25, 50 and 75 % give volumes of
// 250, 500 and 750.
constexpr int16_t kMaster = 1000;
// These two words hold the instrument's address and its sound count; SetUp points them at the
// fixture below.
constexpr uint32_t kEffectInstrument = 0x8004512C;
constexpr uint32_t kEffectSoundCount = 0x80045130;
// The effect instrument and its sounds, 0x10 apart, so that the sound a
// voice was given can be read back from the library's allocation.
constexpr uint32_t kInstrument = 0x80300000;
constexpr uint32_t kSounds = 0x80310000;
// Valid sound numbers are 0 to 190; 191 is the first that plays nothing.
constexpr int kSoundCount = 191;
// Address of the halfword for id 1025. Id 1030 is five halfwords on, at 0x8002DA10, and the last
// id, 1044, at 0x8002DA2C.
constexpr uint32_t kEffectTableFor1025 = 0x8002DA06;

// Address of ring n. Its first word is the index of the voice the next play takes, and three
// voices follow.
uint32_t ring(uint32_t n) {
    return kVoiceRings.at(n);
}
// Address of voice v of ring n, past the index word. The tests read the handle at offset 0, the
// volume at 2 and the pitch at 4.
uint32_t voice(uint32_t n, uint32_t v) {
    return ring(n) + 4 + Voice::size * v;
}
// Address of an event's entry in a table whose base is the slot of event 0: event 10 of the
// halfword table at 0x8002D86E is at 0x8002D882.
uint32_t event_entry(uint32_t table, uint32_t width, uint32_t event) {
    return table + width * event;
}

// A scene of the game's sound tables (every sound at 50 % and base pitch
// 1.0), the master volume 1000 and the request queue, over the fakes: handles
// 1, 2, 3, ... in the order the library hands them out; the log holds the
// starts and stops it was asked for.
class SoundScene : public ::testing::Test {
protected:
    void SetUp() override {
        xlate::write(ram, kMusicVolume, static_cast<int16_t>(kMaster));
        // Far above the volumes these tests expect, so that the cap doesn't shape them.
        ram.set_f32(rom::kVoiceVolumeCap.address, 32767.0f);
        ram.set_u32(kEffectInstrument, kInstrument);
        ram.set_u32(kEffectSoundCount, kSoundCount);
        for (uint32_t s = 0; s < kSoundCount; s++) {
            // The instrument's pointer array begins at 0x10: sound 10's pointer, at 0x80300038,
            // holds 0x803100A0.
            ram.set_u32(kInstrument + 0x10 + 4 * s, kSounds + 0x10 * s);
            ram.set_f32(rom::kSoundPitches.address + 4 * s, 1.0f);
            ram.set_u8(rom::kSoundVolumes.address + s, 50);
        }
        // Releases posted from the test's thread reach the queue as the
        // host's messages; none is left from an earlier test.
        kestrel::osCreateMesgQueue(ram, kRequestQueue, kRequestMessages, kRequestMessageCount);
        // Messages left by an earlier test need a queue to land in, so one is created before the
        // delivery. Creating it again then empties it.
        kestrel::deliver_external_messages(ram);
        kestrel::osCreateMesgQueue(ram, kRequestQueue, kRequestMessages, kRequestMessageCount);
        // Play and stop act on the handle selected last, so it is kept here for the log to name.
        fakes.on_call(kSoundPlayerSelect,
                      [this](uint8_t*, xlate_context* ctx) { selected = static_cast<int16_t>(ctx->r5); });
        // r2 is the return register, so the code under test gets 1, 2, 3 and so on as its handles.
        fakes.on_call(kSoundPlayerAllocate, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = next_handle++; });
        fakes.on_call(kSoundPlayerPlay,
                      [this](uint8_t*, xlate_context*) { log.push_back("play h" + std::to_string(selected)); });
        fakes.on_call(kSoundPlayerStop,
                      [this](uint8_t*, xlate_context*) { log.push_back("stop h" + std::to_string(selected)); });
    }

    // Takes what this test still has posted while its memory exists, so that it doesn't turn up in
    // the next test.
    void TearDown() override { kestrel::deliver_external_messages(ram); }

    // Calls a function with up to two sign-extended arguments and returns its v0. It also checks
    // that the stack pointer is back at its starting value, so each call in these tests covers
    // that too.
    uint32_t run(xlate_func_t* fn, int32_t a0 = 0, int32_t a1 = 0) {
        xlate_context ctx = xlate::test::make_context();
        const uint32_t v0 =
            xlate::test::call(fn, ram, ctx,
                              xlate::test::regs(sx(static_cast<uint32_t>(a0)), sx(static_cast<uint32_t>(a1))))
                .v0_u32();
        EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
        return v0;
    }

    // The sound numbers the library was asked to allocate, in order.
    std::vector<int> sounds_taken() const {
        std::vector<int> out;
        for (const AudioLibraryCall& c : fakes.calls_to(kSoundPlayerAllocate)) {
            // Turns the sound's address back into its number: 0x803100A0 is 0xA0 past kSounds, and
            // 0xA0 / 0x10 is sound 10.
            out.push_back(static_cast<int>((c.a1 - kSounds) / 0x10));
        }
        return out;
    }
    // The handles posted for release, oldest first. The messages are read in place and not
    // received, so a later call returns the earlier ones again with the new ones behind them.
    // Reading from slot 0 relies on nobody having received from the queue since SetUp.
    std::vector<uint32_t> releases() {
        kestrel::deliver_external_messages(ram);
        std::vector<uint32_t> out;
        const int32_t count = ram.s32(kRequestQueue + kestrel::kOSMesgQueueValidCount);
        for (int32_t i = 0; i < count; i++) {
            out.push_back(ram.u32(kRequestMessages + 4 * static_cast<uint32_t>(i)));
        }
        return out;
    }
    // Puts the rings back to their start: next index 0, no handles and the volumes at the master.
    // The resets come first, so that clearing the calls and the log also drops whatever they asked
    // of the library. Handles start again at 1, which lets each case of a table expect the same
    // numbers. Posted releases are not cleared.
    void fresh_rings() {
        run(func_8000D888);
        for (int32_t n = 0; n < static_cast<int32_t>(kEntityRings); n++) {
            run(func_8000DD24, n);
        }
        fakes.clear_calls();
        log.clear();
        next_handle = 1;
    }

    xlate::test::Rdram ram;
    AudioLibraryFakes fakes;
    Log log;
    // Handle of the latest select call, -1 before the first. fresh_rings leaves it alone.
    int16_t selected = -1;
    int32_t next_handle = 1;
};

// A play fills the voice at next, advances next, then stops the voice it now points at. The first
// two plays find that voice unused, so nothing stops. The third wraps next to 0 and stops h1; the
// fourth takes voice 0, gives h1 back, starts h4 and stops h2 in voice 1. The log order shows that
// the new sound starts before the old one stops.
TEST_F(SoundScene, FourPlaysOnARingReuseTheFirstVoiceAndEachStopsTheVoiceNextInLine) {
    fresh_rings();
    run(func_8000D77C, 10);
    EXPECT_EQ(ram.s16(voice(kEffectRing, 1) + 2), kMaster) << "an unused voice keeps the master volume";
    EXPECT_EQ(ram.s16(voice(kEffectRing, 2) + 2), kMaster);
    for (int s : {11, 12, 13}) {
        run(func_8000D77C, s);
    }
    EXPECT_EQ(log, (Log{"play h1", "play h2", "play h3", "stop h1", "play h4", "stop h2"}));
    EXPECT_EQ(sounds_taken(), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(releases(), std::vector<uint32_t>{1}) << "the fourth play releases the first voice's handle";
    EXPECT_EQ(ram.s16(voice(kEffectRing, 0)), 4);
    EXPECT_EQ(ram.s16(voice(kEffectRing, 1) + 2), 0) << "the stopped voice is silent";
    EXPECT_EQ(ram.s16(voice(kEffectRing, 1)), 2) << "and keeps its handle until the ring reaches it";
    EXPECT_EQ(ram.s32(ring(kEffectRing)), 1);
}

// The stereo and effect stops step back from the newest voice, passing voices already silenced;
// the entity stop does not, and repeats the same handle.
TEST_F(SoundScene, StopsOfTheMostRecentVoiceAfterAFewPlays) {
    struct Case {
        const char* what;
        uint32_t ring;
        int plays;
        xlate_func_t* stop;
        Log stops; // of three calls of the stop
    };
    // Five plays leave h4 in voice 0, h5 in voice 1 and h3, already silenced, in voice 2, with
    // next at 2. Stepping back gives h5, then h4. With no sounding voice left, the third call
    // falls on the voice at next and stops h3 once more. After two plays that voice has no handle,
    // so the third call logs nothing.
    const Case cases[] = {
        {"stereo ring after two plays: the second, the first, then the voice at next, which has none",
         kStereoRing,
         2,
         func_8000DCBC,
         {"stop h2", "stop h1"}},
        {"stereo ring after five plays: the last two, then the silent voice at next",
         kStereoRing,
         5,
         func_8000DCBC,
         {"stop h5", "stop h4", "stop h3"}},
        {"effect ring after five plays", kEffectRing, 5, func_8000DAC4, {"stop h5", "stop h4", "stop h3"}},
        {"entity ring 2: the last started, whatever its volume",
         2,
         2,
         func_8000E11C,
         {"stop h2", "stop h2", "stop h2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_rings();
        for (int p = 0; p < c.plays; p++) {
            // Each kind of ring has its own play function, and the entity one also takes the ring
            // number. Ids from 20 up are plain sound numbers for all three.
            if (c.ring == kStereoRing) {
                run(func_8000DB2C, 20 + p);
            } else if (c.ring == kEffectRing) {
                run(func_8000D77C, 20 + p);
            } else {
                run(func_8000DE1C, static_cast<int32_t>(c.ring), 20 + p);
            }
        }
        // Drops the starts and the stops that the plays caused themselves, such as h1 to h3 after
        // five plays, so that only the tested stops are compared.
        log.clear();
        for (int call = 0; call < 3; call++) {
            run(c.stop, static_cast<int32_t>(c.ring));
        }
        EXPECT_EQ(log, c.stops);
    }
}

TEST_F(SoundScene, EffectIdsResolveToTheirSoundPanAndPriority) {
    ram.set_u16(kEffectTableFor1025 + 2 * (1030 - 1025), 77);
    ram.set_u16(kEffectTableFor1025 + 2 * (1044 - 1025), 44);
    // Stored as 0xFFFB. The entry has to be read as signed for id 1025 to play nothing.
    ram.set_u16(kEffectTableFor1025, static_cast<uint16_t>(-5));
    struct Case {
        const char* what;
        xlate_func_t* fn;
        int32_t id;
        int sound; // -1: nothing plays
        uint32_t pan, priority;
    };
    // Ids 0 to 190 are sounds themselves, 1025 to 1044 go through the table, and those tested
    // outside both ranges are silent. Pans run from 0 on the left through 64 to 127 on the right,
    // and only the stereo play moves 187 to 190 off centre. Priority is 7 through func_8000D978
    // and 5 through the other two.
    const Case cases[] = {
        {"1030 through the effect table", func_8000D978, 1030, 77, 64, 7},
        {"1044, the table's last", func_8000D978, 1044, 44, 64, 7},
        {"a negative table entry", func_8000D978, 1025, -1, 0, 0},
        {"1045 is past the table", func_8000D978, 1045, -1, 0, 0},
        {"191 is no sound", func_8000D978, 191, -1, 0, 0},
        {"1024 is before the table", func_8000D978, 1024, -1, 0, 0},
        {"a negative id", func_8000D978, -1, -1, 0, 0},
        {"sound 0", func_8000D978, 0, 0, 64, 7},
        {"187 on the effect ring stays centred", func_8000D978, 187, 187, 64, 7},
        {"190 on the effect ring stays centred", func_8000D978, 190, 190, 64, 7},
        {"187 on the stereo ring is left", func_8000DB2C, 187, 187, 0, 5},
        {"188 on the stereo ring is left", func_8000DB2C, 188, 188, 0, 5},
        {"189 on the stereo ring is right", func_8000DB2C, 189, 189, 127, 5},
        {"190 on the stereo ring is right", func_8000DB2C, 190, 190, 127, 5},
        {"186 on the stereo ring stays centred", func_8000DB2C, 186, 186, 64, 5},
        {"1030 on the stereo ring", func_8000DB2C, 1030, 77, 64, 5},
        {"1045 on the stereo ring", func_8000DB2C, 1045, -1, 0, 0},
        {"190 as a plain sound number", func_8000D77C, 190, 190, 64, 5},
        {"191 as a plain sound number", func_8000D77C, 191, -1, 0, 0},
        {"1030 is no plain sound number", func_8000D77C, 1030, -1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_rings();
        const uint32_t v0 = run(c.fn, c.id);
        // Only the plain play reports in v0 whether it started a sound, so the result is checked
        // for it alone.
        if (c.fn == func_8000D77C) {
            EXPECT_EQ(v0, c.sound >= 0 ? 1u : 0u);
        }
        if (c.sound < 0) {
            // A refused id must not reach the library at all, not even to allocate or select.
            EXPECT_TRUE(fakes.calls().empty()) << "a sound was asked for";
            continue;
        }
        EXPECT_EQ(sounds_taken(), std::vector<int>{c.sound});
        // Asserted, not merely expected, because the next lines index the recorded calls. The pan
        // is the second argument of its call and the priority the third.
        ASSERT_EQ(fakes.calls_to(kSoundPlayerSetPan).size(), 1u);
        EXPECT_EQ(fakes.calls_to(kSoundPlayerSetPan)[0].a1, c.pan);
        EXPECT_EQ(fakes.calls_to(kSoundPlayerSetPriority)[0].a2, c.priority);
        EXPECT_EQ(fakes.calls_to(kSoundPlayerPlay).size(), 1u);
    }
}

// Event e's tables: sound 100 + e at 50 % volume and pitch, except where a
// case needs another value.
class EntityEvents : public SoundScene {
protected:
    void SetUp() override {
        SoundScene::SetUp();
        // Events begin at 1 because the tables touch: the volume slot of event 0, 0x8002D907, is
        // the second byte of event 76's sound, and the pitch slot of event 0, 0x8002D953, is event
        // 76's volume.
        for (uint32_t e = 1; e <= 76; e++) {
            ram.set_u16(event_entry(0x8002D86E, 2, e), static_cast<uint16_t>(100 + e));
            ram.set_u8(event_entry(0x8002D907, 1, e), 50);
            ram.set_u8(event_entry(0x8002D953, 1, e), 50);
        }
        // Events 8 and 9 get opposite values, 25 and 75 %, so that mixing up the volume and pitch
        // tables, or the two events, would show.
        ram.set_u8(event_entry(0x8002D907, 1, 8), 25);
        ram.set_u8(event_entry(0x8002D953, 1, 8), 75);
        ram.set_u8(event_entry(0x8002D907, 1, 9), 75);
        ram.set_u8(event_entry(0x8002D953, 1, 9), 25);
        // A negative sound number marks an event that plays nothing.
        ram.set_u16(event_entry(0x8002D86E, 2, 10), static_cast<uint16_t>(-1));
        // A double, compared with a float height. 0.25, 0.5 and 1.0 are exact in both formats, so
        // the case at the threshold tests true equality.
        ram.set_f64(rom::kEventVariantThreshold.address, 0.5);
    }
    // Sets the height that chooses between an event's own sound and its low variant: the y of the
    // entity's first bone.
    void set_bone0_y(uint32_t entity, float y) {
        ram.set_f32(xlate::address_of(kCharacterBones.at(entity), BoneRecord::position[1]), y);
    }
};

TEST_F(EntityEvents, EventsPlayTheirTablesSoundsAndLowVariantsBelowTheThreshold) {
    constexpr float kLow = 0.25f, kAt = 0.5f, kHigh = 1.0f;
    struct Case {
        const char* what;
        int32_t id;
        float bone_y;
        int sound; // -1: nothing plays
        int16_t volume;
        float pitch;
    };
    // An id from 256 up is event id - 256. 280 is event 24: high, it plays sound 124; low, it
    // takes event 8's entries, so sound 108 at 1000 * 25 % = 250 and pitch 1.0 * 75 % = 0.75. The
    // comparison is strict, so a bone exactly at 0.5 keeps the event's own sound. Id 5 is a plain
    // sound number, with the sound's own 50 % and its base pitch unscaled.
    const Case cases[] = {
        {"262 is silent when low", 262, kLow, -1, 0, 0.0f},
        {"262 plays its own when high", 262, kHigh, 106, 500, 0.5f},
        {"262 plays its own at the threshold", 262, kAt, 106, 500, 0.5f},
        {"280 plays 264's when low", 280, kLow, 108, 250, 0.75f},
        {"283 plays 264's when low", 283, kLow, 108, 250, 0.75f},
        {"284 plays 265's when low", 284, kLow, 109, 750, 0.25f},
        {"285 plays 265's when low", 285, kLow, 109, 750, 0.25f},
        {"286 keeps its own when low", 286, kLow, 130, 500, 0.5f},
        {"280 plays its own when high", 280, kHigh, 124, 500, 0.5f},
        {"a negative table entry is silent", 266, kHigh, -1, 0, 0.0f},
        {"event 0 is silent", 256, kHigh, -1, 0, 0.0f},
        {"a sound number below 256", 5, kHigh, 5, 500, 1.0f},
        {"a negative id is silent", -3, kHigh, -1, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh_rings();
        set_bone0_y(1, c.bone_y);
        run(func_8000DE1C, 1, c.id);
        if (c.sound < 0) {
            EXPECT_TRUE(fakes.calls().empty()) << "a sound was asked for";
            continue;
        }
        EXPECT_EQ(sounds_taken(), std::vector<int>{c.sound});
        EXPECT_EQ(log, Log{"play h1"});
        // Fresh rings put the play in voice 0 of entity 1's ring. The pitches are exact binary
        // fractions, so comparing them for equality is sound.
        EXPECT_EQ(ram.s16(voice(1, 0) + 2), c.volume);
        EXPECT_EQ(ram.f32(voice(1, 0) + 4), c.pitch);
    }
}

TEST_F(EntityEvents, RumbleKindsSetThePatternOfTheEntitysPortOnlyWhenAPortDrivesIt) {
    constexpr uint32_t kKind = 3;
    ram.set_u8(0x8002D9A0 + kKind, 4);    // on frames
    ram.set_u8(0x8002D9A8 + kKind, 6);    // off frames
    ram.set_u8(0x8002D9B0 + kKind, 0x82); // pulses, the motor bit cleared
    // The rumble kind of an event is a byte at 0x8002D9B7 plus the event number. Events 20 and 6
    // get kind 3; event 21 is left without one.
    ram.set_u8(0x8002D9B7 + 20, kKind);
    ram.set_u8(0x8002D9B7 + 6, kKind);
    struct Case {
        const char* what;
        int32_t id;
        uint8_t driven_by_a_port;
        bool sets_pattern;
    };
    const Case cases[] = {
        {"a port-driven entity", 256 + 20, 1, true},
        {"a silent variant still rumbles", 256 + 6, 1, true},
        {"a CPU-driven entity", 256 + 20, 0, false},
        {"an event without a rumble kind", 256 + 21, 1, false},
    };
    const uint32_t entity_blocks_end = kEntityBlocks.end - 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the patterns, so that a case expecting none doesn't see the pattern of the case
        // before.
        run(func_8000E3BC);
        fresh_rings();
        // A height of 0 is below the threshold, which makes event 6 silent. Its rumble must be set
        // all the same.
        set_bone0_y(2, 0.0f);
        ram.set_u8(xlate::address_of(match::kPlayerControlled.at(2), match::ByteEntry::value), c.driven_by_a_port);
        // The assignment word counts ports from 1, so 2 means port 1, whose pattern is read below.
        ram.set_u32(xlate::address_of(engine::kPlayerSetup.address, engine::PlayerSetup::controller[2]), 2);
        run(func_8000DE1C, 2, c.id);
        const uint32_t port1 = kRumblePatterns.at(1);
        // Pulses, on frames, off frames, then 0. The stored pulse byte 0x82 loses its top bit and
        // gives 2.
        EXPECT_EQ(ram.bytes(port1, 4),
                  c.sets_pattern ? (std::vector<uint8_t>{2, 4, 6, 0}) : std::vector<uint8_t>(4, 0));
        for (uint32_t p : {0u, 2u, 3u}) {
            EXPECT_EQ(ram.u32(kRumblePatterns.at(p)), 0u) << "port " << p;
        }
    }

    // An assignment word naming no port (a computer's 0, or a port past the
    // fourth) sets nothing, beside the patterns either.
    for (const uint32_t assignment : {0u, 5u, 0x81u}) {
        SCOPED_TRACE(assignment);
        run(func_8000E3BC);
        // Marks the last word of the entity blocks, so that a stray write there shows. Assignment
        // 0 would be port -1, an entry before the first pattern.
        ram.set_u32(entity_blocks_end, 0x12345678);
        ram.set_u8(xlate::address_of(match::kPlayerControlled.at(2), match::ByteEntry::value), 1);
        ram.set_u32(xlate::address_of(engine::kPlayerSetup.address, engine::PlayerSetup::controller[2]), assignment);
        run(func_8000DE1C, 2, 256 + 20);
        EXPECT_EQ(ram.bytes(kRumblePatterns.address, 16), std::vector<uint8_t>(16, 0));
        EXPECT_EQ(ram.u32(entity_blocks_end), 0x12345678u);
        // The word past the four patterns is where port 4, assignment 5, would land. It holds the
        // enable bytes of the entities, and byte 2 of 0x00000100 is the one set above.
        EXPECT_EQ(ram.u32(kRumblePatterns.end), 0x00000100u) << "only entity 2's enable byte is set";
    }
}

TEST_F(EntityEvents, CrowdEventsPlayOnTheStereoRingOncePerFortyTicksEach) {
    // Halfwords of the crowd state used here: 0 the gate, 4 the active flag, 8 the countdown and
    // 0xC the latest crowd event.
    const uint32_t crowd = kCrowdStateBlock.address;
    // Sound 187 is panned left only by the stereo play, so its pan of 0 tells which ring played
    // it.
    ram.set_u16(event_entry(0x8002D86E, 2, 45), 187);
    ram.set_u16(event_entry(0x8002D86E, 2, 46), 150);
    set_bone0_y(0, 1.0f);
    fresh_rings();
    // Counts the plays since fresh_rings. Nothing is cleared in between, so the expected numbers
    // below add up.
    const auto crowd_plays = [this] { return fakes.calls_to(kSoundPlayerPlay).size(); };

    run(func_8000DE1C, 0, 256 + 45);
    EXPECT_EQ(crowd_plays(), 0u) << "the gate is shut";
    EXPECT_EQ(ram.s16(crowd + 4), 0);
    EXPECT_EQ(ram.s16(crowd + 8), 0);

    // Opens the gate. The play then sets the active flag, starts the countdown at 100 and records
    // event 45.
    ram.set_u16(crowd, 1);
    run(func_8000DE1C, 0, 256 + 45);
    EXPECT_EQ(sounds_taken(), std::vector<int>{187});
    EXPECT_EQ(fakes.calls_to(kSoundPlayerSetPan).at(0).a1, 0u) << "played through the stereo ring";
    EXPECT_EQ(ram.s16(ring(kStereoRing) + 4), 1) << "on the stereo ring";
    EXPECT_EQ(ram.s16(voice(0, 0)), kNoSoundHandle) << "nothing on the entity ring";
    EXPECT_EQ(ram.s16(crowd + 4), 1);
    EXPECT_EQ(ram.s16(crowd + 8), 100);
    EXPECT_EQ(ram.s16(crowd + 0xC), 45);

    // Forty ticks take the countdown from 100 to 60. The same event needs it below 60, so it is
    // refused now and plays after one more tick, at 59.
    for (int tick = 0; tick < 40; tick++) {
        run(func_8000E180);
    }
    run(func_8000DE1C, 0, 256 + 45);
    EXPECT_EQ(crowd_plays(), 1u) << "the same event again within 40 ticks";
    run(func_8000E180);
    run(func_8000DE1C, 0, 256 + 45);
    EXPECT_EQ(crowd_plays(), 2u) << "the same event once the countdown is below 60";
    run(func_8000DE1C, 0, 256 + 46);
    EXPECT_EQ(crowd_plays(), 3u) << "a different event at once";
    EXPECT_EQ(ram.s16(crowd + 0xC), 46);

    std::string active;
    // Event 46 has just put the countdown back to 100. Ticks 1 to 99 leave it above 0 and return
    // nonzero, tick 100 reaches 0 and returns 0, and tick 101 shows that it stays at 0.
    for (int tick = 1; tick <= 101; tick++) {
        active += run(func_8000E180) != 0 ? '1' : '0';
    }
    EXPECT_EQ(active, std::string(99, '1') + "00") << "active for 100 ticks after the last crowd event";
    EXPECT_EQ(ram.s16(crowd + 8), 0);
}

TEST_F(SoundScene, ReleasesGiveBackEveryHandleOfTheirRingsAndKeepTheNextIndex) {
    fresh_rings();
    run(func_8000D77C, 1);    // effect ring: h1
    run(func_8000DB2C, 2);    // stereo ring: h2
    run(func_8000DB2C, 3);    // h3
    run(func_8000DE1C, 3, 4); // entity ring 3: h4
    run(func_8000DE1C, 0, 5); // entity ring 0: h5
    // Releases both shared rings in one call. Voices without a handle post nothing, so six voices
    // give three messages.
    run(func_8000D908);
    EXPECT_EQ(releases(), (std::vector<uint32_t>{1, 2, 3})) << "the effect ring's, then the stereo ring's";
    run(func_8000DDAC, 3);
    // The queue still holds the first three, so the list grows by h4 alone.
    EXPECT_EQ(releases(), (std::vector<uint32_t>{1, 2, 3, 4}));
    for (uint32_t n : {kEffectRing, kStereoRing, 3u}) {
        for (uint32_t v = 0; v < 3; v++) {
            EXPECT_EQ(ram.s16(voice(n, v)), kNoSoundHandle) << "ring " << n << " voice " << v;
        }
    }
    EXPECT_EQ(ram.s16(voice(0, 0)), 5) << "another entity's ring was released";
    // Releasing clears the handles but not the position: each index is still the number of plays
    // the ring has had.
    EXPECT_EQ(ram.s32(ring(kEffectRing)), 1);
    EXPECT_EQ(ram.s32(ring(kStereoRing)), 2);
    EXPECT_EQ(ram.s32(ring(3)), 1);
}

TEST_F(SoundScene, ARingIndexOutsideZeroToTwoIsTakenModThree) {
    struct Case {
        int32_t next;
        uint32_t voice;     // the voice the play takes
        int32_t next_after; // the index the play leaves
    };
    // The remainder is never negative, unlike that of C++'s % operator: -1 takes voice 2 and
    // leaves 0, -3 takes voice 0 and leaves 1. 0x7FFFFFFF is 1 more than a multiple of 3, so it
    // takes voice 1 and leaves 2.
    const Case cases[] = {{5, 2, 0}, {4, 1, 2}, {-1, 2, 0}, {-3, 0, 1}, {0x7FFFFFFF, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        fresh_rings();
        ram.set_u32(ring(kEffectRing), static_cast<uint32_t>(c.next));
        run(func_8000D77C, 30);
        EXPECT_EQ(ram.s16(voice(kEffectRing, c.voice)), 1) << "the play took another voice";
        EXPECT_EQ(ram.s32(ring(kEffectRing)), c.next_after);
        // Used unreduced, an index such as 5 would address memory past the ring's three voices and
        // -1 memory before them, so the rings on both sides are checked.
        EXPECT_EQ(ram.s32(ring(kStereoRing)), 0) << "the next ring was touched";
        EXPECT_EQ(ram.s16(voice(kEffectRing - 1, 2)), kNoSoundHandle) << "the ring before was touched";
    }
}

TEST(SoundSets, LookUpTheEntitysRowAndColumnAndGiveNoSoundForATableOutsideRdram) {
    constexpr uint32_t kTable = 0x80330000;
    xlate::test::Rdram ram;
    // Sixteen rows of two halfwords. Column 0 holds 100 + row and column 1 holds -(row + 1), so a
    // result tells which row and column were read.
    for (uint32_t row = 0; row < 16; row++) {
        ram.set_u16(kTable + 4 * row, static_cast<uint16_t>(100 + row));
        ram.set_u16(kTable + 4 * row + 2, static_cast<uint16_t>(-static_cast<int32_t>(row) - 1));
    }
    ram.set_u32(rom::kSoundSetTables.address + 4 * 2, kTable);
    ram.set_u32(rom::kSoundSetTables.address + 4 * 31, kTable);
    ram.set_u32(rom::kSoundSetTables.address + 4 * 3, 0);          // no table
    ram.set_u32(rom::kSoundSetTables.address + 4 * 4, 0x807FFFFE); // its rows run past RDRAM
    struct Case {
        int16_t code;
        int16_t column;
        int32_t sound;
    };
    // The low five bits of the high byte choose the table, and the low byte less 1, kept to four
    // bits, the row. 0x0203 is table 2, row 2: 102, or -3 in column 1. 0x021F gives row 14, and -1
    // gives table 31, row 14. The column isn't limited, so column 2 reads the next row's 103.
    // 0x0402 would read row 1 of table 4, past the end of RDRAM, and gives -1.
    const Case cases[] = {
        {0x0203, 0, 102}, {0x0203, 1, -3},  {0x0201, 0, 100},    {0x0210, 0, 115},    {0x021F, 0, 114},
        {-1, 0, 114},     {0x0203, 2, 103}, {0x0300 + 1, 0, -1}, {0x0400 + 2, 0, -1}, {0x0401, 0, 0},
    };
    // A stored 0 sets this readable entry apart from the -1 returned for one out of range.
    ram.set_u16(0x807FFFFE, 0); // the last halfword of RDRAM: row 0, column 0 of table 4
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SCOPED_TRACE(c.column);
        ram.set_u16(xlate::address_of(kEntityCodes.address, EntityCodes::code[3]), static_cast<uint16_t>(c.code));
        const auto v0 =
            xlate::test::call(func_8000E1B8, ram, xlate::test::regs(3, sx(static_cast<uint32_t>(c.column))));
        // The full register is compared, so a negative sound must come back sign-extended.
        EXPECT_EQ(v0.v0, sx(static_cast<uint32_t>(c.sound)));
    }
}

} // namespace

} // namespace brx::test
