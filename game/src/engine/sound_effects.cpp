// The sound-effect front end: three-voice rings that never need freeing (a
// play takes the ring's next voice and silences the one after it), the
// entity event sounds with their rumble and crowd rules, the music request
// that fades a song out over repeated calls, and the rumble pulse patterns.
#include "game/engine/sound_effects.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/audio_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sound_requests_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

// Keeps effects, events, music changes and rumble running over routines in the sound and pad code.
// Plays name a sound directly or through a table, then meet in play_on_ring, which works on a ring
// in RDRAM whose stored next index is the only record of play order. func_8000DE1C splits an
// entity's request into a plain sound, an event with rumble, or a crowd event that goes to the
// stereo ring. Rings must be set up before their first play. The music request, crowd countdown
// and rumble patterns advance one step per call, so their callers have to keep calling.
constexpr uint32_t kRingVoices = 3;
constexpr uint32_t kFirstVoice = 4; // voice v at +4 + 12v
// The next index takes the first 4 bytes and three 12-byte voices follow, 40 bytes in all. A
// change to either record's layout stops the build here rather than shifting voice addresses.
static_assert(kFirstVoice + kRingVoices * Voice::size == VoiceRing::size);

constexpr int16_t kLastSound = 190;
// Ids from here up are events once 256 is subtracted: id 262 is event 6.
constexpr int32_t kFirstEvent = 256;
constexpr uint8_t kFullPitch = 100;
constexpr uint8_t kVoicePriority = 5;
constexpr uint8_t kRaisedPriority = 2;
constexpr uint8_t kCentre = 64;
constexpr uint8_t kLeft = 0;
constexpr uint8_t kRight = 127;

// Events whose variant depends on the height of bone 0, and the crowd events.
constexpr int32_t kLowSilentEvent = 6;
constexpr int32_t kLowEventA = 8;
constexpr int32_t kLowEventB = 9;
constexpr int32_t kFirstCrowdEvent = 45;
constexpr int32_t kLastCrowdEvent = 63;
// A crowd event starts the countdown at 100 and func_8000E180 takes off one per call. The same
// event may restart once it reads below 60, which is after 41 calls.
constexpr int16_t kCrowdCountdown = 100;
constexpr int16_t kCrowdRepeatBelow = 60;

constexpr int16_t kSongLimit = 20;
constexpr int16_t kLeastSteps = 2;
// The floor only sizes the fade step. The song is stopped earlier, as soon as the level drops
// below 27, so a fade normally ends before it has used all its steps.
constexpr float kFadeFloor = 20.0f;
constexpr float kLeastStep = 1.0f;
constexpr float kStopBelow = 27.0f;

constexpr uint8_t kRumbleResetParameter = 1;

uint32_t ring_at(uint32_t index) {
    return kVoiceRings.at(index);
}
uint32_t voice_of(uint32_t ring, uint32_t v) {
    return ring + kFirstVoice + Voice::size * v;
}
// The ring's next index as an index of its three voices.
uint32_t next_of(const uint8_t* rdram, uint32_t ring) {
    // The remainder of a negative number is negative in C++, so a stored -1 gives -1 and is moved
    // up to 2. Any stored word therefore yields an index of 0, 1 or 2.
    const int32_t next = xlate::read(rdram, ring, VoiceRing::next) % static_cast<int32_t>(kRingVoices);
    return static_cast<uint32_t>(next < 0 ? next + static_cast<int32_t>(kRingVoices) : next);
}

uint32_t entity_ring(xlate_context* ctx) {
    // Only the low 16 bits of the argument count, read as signed. Callers take the ring before
    // their first nested call, because that call loads its own arguments into the same registers.
    return ring_at(static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))));
}

// One byte per sound, counted from sound 0, which func_8000D66C takes as a percentage. There is no
// range check here, so the caller settles the sound number first.
uint8_t default_volume(const uint8_t* rdram, int32_t sound) {
    return xlate::rd_u8(rdram, rom::kSoundVolumes.address + static_cast<uint32_t>(sound));
}

// Changes made to a voice between its set-up and its start. They must come after func_8000D66C,
// which overwrites pan and priority, and before func_80004348, which passes both on to the player.
enum class Adjust { none, raise_priority, stereo_pan };

// The common steps of every play: release the next voice, allocate and set
// it up, adjust, start, advance, stop the voice now next in line.
void play_on_ring(uint8_t* rdram, xlate_context* ctx, uint32_t ring, int32_t sound, uint8_t volume, uint8_t pitch,
                  Adjust adjust) {
    const uint32_t voice = voice_of(ring, next_of(rdram, ring));
    // The release has to come first: func_800041E4 gives a sound only to a voice without a handle,
    // so a voice still holding its old one would keep the old sound. The old handle goes to the
    // request thread, which stops the sound and frees its slot later.
    call(func_80004248, rdram, ctx, voice);
    call(func_800041E4, rdram, ctx, voice, static_cast<uint32_t>(sound));
    call(func_8000D66C, rdram, ctx, voice, static_cast<uint32_t>(sound), volume, pitch);
    if (adjust == Adjust::raise_priority) {
        const uint8_t priority = xlate::read(rdram, voice, Voice::priority);
        // Added to the priority that set-up has just written, so 5 becomes 7. As set-up rewrites
        // the field on each play, the raise does not build up when the voice is used again.
        xlate::write(rdram, voice, Voice::priority, static_cast<uint8_t>(priority + kRaisedPriority));
    } else if (adjust == Adjust::stereo_pan) {
        // Sounds 187 and 188 go fully left, 189 and 190 fully right. Any other sound keeps the
        // centre pan of 64 from set-up.
        if (sound == 187 || sound == 188) {
            xlate::write(rdram, voice, Voice::pan, kLeft);
        } else if (sound == 189 || sound == 190) {
            xlate::write(rdram, voice, Voice::pan, kRight);
        }
    }
    call(func_80004348, rdram, ctx, voice);
    // With next at 2, voice 2 has just started, next wraps to 0 and voice 0 is stopped, while
    // voice 1 may go on sounding. At most two sounds of a ring overlap.
    const uint32_t next = (next_of(rdram, ring) + 1) % kRingVoices;
    xlate::write(rdram, ring, VoiceRing::next, static_cast<int32_t>(next));
    // Stopping leaves the handle in place and sets the volume to 0. The slot is given back when
    // this voice's turn comes and the release at the top of the next play runs.
    call(func_80004388, rdram, ctx, voice_of(ring, next));
}

// Resolution of an effect id: 0..190 itself, 1,025..1,044 through the effect
// table; -1 for none.
int32_t resolve_effect(const uint8_t* rdram, int16_t id) {
    if (id >= 0 && id <= kLastSound) {
        return id;
    }
    if (id >= rom::kFirstEffectId && id < rom::kFirstEffectId + static_cast<int32_t>(rom::kEffectIds)) {
        // Entries are 16 bits wide and counted from the first effect id: id 1,026 is index 1, at
        // byte 2. Every negative entry is turned into the single value -1, which callers test for.
        const int16_t sound =
            xlate::rd_s16(rdram, rom::kEffectSounds.address + 2 * static_cast<uint32_t>(id - rom::kFirstEffectId));
        return sound < 0 ? -1 : sound;
    }
    return -1;
}

void play_effect(uint8_t* rdram, xlate_context* ctx, uint32_t ring, Adjust adjust) {
    // The id is read before play_on_ring makes its calls, which reuse the argument registers. An
    // id that resolves to nothing leaves the ring untouched, so no older sound is cut off.
    const int32_t sound = resolve_effect(rdram, static_cast<int16_t>(arg(ctx, 0)));
    if (sound >= 0) {
        play_on_ring(rdram, ctx, ring, sound, default_volume(rdram, sound), kFullPitch, adjust);
    }
}

// Stops the most recent voice whose volume is not 0, looking back from next;
// the voice at next when none before it is.
void stop_most_recent_sounding(uint8_t* rdram, xlate_context* ctx, uint32_t ring) {
    const uint32_t next = next_of(rdram, ring);
    uint32_t chosen = next;
    for (uint32_t back = 1; back < kRingVoices; back++) {
        // Adding 3 before subtracting keeps the unsigned index from wrapping below zero. With next
        // at 0 the order is voice 2, then voice 1.
        const uint32_t v = (next + kRingVoices - back) % kRingVoices;
        // A volume of 0 is the mark left by func_80004388, so repeated calls work back from the
        // newest play to the one before. A sound that ran out by itself keeps its volume and still
        // counts as sounding here.
        if (xlate::read(rdram, voice_of(ring, v), Voice::volume) != 0) {
            chosen = v;
            break;
        }
    }
    call(func_80004388, rdram, ctx, voice_of(ring, chosen));
}

void set_up_ring(uint8_t* rdram, xlate_context* ctx, uint32_t ring) {
    for (uint32_t v = 0; v < kRingVoices; v++) {
        // func_800041B4 overwrites the handle without releasing it. A ring that may still hold
        // sounds must go through release_ring first, or their player slots are not given back.
        call(func_800041B4, rdram, ctx, voice_of(ring, v));
    }
    xlate::write(rdram, ring, VoiceRing::next, 0);
}

void release_ring(uint8_t* rdram, xlate_context* ctx, uint32_t ring) {
    for (uint32_t v = 0; v < kRingVoices; v++) {
        // Each voice with a handle sends it to the request thread and forgets it, so a second
        // release finds nothing to do. The next index stays as it was; set_up_ring is what returns
        // it to 0.
        call(func_80004248, rdram, ctx, voice_of(ring, v));
    }
}

uint32_t pattern_of(uint32_t port) {
    return kRumblePatterns.address + RumblePattern::size * port;
}

} // namespace

// ---- Rings -------------------------------------------------------------------------

extern "C" void func_8000D66C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t voice = arg(ctx, 0);
    const int16_t sound = static_cast<int16_t>(arg(ctx, 1));
    const uint8_t volume_percent = static_cast<uint8_t>(arg(ctx, 2));
    const uint8_t pitch_percent = static_cast<uint8_t>(arg(ctx, 3));
    const StackFrame stack(ctx, kCallFrame);

    // The percentage becomes a factor, 80 giving 0.8. The division is done in double and rounded
    // to float once, which fixes the exact value that is truncated below.
    const float share = static_cast<float>(static_cast<double>(static_cast<float>(volume_percent)) / 100.0);
    // The master value is the music volume, so turning that down also lowers effects at their next
    // play. At 25,600, a sound of 80 percent comes to 20,480 before the cap.
    const int16_t master = static_cast<int16_t>(call(func_80003BBC, rdram, ctx));
    float volume = share * static_cast<float>(master);
    const float cap = xlate::rd_f32(rdram, rom::kVoiceVolumeCap.address);
    // The cap is applied while the value is still a float, ahead of the narrowing to 16 bits. A
    // percentage byte can be as high as 255, which at a master of 25,600 would be 65,280, more
    // than the field can hold.
    if (volume > cap) {
        volume = cap;
    }
    xlate::write(rdram, voice, Voice::volume, static_cast<int16_t>(xlate::trunc_w(volume)));

    const float base = xlate::rd_f32(rdram, rom::kSoundPitches.address + 4 * static_cast<uint32_t>(sound));
    // The percentage scales the sound's own base pitch from the table: 100 leaves it unchanged and
    // 50 halves it.
    const double ratio = static_cast<double>(pitch_percent) / 100.0;
    xlate::write(rdram, voice, Voice::pitch, static_cast<float>(static_cast<double>(base) * ratio));
    // Voices are reused, so pan, mix and priority are reset on every play. Otherwise a voice that
    // last carried sound 187 would keep its left pan for the next sound.
    xlate::write(rdram, voice, Voice::pan, kCentre);
    xlate::write(rdram, voice, Voice::effect_mix, 0);
    xlate::write(rdram, voice, Voice::priority, kVoicePriority);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000D66C, 0x110, func_8000D66C);

// Prepares the two rings that belong to no entity. The entity rings are set up one at a time by
// func_8000DD24.
extern "C" void func_8000D888(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    set_up_ring(rdram, ctx, ring_at(kEffectRing));
    set_up_ring(rdram, ctx, ring_at(kStereoRing));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000D888, 0x80, func_8000D888);

extern "C" void func_8000D908(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    release_ring(rdram, ctx, ring_at(kEffectRing));
    release_ring(rdram, ctx, ring_at(kStereoRing));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000D908, 0x70, func_8000D908);

extern "C" void func_8000DD24(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t ring = entity_ring(ctx);
    const StackFrame stack(ctx, kCallFrame);
    set_up_ring(rdram, ctx, ring);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000DD24, 0x88, func_8000DD24);

extern "C" void func_8000DDAC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t ring = entity_ring(ctx);
    const StackFrame stack(ctx, kCallFrame);
    release_ring(rdram, ctx, ring);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000DDAC, 0x70, func_8000DDAC);

// ---- Plays and stops -------------------------------------------------------------

extern "C" void func_8000D978(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    play_effect(rdram, ctx, ring_at(kEffectRing), Adjust::raise_priority);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000D978, 0x14C, func_8000D978);

// Plays sounds 0..190 by number and, unlike func_8000D978, does not look ids up in the effect
// table or raise the priority. The result is 1 when the number was in range and 0 when it was
// refused; 1 does not promise that the player had a slot to give.
extern "C" void func_8000D77C(uint8_t* rdram, xlate_context* ctx) {
    const int16_t sound = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    if (sound < 0 || sound > kLastSound) {
        ctx->r2 = 0;
        return;
    }
    play_on_ring(rdram, ctx, ring_at(kEffectRing), sound, default_volume(rdram, sound), kFullPitch, Adjust::none);
    // Written after the play, because the nested calls use the same result register.
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000D77C, 0x10C, func_8000D77C);

extern "C" void func_8000DAC4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    stop_most_recent_sounding(rdram, ctx, ring_at(kEffectRing));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000DAC4, 0x68, func_8000DAC4);

extern "C" void func_8000DB2C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // The pan follows the resolved sound, not the id passed in, so a table id that leads to sound
    // 189 is also panned right. Crowd events arrive through this routine as well.
    play_effect(rdram, ctx, ring_at(kStereoRing), Adjust::stereo_pan);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000DB2C, 0x190, func_8000DB2C);

extern "C" void func_8000DCBC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    stop_most_recent_sounding(rdram, ctx, ring_at(kStereoRing));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000DCBC, 0x68, func_8000DCBC);

namespace {

// The rumble of an event with a rumble kind, on an entity a port drives.
void event_rumble(uint8_t* rdram, xlate_context* ctx, uint32_t entity, int32_t event) {
    // Events count from 1, hence the address one byte before the table: event 1 reads its first
    // byte. Kind 0 means no rumble.
    const uint8_t kind = xlate::rd_u8(rdram, rom::kEventRumbleKinds.address - 1 + static_cast<uint32_t>(event));
    if (kind == 0 || xlate::read(rdram, match::kPlayerControlled.at(entity), match::ByteEntry::value) == 0) {
        return;
    }
    const int32_t assigned = xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::controller, entity);
    // The assignment counts controllers from 1, so 1 is port 0. An assignment of 0 becomes port
    // -1, which func_8000E5A4 reports and refuses.
    const int8_t port = static_cast<int8_t>(assigned - 1);
    // The three tables are indexed by the kind itself. Their bytes are signed and are widened to a
    // full register for the call.
    const auto table = [rdram, kind](const rom::RomData& t) { return widened(xlate::rd_s8(rdram, t.address + kind)); };
    call(func_8000E5A4, rdram, ctx, widened(port), table(rom::kRumblePulses), table(rom::kRumbleOnFrames),
         table(rom::kRumbleOffFrames));
}

// Events 6 and 24..29 have other sounds while bone 0 is below the threshold.
int32_t event_variant(const uint8_t* rdram, uint32_t entity, int32_t event) {
    const double threshold = xlate::rd_f64(rdram, rom::kEventVariantThreshold.address);
    const uint32_t bone0 = kCharacterBones.at(entity);
    const float y = xlate::read(rdram, bone0, BoneRecord::position, 1);
    // Written as a negated comparison so that a height equal to the threshold, or one that is not
    // a number, keeps the event's own sound.
    if (!(threshold > static_cast<double>(y))) {
        return event;
    }
    if (event == kLowSilentEvent) {
        // Any result of 0 or less makes func_8000DE1C stop before it reads the sound tables, so a
        // low event 6 is silent.
        return -1;
    }
    // The result is another event number, not a sound. Events 24..27 become 8, and 28 and 29
    // become 9, so the caller takes volume and pitch from the replacement too.
    if (event >= 24 && event <= 27) {
        return kLowEventA;
    }
    if (event == 28 || event == 29) {
        return kLowEventB;
    }
    return event;
}

int16_t event_sound(const uint8_t* rdram, int32_t event) {
    return xlate::rd_s16(rdram, rom::kEventSoundNumbers.address + 2 * static_cast<uint32_t>(event - 1));
}

void crowd_event(uint8_t* rdram, xlate_context* ctx, int32_t event) {
    const uint32_t crowd = kCrowdStateBlock.address;
    if (xlate::read(rdram, crowd, CrowdState::gate) == 0) {
        return;
    }
    // A different crowd event starts at once, even over a running one. The same event is dropped
    // until its countdown has fallen below 60, which keeps a repeated trigger from restarting the
    // sound on every call.
    if (xlate::read(rdram, crowd, CrowdState::countdown) < kCrowdRepeatBelow ||
        xlate::read(rdram, crowd, CrowdState::last_event) != event) {
        xlate::write(rdram, crowd, CrowdState::last_event, static_cast<int16_t>(event));
        xlate::write(rdram, crowd, CrowdState::active, 1);
        xlate::write(rdram, crowd, CrowdState::countdown, kCrowdCountdown);
        // The number is passed as an effect id, so it may be a sound or an effect table id. It
        // plays on the stereo ring with the sound's default volume and full pitch, not on the
        // entity's ring with the event's own values.
        call(func_8000DB2C, rdram, ctx, widened(event_sound(rdram, event)));
    }
}

} // namespace

extern "C" void func_8000DE1C(uint8_t* rdram, xlate_context* ctx) {
    const int16_t entity = static_cast<int16_t>(arg(ctx, 0));
    const int16_t id = static_cast<int16_t>(arg(ctx, 1));
    const uint32_t n = static_cast<uint32_t>(entity);
    const StackFrame stack(ctx, kCallFrame);
    if (id < kFirstEvent) {
        if (id >= 0) {
            play_on_ring(rdram, ctx, ring_at(n), id, default_volume(rdram, id), kFullPitch, Adjust::none);
        }
        return;
    }
    const int32_t raw_event = id - kFirstEvent;
    // Rumble uses the event as requested, before its height variant is chosen and before the crowd
    // gate. A low event 6 therefore still rumbles though it makes no sound.
    event_rumble(rdram, ctx, n, raw_event);
    const int32_t event = event_variant(rdram, n, raw_event);
    if (event >= kFirstCrowdEvent && event <= kLastCrowdEvent) {
        crowd_event(rdram, ctx, event);
        return;
    }
    // Catches the silent variant and event 0, which is id 256. The tables below count from event 1
    // and have no entry for either.
    if (event <= 0) {
        return;
    }
    const int16_t sound = event_sound(rdram, event);
    const uint8_t volume = xlate::rd_u8(rdram, rom::kEventVolumes.address - 1 + static_cast<uint32_t>(event));
    const uint8_t pitch = xlate::rd_u8(rdram, rom::kEventPitches.address - 1 + static_cast<uint32_t>(event));
    if (sound >= 0) {
        play_on_ring(rdram, ctx, ring_at(n), sound, volume, pitch, Adjust::none);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000DE1C, 0x300, func_8000DE1C);

extern "C" void func_8000E11C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t ring = entity_ring(ctx);
    const StackFrame stack(ctx, kCallFrame);
    // The voice before next is the one played last: with next at 0 it is voice 2. Its volume is
    // not examined, so a second call picks the same voice again instead of moving back to an older
    // one.
    const uint32_t previous = (next_of(rdram, ring) + kRingVoices - 1) % kRingVoices;
    call(func_80004388, rdram, ctx, voice_of(ring, previous));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E11C, 0x64, func_8000E11C);

extern "C" void func_8000E180(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t crowd = kCrowdStateBlock.address;
    const int16_t countdown = xlate::read(rdram, crowd, CrowdState::countdown);
    if (countdown > 0) {
        xlate::write(rdram, crowd, CrowdState::countdown, static_cast<int16_t>(countdown - 1));
        // The flag drops on the call that takes the countdown from 1 to 0. After a start at 100,
        // and with no restart, 99 calls return 1 and the hundredth returns 0.
        if (countdown == 1) {
            xlate::write(rdram, crowd, CrowdState::active, 0);
        }
    }
    ctx->r2 = xlate::n64_reg(widened(xlate::read(rdram, crowd, CrowdState::active)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E180, 0x38, func_8000E180);

// The table words come with the game's data and the column from the caller:
// an entry outside the console's RDRAM is no sound rather than a fault.
extern "C" void func_8000E1B8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t entity = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0)));
    const int32_t column = static_cast<int16_t>(arg(ctx, 1));
    const int32_t code = xlate::read(rdram, kEntityCodes.address, EntityCodes::code, entity);
    // Bits 8 to 12 of the code pick one of 32 tables. The low four bits pick the row, counted from
    // 1, so a low digit of 0 wraps to row 15.
    const uint32_t table =
        xlate::rd_u32(rdram, rom::kSoundSetTables.address + 4 * static_cast<uint32_t>((code >> 8) & 31));
    const uint32_t row = static_cast<uint32_t>(code - 1) & 15;
    // A row is two 16-bit entries wide. Code 0x0203 uses table 2 and row 2, so column 1 lies 4 * 2
    // + 2 * 1 = 10 bytes in. A negative column wraps in unsigned arithmetic to an address below
    // the row, and the RDRAM check is made on that final address.
    const uint32_t entry = table + 4 * row + 2 * static_cast<uint32_t>(column);
    if (!xlate::inside_console_rdram(entry, 2)) {
        std::fprintf(stderr, "[brx] Sound set of character code %d: entry 0x%08X lies outside RDRAM; no sound\n", code,
                     entry);
        ctx->r2 = xlate::n64_reg(-1);
        return;
    }
    ctx->r2 = xlate::n64_reg(widened(xlate::rd_s16(rdram, entry)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E1B8, 0x60, func_8000E1B8);

// ---- Music ---------------------------------------------------------------------------

extern "C" void func_8000E218(uint8_t* rdram, xlate_context* ctx) {
    const int16_t song = static_cast<int16_t>(arg(ctx, 0));
    int16_t steps = static_cast<int16_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kCallFrame);
    if (song >= kSongLimit) {
        return;
    }
    // At least two steps also keeps the divisor of the fade step above zero.
    if (steps < kLeastSteps) {
        steps = kLeastSteps;
    }
    const uint32_t songs = kSongRequestBlock.address;
    const uint32_t fade = kMusicFade.address;
    // The caller repeats the same request until the change is done; from then on each repeat ends
    // here.
    if (song == xlate::read(rdram, songs, SongRequest::current)) {
        return;
    }
    // Only the first call for a song measures the level. Repeats must skip this, since the fade
    // lowers the very level read here and a second reading would lose the one to restore.
    if (song != xlate::read(rdram, songs, SongRequest::pending)) {
        const float level = static_cast<float>(static_cast<int8_t>(call(func_80003E60, rdram, ctx)));
        xlate::write(rdram, fade, MusicFade::restore_level, level);
        xlate::write(rdram, fade, MusicFade::level, level);
        // Level 100 over 20 steps gives (100 - 20) / 20 = 4 per call. A level at or under the
        // floor would give zero or a negative step, and the minimum of 1 keeps the fade moving
        // down.
        float step = (level - kFadeFloor) / static_cast<float>(steps);
        if (step < kLeastStep) {
            step = kLeastStep;
        }
        xlate::write(rdram, fade, MusicFade::step, step);
        xlate::write(rdram, songs, SongRequest::pending, song);
    }
    if (call(func_80003E08, rdram, ctx) != 0) {
        // The level is kept as a float so that fractional steps add up, and only the value sent to
        // the player is truncated. From 100 in steps of 4, the nineteenth call reaches 24, the
        // first value below 27, and asks for the stop.
        const float level = xlate::read(rdram, fade, MusicFade::level) - xlate::read(rdram, fade, MusicFade::step);
        xlate::write(rdram, fade, MusicFade::level, level);
        call(func_80003E2C, rdram, ctx, widened(static_cast<int8_t>(xlate::trunc_w(level))));
        if (level < kStopBelow) {
            func_80003DD0(rdram, ctx);
        }
        return;
    }
    // Reached once the player reports 0, whether the fade has ended or nothing was playing. The
    // level must be restored before the start, because func_80003D00 sets the new song's volume
    // from it.
    const float restore = xlate::read(rdram, fade, MusicFade::restore_level);
    call(func_80003E2C, rdram, ctx, widened(static_cast<int8_t>(xlate::trunc_w(restore))));
    if (song != 0) {
        xlate::write(rdram, songs, SongRequest::current, song);
        // Requests count songs from 1 and the song table from 0, so song 1 starts entry 0. Song 0
        // is the request for silence and starts nothing.
        call(func_80003D00, rdram, ctx, widened(static_cast<int16_t>(song - 1)));
    } else {
        xlate::write(rdram, songs, SongRequest::current, 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E218, 0x1A4, func_8000E218);

// ---- Rumble --------------------------------------------------------------------------

// The port comes from the game set-up's assignment word: one outside 0..3
// would write into the entity blocks or the enable bytes beside the patterns.
extern "C" void func_8000E5A4(uint8_t* rdram, xlate_context* ctx) {
    const int8_t port = static_cast<int8_t>(arg(ctx, 0));
    if (port < 0 || port >= static_cast<int8_t>(kPortCount)) {
        std::fprintf(stderr, "[brx] Rumble pattern for port %d, which is no controller port; not set\n", port);
        return;
    }
    const uint32_t pattern = pattern_of(static_cast<uint32_t>(port));
    // The mask limits the argument to the pulse count and leaves the motor bit clear. With the
    // countdown at 0 as well, the next func_8000E498 call that is not on hold begins the first
    // pulse; a pattern already running is replaced.
    xlate::write(rdram, pattern, RumblePattern::state,
                 static_cast<uint8_t>(arg(ctx, 1) & xlate::bits(RumbleState::pulses_mask)));
    xlate::write(rdram, pattern, RumblePattern::on_frames, static_cast<int8_t>(arg(ctx, 2)));
    xlate::write(rdram, pattern, RumblePattern::off_frames, static_cast<int8_t>(arg(ctx, 3)));
    xlate::write(rdram, pattern, RumblePattern::countdown, 0);
}
// The routine's end is not known; the registration carries no size.
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E5A4, 0, func_8000E5A4);

extern "C" void func_8000E3BC(uint8_t* rdram, xlate_context*) {
    for (uint32_t a = kRumblePatterns.address; a < kRumblePatterns.end; a++) {
        xlate::wr_u8(rdram, a, 0);
    }
    for (uint32_t n = 0; n < kEntities; n++) {
        // With the flags cleared, event_rumble turns every entity away until its flag is set
        // again.
        xlate::write(rdram, match::kPlayerControlled.at(n), match::ByteEntry::value, 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E3BC, 0x74, func_8000E3BC);

extern "C" void func_8000E430(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t port = 0; port < kPortCount; port++) {
        for (uint32_t b = 0; b < RumblePattern::size; b++) {
            xlate::wr_u8(rdram, pattern_of(port) + b, 0);
        }
        // The same call that ends an on phase in func_8000E498, made here for every port whatever
        // its pattern held.
        call(func_80005A18, rdram, ctx, port);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E430, 0x68, func_8000E430);

extern "C" void func_8000E498(uint8_t* rdram, xlate_context* ctx) {
    const int16_t hold = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t kept = kMusicFade.address;
    if (hold != 0) {
        // While on hold the patterns stand still. The reset call is made only when the hold value
        // differs from the previous call's, so holds of 1, 1, 1 after a 0 make it once.
        if (hold != xlate::read(rdram, kept, MusicFade::rumble_argument)) {
            call(func_80005A58, rdram, ctx, kRumbleResetParameter);
        }
    } else {
        constexpr uint8_t kMotorOn = xlate::bits(RumbleState::motor_on);
        for (uint32_t port = 0; port < kPortCount; port++) {
            const uint32_t pattern = pattern_of(port);
            const uint8_t state = xlate::read(rdram, pattern, RumblePattern::state);
            // A port with no pulses left is skipped, which is also how a finished pattern stays
            // idle.
            if ((state & xlate::bits(RumbleState::pulses_mask)) == 0) {
                continue;
            }
            const int8_t countdown = xlate::read(rdram, pattern, RumblePattern::countdown);
            if (countdown > 0) {
                xlate::write(rdram, pattern, RumblePattern::countdown, static_cast<int8_t>(countdown - 1));
            } else if ((state & kMotorOn) != 0) {
                // Ends a pulse by clearing the motor bit and taking one from the count. The count
                // was found to be above zero, so the subtraction cannot borrow from the higher
                // bits.
                xlate::write(rdram, pattern, RumblePattern::state, static_cast<uint8_t>((state & ~kMotorOn) - 1));
                xlate::write(rdram, pattern, RumblePattern::countdown,
                             xlate::read(rdram, pattern, RumblePattern::off_frames));
                call(func_80005A18, rdram, ctx, port);
            } else {
                // Begins a pulse. With 2 pulses, 3 on and 2 off, call 1 turns the motor on, calls
                // 2 to 4 count down, call 5 turns it off, calls 6 and 7 count down and call 8
                // starts the second pulse. Each phase thus lasts one call more than its frame
                // count.
                xlate::write(rdram, pattern, RumblePattern::state, static_cast<uint8_t>(state | kMotorOn));
                xlate::write(rdram, pattern, RumblePattern::countdown,
                             xlate::read(rdram, pattern, RumblePattern::on_frames));
                call(func_800059E4, rdram, ctx, port);
            }
        }
    }
    // Stored on every call, zero included, so that a hold following normal running counts as a
    // change. The field shares a record with the music fade but is not touched by it.
    xlate::write(rdram, kept, MusicFade::rumble_argument, hold);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E498, 0x10C, func_8000E498);
