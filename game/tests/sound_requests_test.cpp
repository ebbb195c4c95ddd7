// The game's music and sound-effect controls over a recording audio library:
// volume clamps and levels, the stereo switch, the song table and song start,
// voices, the request pool, and the sound request thread under the real OS
// layer.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "audio_library_fakes.h"
#include "game/engine/addresses.h"
#include "game/engine/audio_records.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sound_requests_records.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "kestrel/threads.h"
#include "testsupport/call.h"
#include "testsupport/hex.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/scripted_game.h"
#include "xlate/os_wrappers.h"
#include "xlate/rom_image.h"

namespace brx::test {

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using xlate::test::hex;
using xlate::test::sx;
using Calls = std::vector<std::string>;

// The game's words.
using engine::kEffectLevel;
using engine::kMusicLevel;
using engine::kMusicVolume;
constexpr uint32_t kLastSong = 0x8002D2C0;
constexpr uint32_t kMusicBankWord = 0x80044F24;
constexpr uint32_t kSoundBankWord = 0x80044F28;
constexpr uint32_t kSongTableWord = 0x80044F2C;
constexpr uint32_t kStereoFlag = 0x80044F30;
// The 32 bytes up to the music player at 0x80044F58, one pan for each percussion sound that fits.
constexpr uint32_t kSavedPans = 0x80044F38;
constexpr uint32_t kMusicPlayer = 0x80044F58;
constexpr uint32_t kSongBufferWord = 0x800450D0;
constexpr uint32_t kEffectInstrument = 0x8004512C;
constexpr uint32_t kEffectSoundCount = 0x80045130;
// The queue's 20 message words start at 0x800477B0 and end where the free list word begins, at
// 0x80047800.
constexpr uint32_t kRequestQueue = 0x80047798;
constexpr uint32_t kFreeRequests = 0x80047800;
constexpr uint32_t kPendingRequests = 0x80047804;
// Twenty records of 8 bytes: the address of the next record at +0, with 0 at the end of a list,
// and a signed 16-bit handle at +4. The two words above hold the heads of the free and pending
// lists.
constexpr uint32_t kRequestRecords = 0x80047808;
constexpr uint32_t kAudioHeapArea = 0x80100000;

// The scene's bank files, above the audio heap and below the scripted game.
constexpr uint32_t kMusicBank = 0x80160000;
constexpr uint32_t kPercussion = 0x80160200;
constexpr uint32_t kPercussionSounds = 0x80160400; // 0x20 apart
constexpr uint32_t kSoundBank = 0x80170000;
constexpr uint32_t kInstrument = 0x80170200;
constexpr uint32_t kEffectSounds = 0x80170400; // 0x40 apart
constexpr int16_t kEffectSoundTotal = 3;
constexpr uint32_t kVoices = 0x80180000; // 0x10 apart

uint32_t effect_sound(int n) {
    return kEffectSounds + 0x40 * static_cast<uint32_t>(n);
}
uint32_t voice_at(int n) {
    return kVoices + 0x10 * static_cast<uint32_t>(n);
}

// The audio library as these routines see it: the recording fakes, each call
// read back as one line ("select 3", "music.volume 12800"; a call on another
// record than its player ends in "on <record>"), with a small model of the
// answers the callers act on: 20 sound slots handed out lowest first, whose
// sounds play until the test ends them and are freed only once stopped, the
// music player's state, and song offsets that the table set-up turns into
// ROM addresses.
class SoundLibrary {
public:
    static constexpr int16_t kSlots = 20;

    SoundLibrary() {
        using namespace brx::engine;
        // Later state and play calls carry no handle; they act on the slot remembered here.
        fakes_.on_call(kSoundPlayerSelect, [this](uint8_t*, xlate_context* ctx) {
            std::lock_guard lock(mutex_);
            selected_ = static_cast<int16_t>(ctx->r5);
        });
        fakes_.on_call(kSoundPlayerState, [this](uint8_t*, xlate_context* ctx) {
            std::lock_guard lock(mutex_);
            // An unknown selection, the initial -1 included, reads as 0: the map creates a zero
            // entry for it, where an array would be read out of bounds.
            ctx->r2 = xlate::n64_reg(states_[selected_]);
        });
        fakes_.on_call(kSoundPlayerAllocate, [this](uint8_t*, xlate_context* ctx) {
            // No lock is taken here because allocate_slot takes it, and locking a std::mutex twice
            // on one thread is undefined.
            ctx->r2 = xlate::n64_reg(static_cast<int32_t>(allocate_slot()));
        });
        fakes_.on_call(kSoundPlayerDeallocate, [this](uint8_t*, xlate_context* ctx) {
            std::lock_guard lock(mutex_);
            const int16_t h = static_cast<int16_t>(ctx->r5);
            // A free for a slot whose sound is still playing leaves it in use, which is how a test
            // can tell a release that came too early.
            if (h >= 0 && h < kSlots && states_[h] == 0) {
                in_use_[h] = false;
            }
        });
        fakes_.on_call(kSoundPlayerPlay, [this](uint8_t*, xlate_context*) {
            std::lock_guard lock(mutex_);
            // A play on a slot that was not handed out changes nothing, so a voice given a made-up
            // handle keeps state 0 until a test calls sounding.
            if (selected_ >= 0 && selected_ < kSlots && in_use_[selected_]) {
                states_[selected_] = 1;
            }
        });
        fakes_.on_call(kAudioSongTableSetUp, [](uint8_t* r, xlate_context* ctx) {
            const uint32_t table = static_cast<uint32_t>(ctx->r4);
            // The count is the s16 at +2 and the 8-byte entries start at +4, offset first. Adding
            // the base in a1 turns offset 0x100 into 0xA093D0 for a table at 0xA092D0.
            for (int16_t i = 0; i < xlate::rd_s16(r, table + 2); i++) {
                const uint32_t entry = table + 4 + 8 * static_cast<uint32_t>(i);
                xlate::wr_u32(r, entry, xlate::rd_u32(r, entry) + static_cast<uint32_t>(ctx->r5));
            }
        });
    }

    // The calls since the last take.
    Calls take_calls() {
        Calls out;
        for (const AudioLibraryCall& c : fakes_.calls()) {
            out.push_back(line(c));
        }
        fakes_.clear_calls();
        return out;
    }

    // The lowest free slot goes first, which is why tests can name the handles they expect: 0,
    // then 1. The state is reset, so a reused slot does not start out playing. The answer is -1
    // when the 20 are taken.
    int16_t allocate_slot() {
        std::lock_guard lock(mutex_);
        for (int16_t h = 0; h < kSlots; h++) {
            if (!in_use_[h]) {
                in_use_[h] = true;
                states_[h] = 0;
                return h;
            }
        }
        return -1;
    }
    // A slot whose sound is playing.
    void sounding(int16_t handle) {
        std::lock_guard lock(mutex_);
        in_use_[handle] = true;
        states_[handle] = 1;
    }
    // The sound has stopped, as an audio frame after a stop call finds it.
    void end_sound(int16_t handle) {
        // A recorded stop call leaves the state as it is; the sound ends when the test says so,
        // which lets a test look at the time in between.
        std::lock_guard lock(mutex_);
        states_[handle] = 0;
    }
    bool slot_in_use(int16_t handle) {
        std::lock_guard lock(mutex_);
        return in_use_[handle];
    }
    void set_music_state(int32_t state) { fakes_.set_result(kMusicPlayerState, static_cast<uint32_t>(state)); }

private:
    static std::string line(const AudioLibraryCall& c) {
        using namespace brx::engine;
        constexpr uint32_t kMusic = 0x80044F58;
        constexpr uint32_t kSound = 0x800450D8;
        const std::string a1 = std::to_string(static_cast<int16_t>(c.a1));
        auto on = [&](uint32_t player, const std::string& text) {
            return c.a0 == player ? text : text + " on " + hex(c.a0);
        };
        switch (c.address) {
        case kAudioHeapAlloc:
            // The size is the item count times the item size, the latter being the fifth argument
            // and so read from the stack. The line shows the bytes asked for, before the heap
            // rounds them up.
            return "alloc " + std::to_string(c.a3 * c.stack0) + (c.a2 == kAudioHeap ? "" : " from " + hex(c.a2));
        case kAudioSongTableSetUp:
            return "songs " + hex(c.a0) + " " + hex(c.a1);
        case kCompactSequenceSetUp:
            return "sequence " + hex(c.a0) + " " + hex(c.a1);
        case kMusicPlayerCreate:
            return on(kMusic, "music.create " + hex(c.a1));
        case kMusicPlayerSetBank:
            return on(kMusic, "music.bank " + hex(c.a1));
        case kMusicPlayerSetSequence:
            return on(kMusic, "music.sequence " + hex(c.a1));
        case kMusicPlayerPlay:
            return on(kMusic, "music.play");
        case kMusicPlayerState:
            return on(kMusic, "music.state");
        case kMusicPlayerStop:
            return on(kMusic, "music.stop");
        case kMusicPlayerSetVolume:
            return on(kMusic, "music.volume " + a1);
        case kSoundPlayerCreate:
            return on(kSound, "sound.create " + hex(c.a1));
        case kSoundPlayerSelect:
            return on(kSound, "select " + a1);
        case kSoundPlayerState:
            return on(kSound, "state");
        case kSoundPlayerStop:
            return on(kSound, "stop");
        case kSoundPlayerDeallocate:
            return on(kSound, "free " + a1);
        case kSoundPlayerAllocate:
            return on(kSound, "allocate " + hex(c.a1));
        case kSoundPlayerSetPriority:
            return on(kSound, "priority " + a1 + " " + std::to_string(c.a2));
        case kSoundPlayerSetEffectMix:
            return on(kSound, "mix " + std::to_string(c.a1));
        case kSoundPlayerSetPitch: {
            // A float after an integer argument comes in a1.
            char buf[32];
            std::snprintf(buf, sizeof(buf), "pitch %g", static_cast<double>(std::bit_cast<float>(c.a1)));
            return on(kSound, buf);
        }
        case kSoundPlayerSetPan:
            return on(kSound, "pan " + std::to_string(c.a1));
        case kSoundPlayerSetVolume:
            return on(kSound, "volume " + a1);
        case kSoundPlayerPlay:
            return on(kSound, "play");
        default:
            // A call without a case still yields a line, so a test that lists its expected calls
            // fails on one it did not foresee.
            return "call " + hex(c.address);
        }
    }

    AudioLibraryFakes fakes_;
    // Guards the slot model below, because the hooks run on whichever game thread makes the
    // library call. It is not recursive, so a hook must not hold it while calling a method that
    // locks.
    std::mutex mutex_;
    bool in_use_[kSlots] = {};
    std::map<int16_t, int32_t> states_;
    int16_t selected_ = -1;
};

class SoundRequests : public ::testing::Test {
protected:
    void SetUp() override {
        // The audio heap as the audio set-up leaves it: nothing taken yet.
        ram.set_words(0x80044E70, {kAudioHeapArea, kAudioHeapArea, 0x50000, 0});
        // Bank 0 of each file; the music bank's percussion, the effect bank's
        // instrument 0 with its sounds.
        ram.set_u32(kMusicBankWord, kMusicBank);
        // Both files hold the address of bank 0 at +4. Within a bank the percussion is at +8 and
        // instrument 0 at +0xC; an instrument has its sound count at +0xE and its sound addresses
        // from +0x10.
        ram.set_u32(kMusicBank + 4, kMusicBank + 0x100);
        ram.set_u32(kMusicBank + 0x100 + 8, kPercussion);
        ram.set_u32(kSoundBankWord, kSoundBank);
        ram.set_u32(kSoundBank + 4, kSoundBank + 0x100);
        ram.set_u32(kSoundBank + 0x100 + 0xC, kInstrument);
        ram.set_u16(kInstrument + 0xE, kEffectSoundTotal);
        for (int n = 0; n < kEffectSoundTotal; n++) {
            ram.set_u32(kInstrument + 0x10 + 4 * n, effect_sound(n));
        }
    }

    // A call through the register convention; the routine returns with sp as
    // it found it.
    uint32_t run(xlate_func_t* fn, uint32_t a0 = 0, uint32_t a1 = 0) {
        xlate::test::CallArgs args;
        args.a0 = sx(a0);
        args.a1 = sx(a1);
        xlate_context ctx = xlate::test::make_context();
        const uint32_t v0 = xlate::test::call(fn, ram, ctx, args).v0_u32();
        EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
        return v0;
    }

    // Builds the percussion as the game's pan code walks it: the count, then the sound addresses,
    // with the pan in byte +0xC of each sound.
    void percussion_pans(std::vector<uint8_t> pans) {
        ram.set_u16(kPercussion + 0xE, static_cast<uint16_t>(pans.size()));
        for (std::size_t k = 0; k < pans.size(); k++) {
            const uint32_t sound = kPercussionSounds + 0x20 * static_cast<uint32_t>(k);
            ram.set_u32(kPercussion + 0x10 + 4 * static_cast<uint32_t>(k), sound);
            ram.set_u8(sound + 0xC, pans[k]);
        }
    }

    std::vector<uint8_t> pans_now() const {
        std::vector<uint8_t> out;
        for (int16_t k = 0; k < ram.s16(kPercussion + 0xE); k++) {
            out.push_back(ram.u8(ram.u32(kPercussion + 0x10 + 4 * static_cast<uint32_t>(k)) + 0xC));
        }
        return out;
    }

    // A voice as the game's sound-effect code keeps it.
    void voice(uint32_t v, int16_t handle, int16_t volume, float pitch, uint8_t pan, uint8_t mix, uint8_t priority) {
        // The handle, -1 for none, is at +0, the volume at +2, the pitch as a float at +4, then
        // pan, mix and priority as single bytes at +8, +9 and +0xA.
        ram.set_u16(v, static_cast<uint16_t>(handle));
        ram.set_u16(v + 2, static_cast<uint16_t>(volume));
        ram.set_f32(v + 4, pitch);
        ram.set_u8(v + 8, pan);
        ram.set_u8(v + 9, mix);
        ram.set_u8(v + 0xA, priority);
    }

    // Records of a request list, head first, as their handles.
    std::vector<int16_t> list_handles(uint32_t head_word) const {
        std::vector<int16_t> out;
        // A list cannot hold more than 20 records, so the walk gives up after 21 handles; a list
        // linked into a loop then ends with a wrong length instead of hanging.
        for (uint32_t r = ram.u32(head_word); r != 0 && out.size() <= 20; r = ram.u32(r)) {
            out.push_back(ram.s16(r + 4));
        }
        return out;
    }

    xlate::test::Rdram ram;
    SoundLibrary library;
};

// ---- Music volume and levels ------------------------------------------------

TEST_F(SoundRequests, MusicVolumeIsClampedStoredAndAppliedAtTheMusicLevel) {
    struct Case {
        int32_t asked;
        int16_t stored;
    };
    // Above 25600 the value becomes 25600; below 4096 it becomes 0, so 4095 is silence and 4096 is
    // the quietest volume kept.
    const Case cases[] = {{30000, 25600}, {25601, 25600}, {25600, 25600}, {4096, 4096},
                          {4095, 0},      {1, 0},         {0, 0},         {-5, 0}};
    xlate::write(ram, kMusicLevel, 80);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        xlate::write(ram, kMusicVolume, 0x1111);
        EXPECT_EQ(run(func_80003B6C, static_cast<uint32_t>(c.asked)), static_cast<uint32_t>(c.stored));
        EXPECT_EQ(xlate::read(ram, kMusicVolume), c.stored);
        EXPECT_EQ(run(func_80003BBC), static_cast<uint32_t>(c.stored));
        // Level 80 halves the volume, since it is scaled by level / 160. Reading the volume back
        // makes no library call, so one line stands for both routines.
        EXPECT_THAT(library.take_calls(), ElementsAre("music.volume " + std::to_string(c.stored / 2)));
    }
}

TEST_F(SoundRequests, LevelsScaleTheLow15BitsOfAVolumeTruncatingTowardZero) {
    struct Case {
        uint16_t volume;
        int8_t level;
        int16_t music;  // what the music player gets
        int16_t effect; // what a voice's sound gets
    };
    // The results are (volume & 0x7FFF) * level / 160 without the fraction: 4096 at level 1 is
    // 25.6 and gives 25, 0x7FFF at 127 is 26008.8 and gives 26008, and 0x8000 | 1000 at 100 loses
    // its top bit and gives 625.
    const Case cases[] = {
        {25600, 80, 12800, 12800}, {25600, 127, 20320, 20320}, {4096, 1, 25, 25},   {25600, 0, 0, 0},
        {0x7FFF, 127, 26008, 26008}, {0xFFFF, 127, 26008, 26008}, {0x8000 | 1000, 100, 625, 625},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.volume << " at level " << int{c.level});
        xlate::write(ram, kMusicVolume, c.volume);
        xlate::write(ram, kMusicLevel, static_cast<int8_t>(c.level));
        run(func_80003E6C);
        xlate::write(ram, kEffectLevel, static_cast<int8_t>(c.level));
        voice(voice_at(0), 5, static_cast<int16_t>(c.volume), 1.0f, 64, 0, 1);
        run(func_80004290, voice_at(0));
        const Calls calls = library.take_calls();
        // One line from the music side and six from the voice: select, priority, mix, pitch, pan,
        // and the volume last, at index 6.
        ASSERT_EQ(calls.size(), 7u);
        EXPECT_EQ(calls[0], "music.volume " + std::to_string(c.music));
        EXPECT_EQ(calls[6], "volume " + std::to_string(c.effect));
    }
}

TEST_F(SoundRequests, NegativeLevelsChangeNothingAndOthersAreStoredAndReapplied) {
    xlate::write(ram, kMusicVolume, 25600);
    xlate::write(ram, kMusicLevel, 80);
    xlate::write(ram, kEffectLevel, 90);
    // The level is taken from the low byte as signed, so 0x80 and 0xFF are refused although the
    // register holds 128 and 255.
    for (uint32_t asked : {0xFFFFFFFFu, 0x80u, 0xFFu}) { // -1, and bytes that read as -128 and -1
        SCOPED_TRACE(asked);
        run(func_80003E2C, asked);
        run(func_8000441C, asked);
        EXPECT_EQ(run(func_80003E60), 80u);
        EXPECT_EQ(run(func_8000443C), 90u);
        EXPECT_THAT(library.take_calls(), IsEmpty());
    }
    run(func_80003E2C, 40);
    EXPECT_THAT(library.take_calls(), ElementsAre("music.volume 6400"));
    run(func_80003E2C, 0);
    EXPECT_THAT(library.take_calls(), ElementsAre("music.volume 0"));
    run(func_8000441C, 127);
    EXPECT_EQ(run(func_8000443C), 127u);
    EXPECT_THAT(library.take_calls(), IsEmpty()) << "the effect level waits for each sound's next set";
    // The setter refuses negative levels, so the byte is written directly; 0xF6 is -10.
    xlate::write(ram, kMusicLevel, 0xF6); // a level read back sign-extended
    EXPECT_EQ(run(func_80003E60), 0xFFFFFFF6u);
}

// ---- Stereo switch ----------------------------------------------------------

TEST_F(SoundRequests, StereoSwitchCentresAndRestoresThePercussionPans) {
    const std::vector<uint8_t> own{10, 100, 127, 64, 0};
    percussion_pans(own);
    ram.set_u32(kStereoFlag, 1); // as the audio set-up leaves it
    // This has to run before the first switch to mono: centring overwrites the pans in the sounds,
    // and this copy is what the switch back reads.
    run(func_80004448);
    EXPECT_EQ(ram.bytes(kSavedPans, own.size()), own);

    struct Step {
        uint32_t flag;
        int32_t stored;
        bool acts;
    };
    // The new flag is cut to 16 bits and compared with the stored one: 0x10001 equals the stored 1
    // and does nothing, while 0x10000 becomes 0 and switches to mono. Going from 2 to 1 acts,
    // though both mean stereo.
    const Step steps[] = {
        {1, 1, false},      // already stereo
        {0, 0, true},       // mono
        {0, 0, false},      // mono again
        {2, 2, true},       // any non-zero flag is stereo
        {1, 1, true},       // and differs from another one
        {0x10001, 1, false}, // the flag is an s16
        {0x10000, 0, true},
    };
    const std::vector<uint8_t> centred(own.size(), 64);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.flag);
        const std::vector<uint8_t> before = pans_now();
        // Only a switch that acts puts this pan back.
        ram.set_u8(kPercussionSounds + 0xC, 99);
        run(func_800044A4, s.flag);
        EXPECT_EQ(ram.s32(kStereoFlag), s.stored);
        std::vector<uint8_t> expected = before;
        // 99 is neither the sound's own pan, 10, nor the centre, 64, so it is still there only if
        // the routine wrote no pans.
        expected[0] = 99;
        if (s.acts) {
            expected = s.stored != 0 ? own : centred;
        }
        EXPECT_EQ(pans_now(), expected);
        ram.set_u8(kPercussionSounds + 0xC, before[0]);
    }
    EXPECT_EQ(ram.bytes(kSavedPans, own.size()), own) << "the saved pans are kept";
}

TEST_F(SoundRequests, PanSavingStopsAtTheSavedBytesEnd) {
    std::vector<uint8_t> many(40);
    for (std::size_t k = 0; k < many.size(); k++) {
        many[k] = static_cast<uint8_t>(k + 1);
    }
    const std::vector<uint8_t> saved(many.begin(), many.begin() + 32);
    percussion_pans(many);
    // A marker in the word right behind the 32 bytes; a 33rd saved pan would change it.
    ram.set_u32(kMusicPlayer, 0x5A5A5A5A);
    ram.set_u32(kStereoFlag, 1);
    run(func_80004448);
    EXPECT_EQ(ram.bytes(kSavedPans, 32), saved);
    EXPECT_EQ(ram.u32(kMusicPlayer), 0x5A5A5A5Au) << "pans saved over the music player";

    run(func_800044A4, 0);
    run(func_800044A4, 1);
    const std::vector<uint8_t> pans = pans_now();
    EXPECT_EQ(std::vector<uint8_t>(pans.begin(), pans.begin() + 32), saved);
    // Sound 32 keeps its own pan, 33, through both switches: with no saved byte to restore it
    // from, centring it would lose the value.
    EXPECT_EQ(pans[32], 33) << "a sound without a saved pan is left alone";
}

// ---- Music set-up and songs -------------------------------------------------

constexpr uint32_t kSongTableRom = 0xA092D0;
constexpr uint32_t kDmaReplyQueue = 0x8003CA40;
constexpr uint32_t kDmaReplyMessage = 0x8003CA38;
constexpr uint32_t kCartHandleWord = 0x8003CA58;

// The product with 7 varies from byte to byte but repeats after 256, so the second term is added
// to make blocks of 512 differ. A read from a neighbouring address then gives other bytes.
uint8_t rom_byte(std::size_t offset) {
    return static_cast<uint8_t>(offset * 7 + (offset >> 9));
}

struct Song {
    uint32_t offset; // from the song table
    uint32_t length;
};

class Music : public SoundRequests {
protected:
    void SetUp() override {
        SoundRequests::SetUp();
        // What the idle thread sets up for every ROM read.
        kestrel::osCreateMesgQueue(ram, kDmaReplyQueue, kDmaReplyMessage, 1);
        kestrel::deliver_external_messages(ram);
        // Creating the queue anew empties it: whatever the delivery above put there is dropped, so
        // the first read of the test does not take an old message for its own reply.
        kestrel::osCreateMesgQueue(ram, kDmaReplyQueue, kDmaReplyMessage, 1);
        ram.set_u32(kCartHandleWord, xlate::test::call(xlate::os::osCartRomInit, ram, {}).v0_u32());
    }

    // A ROM whose song table at its place lists these songs.
    void rom_with_songs(const std::vector<Song>& songs) {
        std::vector<uint8_t> rom(kSongTableRom + 0x20000);
        for (std::size_t i = 0; i < rom.size(); i++) {
            rom[i] = rom_byte(i);
        }
        auto put = [&](uint32_t at, uint32_t v) {
            for (int b = 0; b < 4; b++) {
                rom[at + b] = static_cast<uint8_t>(v >> (24 - 8 * b));
            }
        };
        // The first word carries the song count in its low half, which is the s16 at +2 of the
        // table. The entries follow, each an offset from the table and a length.
        put(kSongTableRom, 0x42310000u | static_cast<uint32_t>(songs.size()));
        for (std::size_t i = 0; i < songs.size(); i++) {
            put(kSongTableRom + 4 + 8 * static_cast<uint32_t>(i), songs[i].offset);
            put(kSongTableRom + 8 + 8 * static_cast<uint32_t>(i), songs[i].length);
        }
        xlate::set_rom_contents(std::move(rom));
    }

    std::vector<uint8_t> rom_bytes(uint32_t offset, std::size_t count) const {
        std::vector<uint8_t> out(count);
        for (std::size_t i = 0; i < count; i++) {
            out[i] = rom_byte(offset + i);
        }
        return out;
    }
};

TEST_F(Music, SetUpMakesThePlayerOnBank0AndLoadsTheSongTableWithRomAddresses) {
    rom_with_songs({{0x100, 1001}, {0x800, 6}, {0x1000, 40001}});
    ram.fill(0x80044EF8, 0x1C, 0xEE);
    run(func_80003BC8);

    EXPECT_EQ(ram.u32(0x80044EF8), 24u);
    EXPECT_EQ(ram.u32(0x80044EFC), 128u);
    EXPECT_EQ(ram.u8(0x80044F00), 16u);
    EXPECT_EQ(ram.u32(0x80044F04), 0x80044E70u);
    EXPECT_EQ(ram.bytes(0x80044F08, 12), std::vector<uint8_t>(12, 0));
    // Blocks from the audio heap: the header, the table, the song buffer.
    const uint32_t table = kAudioHeapArea + 16;
    const uint32_t buffer = table + 32;
    // The header is loaded first because it holds the count that sizes the table: 4 + 3 * 8 = 28
    // bytes. Heap blocks are rounded up to 16, so the 4 bytes take 16 and the 28 take 32.
    EXPECT_THAT(library.take_calls(),
                ElementsAre("music.create 0x80044EF8", "music.bank 0x80160100", "alloc 4", "alloc 28",
                            "songs 0x80100010 0x00A092D0", "alloc 40000"));
    EXPECT_EQ(ram.u32(kSongTableWord), table);
    EXPECT_EQ(ram.s16(table + 2), 3);
    EXPECT_EQ(ram.u32(table + 4), kSongTableRom + 0x100);
    EXPECT_EQ(ram.u32(table + 8), 1001u);
    EXPECT_EQ(ram.u32(table + 0x14), kSongTableRom + 0x1000);
    EXPECT_EQ(ram.u32(kSongBufferWord), buffer);
}

TEST_F(Music, SongStartReadsTheSongEvenSizedIntoTheBufferAndPlaysIt) {
    rom_with_songs({{0x100, 1001}, {0x800, 6}, {0x1000, 40001}, {0x2000, 40000}});
    run(func_80003BC8);
    library.take_calls();
    const uint32_t buffer = ram.u32(kSongBufferWord);
    xlate::write(ram, kMusicVolume, 25600);
    xlate::write(ram, kMusicLevel, 80);

    // Filled beyond the song, so that the byte at 1002 shows where the read stopped: 1001 is
    // rounded up to 1002 and no further.
    ram.fill(buffer, 1100, 0xEE);
    EXPECT_EQ(run(func_80003D00, 0), 0u);
    EXPECT_EQ(ram.bytes(buffer, 1002), rom_bytes(kSongTableRom + 0x100, 1002)) << "odd lengths read one more byte";
    EXPECT_EQ(ram.u8(buffer + 1002), 0xEE);
    EXPECT_EQ(ram.s32(kLastSong), 0);
    // The volume is set again before the play, at 25600 * 80 / 160 = 12800, so the song starts at
    // the current level.
    EXPECT_THAT(library.take_calls(), ElementsAre("sequence 0x80044FD8 " + hex(buffer), "music.sequence 0x80044FD8",
                                                  "music.volume 12800", "music.play"));

    EXPECT_EQ(run(func_80003D00, 3), 3u) << "a song as long as the buffer fits";
    EXPECT_EQ(ram.bytes(buffer, 16), rom_bytes(kSongTableRom + 0x2000, 16));
    library.take_calls();

    // Out of range either way (negative numbers would index before the table;
    // the most negative one wraps round to song 0), and a song longer than the
    // buffer: nothing happens.
    for (uint32_t n : {4u, 5u, 0xFFFFFFFFu, 0xFFFFFFFEu, 0x80000000u, 2u}) {
        SCOPED_TRACE(n);
        ram.set_u32(buffer, 0x12345678);
        EXPECT_EQ(run(func_80003D00, n), 0xFFFFFFFFu);
        EXPECT_EQ(ram.u32(buffer), 0x12345678u);
        EXPECT_EQ(ram.s32(kLastSong), 3);
        EXPECT_THAT(library.take_calls(), IsEmpty());
    }
}

TEST_F(Music, SongTableWithANegativeCountLeavesNoSongs) {
    std::vector<uint8_t> rom(kSongTableRom + 8);
    // Both bytes of the count are 0xFF, an s16 of -1, for which 4 + 8 * count would be -4 bytes.
    rom[kSongTableRom + 2] = 0xFF;
    rom[kSongTableRom + 3] = 0xFF;
    xlate::set_rom_contents(std::move(rom));
    testing::internal::CaptureStderr();
    run(func_80003BC8);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_THAT(said, ::testing::HasSubstr("The song table of -1 songs does not fit the audio heap"));
    // No table block is asked for and the song table set-up is not called, yet the song buffer is
    // still allocated.
    EXPECT_THAT(library.take_calls(), ElementsAre("music.create 0x80044EF8", "music.bank 0x80160100", "alloc 4",
                                                  "alloc 40000"));
    EXPECT_EQ(ram.u32(kSongTableWord), kAudioHeapArea);
    EXPECT_EQ(run(func_80003D00, 0), 0xFFFFFFFFu);
    EXPECT_THAT(library.take_calls(), IsEmpty());
}

TEST_F(SoundRequests, MusicStopsOnlyWhenPlayingAndReportsItsState) {
    for (int32_t state : {1, 0, 2}) {
        SCOPED_TRACE(state);
        library.set_music_state(state);
        run(func_80003DD0);
        if (state == 1) {
            EXPECT_THAT(library.take_calls(), ElementsAre("music.state", "music.stop"));
        } else {
            EXPECT_THAT(library.take_calls(), ElementsAre("music.state"));
        }
        EXPECT_EQ(run(func_80003E08), static_cast<uint32_t>(state));
        EXPECT_THAT(library.take_calls(), ElementsAre("music.state"));
    }
}

// ---- Voices -----------------------------------------------------------------

TEST_F(SoundRequests, FreshVoiceHasNoSoundHalfPitchCentreAndTheMusicVolume) {
    ram.fill(voice_at(0), 12, 0xAA);
    xlate::write(ram, kMusicVolume, 4096);
    run(func_800041B4, voice_at(0));
    EXPECT_EQ(ram.s16(voice_at(0)), -1);
    EXPECT_EQ(ram.s16(voice_at(0) + 2), 4096);
    EXPECT_EQ(ram.f32(voice_at(0) + 4), 0.5f);
    EXPECT_EQ(ram.u8(voice_at(0) + 8), 64);
    EXPECT_EQ(ram.u8(voice_at(0) + 9), 0);
    EXPECT_EQ(ram.u8(voice_at(0) + 0xA), 0xAA) << "the priority is the caller's";
    EXPECT_THAT(library.take_calls(), IsEmpty());
}

TEST_F(SoundRequests, VoiceGetsASlotOnlyForASoundInRangeAndWhenItHasNone) {
    // The range check uses the sound count that this set-up stores, so it has to come before the
    // first slot request.
    run(func_80003ECC);
    library.take_calls();
    ASSERT_EQ(ram.s32(kEffectSoundCount), kEffectSoundTotal);
    struct Case {
        int16_t handle_before;
        int32_t n;
        int16_t handle_after;
        Calls calls;
    };
    // The argument is the sound's address, 0x80170400 + 0x40 * n, so n = 2 gives 0x80170480. The
    // model hands out slot 0 and then slot 1, and the refused numbers use up none.
    const Case cases[] = {
        {-1, 0, 0, {"allocate 0x80170400"}},
        {-1, 2, 1, {"allocate 0x80170480"}},
        {-1, 3, -1, {}},  // the sound count
        {-1, -1, -1, {}},
        {7, 1, 7, {}},    // already has a slot
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.handle_before << " " << c.n);
        ram.set_u16(voice_at(1), static_cast<uint16_t>(c.handle_before));
        run(func_800041E4, voice_at(1), static_cast<uint32_t>(c.n));
        EXPECT_EQ(ram.s16(voice_at(1)), c.handle_after);
        EXPECT_EQ(library.take_calls(), c.calls);
    }
    // The player out of slots answers -1: the voice stays without one.
    for (int16_t h = 2; h < SoundLibrary::kSlots; h++) {
        // Slots 0 and 1 went to the cases above; these calls take the other 18 directly from the
        // model, without leaving a recorded call.
        library.allocate_slot();
    }
    ram.set_u16(voice_at(1), 0xFFFF);
    run(func_800041E4, voice_at(1), 1);
    EXPECT_EQ(ram.s16(voice_at(1)), -1);
}

TEST_F(SoundRequests, VoiceSettingsGoToItsSoundAndPlayStartsIt) {
    xlate::write(ram, kEffectLevel, 80);
    voice(voice_at(0), 3, 20000, 1.5f, 20, 7, 9);
    // The select comes first because the calls after it act on the selected sound. The volume is
    // 20000 * 80 / 160 = 10000. This routine sends what func_80004290 sends and then adds the
    // play.
    run(func_80004348, voice_at(0));
    EXPECT_THAT(library.take_calls(),
                ElementsAre("select 3", "priority 3 9", "mix 7", "pitch 1.5", "pan 20", "volume 10000", "play"));

    run(func_80004290, voice_at(0));
    EXPECT_THAT(library.take_calls(),
                ElementsAre("select 3", "priority 3 9", "mix 7", "pitch 1.5", "pan 20", "volume 10000"));

    // The stop zeroes the voice's own volume as well, so playing it again audibly needs a new
    // volume.
    run(func_80004388, voice_at(0));
    EXPECT_THAT(library.take_calls(), ElementsAre("select 3", "stop"));
    EXPECT_EQ(ram.s16(voice_at(0)), 3) << "a stopped voice keeps its slot";
    EXPECT_EQ(ram.s16(voice_at(0) + 2), 0);

    // Slot 3 was not handed out by the model, so the play above did not start it; it is marked as
    // sounding here for the state to answer 1.
    library.sounding(3);
    EXPECT_EQ(run(func_800043D4, voice_at(0)), 1u);
    EXPECT_THAT(library.take_calls(), ElementsAre("select 3", "state"));
}

TEST_F(SoundRequests, VoiceWithoutASoundMakesNoPlayerCalls) {
    voice(voice_at(0), -1, 20000, 1.5f, 20, 7, 9);
    // The five routines give up on a handle of -1 without side effects: the volume that
    // func_80004388 would clear stays 20000, and func_80004248 posts no message.
    for (xlate_func_t* fn : {func_80004290, func_80004348, func_80004388, func_80004248, func_800043D4}) {
        run(fn, voice_at(0));
    }
    EXPECT_THAT(library.take_calls(), IsEmpty());
    EXPECT_EQ(ram.s16(voice_at(0) + 2), 20000);
    EXPECT_EQ(ram.s32(kRequestQueue + kestrel::kOSMesgQueueValidCount), 0) << "a release was posted";
}

// ---- Request pool -----------------------------------------------------------

TEST_F(SoundRequests, EffectSetUpMakesThePlayerPicksInstrument0AndFillsThePool) {
    ram.fill(0x80044F18, 12, 0xEE);
    ram.set_u32(kPendingRequests, 0x80047808);
    run(func_80003ECC);
    EXPECT_THAT(library.take_calls(), ElementsAre("sound.create 0x80044F18"));
    EXPECT_EQ(ram.u32(0x80044F18), 20u);
    EXPECT_EQ(ram.u32(0x80044F1C), 128u);
    EXPECT_EQ(ram.u32(0x80044F20), 0x80044E70u);
    EXPECT_EQ(ram.u32(kEffectInstrument), kInstrument);
    EXPECT_EQ(ram.s32(kEffectSoundCount), kEffectSoundTotal);
    EXPECT_EQ(ram.u32(kPendingRequests), 0u);
    // The walk follows the links while counting up addresses, so ending at the 160th byte shows
    // both the order and that twenty records are linked.
    uint32_t expected = kRequestRecords;
    for (uint32_t r = ram.u32(kFreeRequests); r != 0; r = ram.u32(r)) {
        ASSERT_EQ(r, expected) << "records out of address order";
        expected += 8;
    }
    EXPECT_EQ(expected, kRequestRecords + 20 * 8);
}

TEST_F(SoundRequests, RequestsQueueNewestFirstAndRetireFromAnywhereInTheList) {
    run(func_80003ECC);
    for (uint32_t h : {1u, 2u, 3u, 4u}) {
        run(func_80003FD4, h);
    }
    EXPECT_THAT(list_handles(kPendingRequests), ElementsAre(4, 3, 2, 1));
    const uint32_t r4 = ram.u32(kPendingRequests);
    const uint32_t r3 = ram.u32(r4);
    const uint32_t r2 = ram.u32(r3);
    const uint32_t r1 = ram.u32(r2);

    // The return value lets a walk over the pending list go on after its current record has been
    // moved away, when the link in that record belongs to the free list.
    EXPECT_EQ(run(func_80004010, r2), r1) << "the record that followed";
    EXPECT_THAT(list_handles(kPendingRequests), ElementsAre(4, 3, 1));
    EXPECT_EQ(ram.u32(kFreeRequests), r2);
    EXPECT_EQ(ram.s16(r2 + 4), -1);
    EXPECT_EQ(run(func_80004010, r4), r3);
    EXPECT_EQ(run(func_80004010, r1), 0u);
    EXPECT_THAT(list_handles(kPendingRequests), ElementsAre(3));
    EXPECT_EQ(list_handles(kFreeRequests).size(), 19u);

    // A taken record leaves the list with no link; the twenty-first of
    // twenty is not there.
    ram.set_u16(r1 + 4, 9);
    // Free records are taken from the head, last returned first: r1 went back last, and r4 before
    // it. The handle 9 written just above must be replaced by -1.
    EXPECT_EQ(run(func_80003FB0), r1);
    EXPECT_EQ(ram.u32(kFreeRequests), r4);
    EXPECT_EQ(ram.u32(r1), 0u);
    EXPECT_EQ(ram.s16(r1 + 4), -1);
    // After r1, 18 records are still free; the loop uses them up so that the next take answers 0.
    for (int i = 0; i < 18; i++) {
        run(func_80003FB0);
    }
    EXPECT_EQ(run(func_80003FB0), 0u);
    run(func_80003FD4, 5);
    EXPECT_THAT(list_handles(kPendingRequests), ElementsAre(3)) << "a request with no record left is dropped";
}

// ---- The sound request thread -----------------------------------------------

// The game's main thread (priority 8) releasing voices to the request thread
// (priority 6), which runs only while the main thread lets it.
class RequestThread : public SoundRequests {
protected:
    using Scenario = std::function<void(uint8_t*, xlate_context*)>;

    // Runs a scenario as the main thread beside the request thread. The request thread is started
    // and given a turn first, so that it is already waiting when the scenario posts its first
    // release.
    void play(const Scenario& scenario) {
        xlate::test::ScriptedGame game(ram);
        const xlate::test::ScriptedThread& requests =
            game.thread("requests", 11, 6, [](uint8_t* r, xlate_context* ctx) { func_80004078(r, ctx); });
        const xlate::test::ScriptedThread& main = game.thread("main", 6, 8, [&](uint8_t* r, xlate_context* ctx) {
            game.start(requests);
            let_requests_run(r);
            scenario(r, ctx);
            game.finish();
        });
        game.run([&](uint8_t*, xlate_context*) { game.start(main); });
    }

    // The main thread waits for a moment, as it does for every retrace.
    static void let_requests_run(uint8_t* r) {
        // At priority 5 the caller falls below the request thread's 6, which then runs until it
        // waits for a message; 8 puts the main thread back in front. A null thread means the
        // calling one.
        kestrel::osSetThreadPri(r, 0, 5);
        kestrel::osSetThreadPri(r, 0, 8);
    }

    static void game_call(uint8_t* r, xlate_context* ctx, xlate_func_t* fn, uint32_t a0, uint32_t a1 = 0) {
        // Moving sp down by 0x40 keeps the routine's stack use, including the space where it may
        // store its arguments, clear of the caller's frame.
        const gpr sp = ctx->r29;
        ctx->r4 = sx(a0);
        ctx->r5 = sx(a1);
        ctx->r29 = sp - 0x40;
        fn(r, ctx);
        ctx->r29 = sp;
    }

    // A voice with a slot for effect sound 0, playing or not.
    static void ready_voice(uint8_t* r, xlate_context* ctx, uint32_t v, bool playing) {
        // The order matters: the first call sets the handle to -1, the second gives a slot only to
        // a voice with -1, and playing needs that slot.
        game_call(r, ctx, func_800041B4, v);
        game_call(r, ctx, func_800041E4, v, 0);
        if (playing) {
            game_call(r, ctx, func_80004348, v);
        }
    }
};

TEST_F(RequestThread, StopsASoundingSoundAndFreesItsSlotOnlyOnceItHasStopped) {
    run(func_80003ECC);
    library.take_calls();
    std::vector<Calls> walks;
    bool a_kept = false;
    bool b_kept = false;
    play([&](uint8_t* r, xlate_context* ctx) {
        ready_voice(r, ctx, voice_at(0), true);  // slot 0, sounding
        ready_voice(r, ctx, voice_at(1), false); // slot 1, stopped
        library.take_calls();

        // The release itself makes no player call. It posts the handle and leaves the voice with
        // -1; the work waits until the lower-priority thread gets a turn.
        game_call(r, ctx, func_80004248, voice_at(0));
        walks.push_back(library.take_calls()); // the request thread has not run yet
        // The sound is still playing, so this pass stops it and leaves the request pending for a
        // later one.
        let_requests_run(r);
        walks.push_back(library.take_calls());
        a_kept = library.slot_in_use(0);

        library.end_sound(0);
        game_call(r, ctx, func_80004248, voice_at(1));
        // The new request for slot 1 stands ahead of the one left over for slot 0, so slot 1 is
        // handled first. Both states are 0 by now, and both slots are freed.
        let_requests_run(r);
        walks.push_back(library.take_calls());
        b_kept = library.slot_in_use(1) || library.slot_in_use(0);

        // Neither a voice without a slot nor a bare wake-up with nothing
        // pending touches the player.
        game_call(r, ctx, func_80004248, voice_at(1));
        // 0xFFFF is a handle of -1: it wakes the thread without adding a request.
        game_call(r, ctx, func_80004180, 0xFFFF);
        let_requests_run(r);
        walks.push_back(library.take_calls());
    });
    EXPECT_THAT(walks, ElementsAre(IsEmpty(), ElementsAre("select 0", "state", "stop"),
                                   ElementsAre("select 1", "state", "free 1", "select 0", "state", "free 0"),
                                   IsEmpty()));
    EXPECT_TRUE(a_kept) << "a sound still sounding was freed";
    EXPECT_FALSE(b_kept) << "a stopped sound kept its slot";
    EXPECT_EQ(ram.s16(voice_at(0)), -1);
    EXPECT_EQ(ram.s16(voice_at(1)), -1);
    EXPECT_THAT(list_handles(kPendingRequests), IsEmpty());
    EXPECT_EQ(list_handles(kFreeRequests).size(), 20u);
    EXPECT_EQ(ram.u32(kRequestQueue + kestrel::kOSMesgQueueMsgCount), 20u);
    EXPECT_EQ(ram.u32(kRequestQueue + kestrel::kOSMesgQueueMsg), 0x800477B0u);
}

TEST_F(RequestThread, ReleasesPostedTogetherEachWalkTheWholePendingList) {
    run(func_80003ECC);
    library.take_calls();
    Calls walk;
    Calls after_end;
    play([&](uint8_t* r, xlate_context* ctx) {
        ready_voice(r, ctx, voice_at(0), true);  // slot 0, sounding
        ready_voice(r, ctx, voice_at(1), false); // slot 1
        library.take_calls();
        // Both messages are waiting before the thread runs. A request joins the pending list when
        // its message is taken, not when it is posted, which is why the walk for message 0 does
        // not touch slot 1.
        game_call(r, ctx, func_80004248, voice_at(0));
        game_call(r, ctx, func_80004248, voice_at(1));
        let_requests_run(r);
        // Slot 0 appears in both walks and is stopped twice, because its sound still answers as
        // playing; its request stays pending until a walk finds the state 0.
        walk = library.take_calls();

        // The sound ends; a wake-up without a handle frees it.
        library.end_sound(0);
        // The end of a sound does not start a walk by itself; a message has to wake the thread
        // before the slot is freed.
        game_call(r, ctx, func_80004180, 0xFFFF);
        let_requests_run(r);
        after_end = library.take_calls();
    });
    EXPECT_THAT(walk, ElementsAre("select 0", "state", "stop",                                   // message 0
                                  "select 1", "state", "free 1", "select 0", "state", "stop")); // message 1
    EXPECT_THAT(after_end, ElementsAre("select 0", "state", "free 0"));
    EXPECT_FALSE(library.slot_in_use(0));
    EXPECT_FALSE(library.slot_in_use(1));
    EXPECT_THAT(list_handles(kPendingRequests), IsEmpty());
}

} // namespace

} // namespace brx::test
