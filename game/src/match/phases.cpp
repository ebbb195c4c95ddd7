// The phases of a match, one frame at a time: set-up, the opening, the
// entrances, the partners' walk to the edge or the start, the running match
// with its end checks, the winner and the result screen, which at its end
// hands the participants back to the set-up. The control loop runs in every
// phase.
#include "game/match/phases.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/sound_effects.h"
#include "game/match/camera_records.h"
#include "game/match/control_loop.h"
#include "game/match/decisions.h"
#include "game/match/fades_clocks.h"
#include "game/match/hud.h"
#include "game/match/match_setup.h"
#include "game/match/match_text.h"
#include "game/match/moves/carried_objects.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::kMatchRules;
using engine::kPlayerSetup;
using engine::MatchRules;
using engine::MatchTypeA;
using engine::MatchTypeB;
using engine::PlayerSetup;
using engine::RuleFlags;
using R = ParticipantRecord;
using G = MatchGlobals;

namespace {

constexpr uint32_t kTicksPerSecond = 30;
constexpr uint32_t kSeed = 10;
// The opening phase moves on at the 31st call, counted from the zero that set_up_phase stores.
constexpr int16_t kOpeningFrames = 31;
constexpr int16_t kStartFrames = 16;
constexpr uint32_t kStartEvent = 9;
constexpr int32_t kTextFrame = 90;
// At the 30 ticks a second that the clocks here use, 900 frames are 30 seconds and the text frame,
// 90, comes after 3.
constexpr int32_t kResultFrames = 900;
constexpr uint16_t kSkipButtons = 0xD000; // A, B, START
// The camera kinds are combined by OR with the focus code of the presented participant in
// end_camera_of.
constexpr int16_t kWinnerCamera = 0x23;
constexpr int16_t kClosingCamera = 0x20;
constexpr int16_t kPinSeconds = 3;
constexpr int16_t kNearSeconds = 2;
// With 30 ticks to a second, ticks 20 to 29 are the last third of the second before the count of
// three.
constexpr int16_t kNearTicks = 20;
constexpr int16_t kQuietHealth = 50;
constexpr uint32_t kNearSounds[] = {40, 41};
constexpr int16_t kHourMinutes = 60;
// The bit of flags_b by which func_800B29A0 tells which of the two end requests its caller asked
// about.
constexpr uint32_t kEndRequestB = 0x40;
constexpr uint8_t kEndOfList = 0xFF;
// A decision's two one-entry lists on the checking routine's stack.
constexpr uint32_t kWinners = 0x18;
// Four bytes after the winners, which leaves room for the entry and the end mark of the first
// list.
constexpr uint32_t kLosers = 0x1C;
constexpr uint32_t kCheckFrame = 0x28;

constexpr uint32_t kGlobals = kMatchGlobals.address;

bool slot_3_empty(const uint8_t* rdram) {
    return xlate::read(rdram, kPlayerSetup.address, PlayerSetup::selection[3]) == -1;
}

void set_phase(uint8_t* rdram, uint8_t phase) {
    xlate::write(rdram, kGlobals, G::phase, phase);
}

// Callers compare the count for equality, so it has to be 0 when a counted phase begins. A count
// already past the target would not match until the 16-bit value had wrapped.
int16_t count_phase_frame(uint8_t* rdram) {
    const auto n = static_cast<int16_t>(xlate::read(rdram, kGlobals, G::phase_frames) + 1);
    xlate::write(rdram, kGlobals, G::phase_frames, n);
    return n;
}

void or_start_bits(uint8_t* rdram, uint16_t bits) {
    xlate::write(rdram, kGlobals, G::start_bits,
                 static_cast<uint16_t>(xlate::read(rdram, kGlobals, G::start_bits) | bits));
}

void or_state(uint8_t* rdram, MatchState bit) {
    xlate::write(rdram, kGlobals, G::state,
                 static_cast<uint8_t>(xlate::read(rdram, kGlobals, G::state) | xlate::bits(bit)));
}

void set_camera(uint8_t* rdram, int16_t code) {
    xlate::write(rdram, kCameraRecord.address, CameraRecord::cue, code);
}

// The one way into the running phase, reached from the partners' walk (phase 3) or from the start
// count (phase 4).
void start_match(uint8_t* rdram, xlate_context* ctx) {
    or_start_bits(rdram, xlate::bits(StartBits::started));
    call(func_80098ACC, rdram, ctx, kStartEvent);
    set_phase(rdram, 5);
}

uint8_t start_outside_counts(const uint8_t* rdram) {
    const uint8_t choice = xlate::read(rdram, kMatchRules.address, MatchRules::outside_count);
    return xlate::rd_u8(rdram, rom::kOutsideCounts.address + choice);
}

// Records a decision of one winner byte and one loser.
void decide_one(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint8_t winner, uint32_t loser,
                uint32_t word) {
    // Each list is one participant byte followed by 0xFF. Winner 2 over loser 0 is stored as 02 FF
    // and 00 FF, and func_800B2BAC gets the two addresses with the result word.
    xlate::wr_u8(rdram, stack.at(kWinners), winner);
    xlate::wr_u8(rdram, stack.at(kWinners) + 1, kEndOfList);
    xlate::wr_u8(rdram, stack.at(kLosers), static_cast<uint8_t>(loser));
    xlate::wr_u8(rdram, stack.at(kLosers) + 1, kEndOfList);
    call(func_800B2BAC, rdram, ctx, stack.at(kWinners), stack.at(kLosers), word);
}

// Eliminates the loser of a decision; the word says whether that ended the match.
uint32_t eliminate(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t loser, uint32_t word) {
    // The winner is whoever the loser's first link names. It is read before func_800B31F8 runs, so
    // a change that call may make to the record cannot alter who is credited.
    const uint8_t winner = xlate::read(rdram, record_of(loser), R::first_link);
    const uint32_t over = call(func_800B31F8, rdram, ctx, loser);
    decide_one(rdram, ctx, stack, winner, loser, over != 0 ? word | xlate::bits(RuleFlags::match_over) : word);
    return over;
}

// Brings the shared match state back to its start before the opening. The cleared start bits let
// the entrance rules begin from nobody entered, and the cleared frame count is what phase 1 counts
// from.
void set_up_phase(uint8_t* rdram, xlate_context* ctx) {
    func_800B4DC8(rdram, ctx);
    xlate::write(rdram, kGlobals, G::first_stepper, uint8_t{0});
    xlate::write(rdram, kMatchRules.address, MatchRules::end_record_count, int16_t{0});
    xlate::write(rdram, kGlobals, G::start_bits, uint16_t{0});
    xlate::write(rdram, kGlobals, G::phase_frames, int16_t{0});
    xlate::write(rdram, kGlobals, G::leave_requested, int16_t{0});
    call(func_800A02D4, rdram, ctx, kSeed);
    call(func_8009DEE8, rdram, ctx, G::match_clock.at(kGlobals), 0, 0);
    // Each call zeroes one participant's pin clock and also resets the shared count and the
    // counted participant to -1, so after the loop no pin count is under way.
    for (uint32_t i = 0; i < kParticipants; i++) {
        call(func_800B21D0, rdram, ctx, i);
    }
    func_800B2628(rdram, ctx);
    func_800D7DC0(rdram, ctx);
    func_800B3400(rdram, ctx);
    func_800B4178(rdram, ctx);
    set_phase(rdram, 1);
}

// The entrance rules run before the control loop, so a permission they grant is in the start bits
// for that same frame. The done bit is tested afterwards, which lets the phase end on the frame
// that sets it.
void entrances_phase(uint8_t* rdram, xlate_context* ctx) {
    func_800B4FE0(rdram, ctx);
    func_800B4178(rdram, ctx);
    if ((xlate::read(rdram, kGlobals, G::start_bits) & xlate::bits(StartBits::entrances_done)) == 0) {
        return;
    }
    set_camera(rdram, 0);
    if (rule_a(rdram, MatchTypeA::teams) && !rule_b(rdram, MatchTypeB::all_four_active)) {
        set_phase(rdram, 3);
        return;
    }
    // The count still holds 31 from the opening. Without this reset, phase 4 would go on from 32
    // and miss its target of 16.
    xlate::write(rdram, kGlobals, G::phase_frames, int16_t{0});
    set_phase(rdram, 4);
}

void partners_phase(uint8_t* rdram, xlate_context* ctx) {
    func_800B4178(rdram, ctx);
    // Participant 1 must be in the edge zone, and participant 3 too unless its slot is empty; an
    // empty slot would otherwise hold the match here.
    if (has_flag(rdram, record_of(1), FlagsB::edge_zone) &&
        (slot_3_empty(rdram) || has_flag(rdram, record_of(3), FlagsB::edge_zone))) {
        start_match(rdram, ctx);
    }
}

void running_phase(uint8_t* rdram, xlate_context* ctx) {
    func_800B4178(rdram, ctx);
    // The results are joined with |= and not ||, so all five checks run on every frame and the
    // clocks still advance when an earlier check has ended the match. The pin check comes before
    // the outside check, which stands still while a pin is being counted.
    uint32_t over = call(func_800B2238, rdram, ctx);
    over |= call(func_800B28BC, rdram, ctx);
    over |= call(func_800B2680, rdram, ctx);
    // The two requests are asked for separately because func_800B29A0 picks one result word per
    // call from its mask.
    over |= call(func_800B29A0, rdram, ctx, 0, xlate::bits(FlagsB::end_request_8000));
    over |= call(func_800B29A0, rdram, ctx, 0, xlate::bits(FlagsB::end_request_1000));
    if (over != 0) {
        set_phase(rdram, 6);
    }
}

int16_t end_camera_of(const uint8_t* rdram, int8_t w, int16_t kind) {
    // The table holds 16-bit codes, one per participant; the mask keeps the index within 0 to 3.
    const auto code = static_cast<int16_t>(xlate::rd_u16(rdram, rom::kFocusCodes.address + 2 * (w & 3)));
    return static_cast<int16_t>(code | kind);
}

// Lasts a single frame: it picks whom to present, sets up the camera code and the frame count that
// result_phase works from, and moves on. With nobody to present (-1) the camera code is 0, since
// -1 must not reach the table.
void winner_phase(uint8_t* rdram, xlate_context* ctx) {
    or_state(rdram, MatchState::winner_phase);
    const auto w = static_cast<int8_t>(call(func_800B5304, rdram, ctx));
    xlate::write(rdram, kGlobals, G::presented, w);
    xlate::write(rdram, kGlobals, G::end_camera, w == -1 ? int16_t{0} : end_camera_of(rdram, w, kWinnerCamera));
    func_800B4178(rdram, ctx);
    xlate::write(rdram, kGlobals, G::result_frames, 0);
    set_phase(rdram, 7);
}

// Looks at every pad record, so a port that has no participant can skip the results too.
bool skip_pressed(const uint8_t* rdram) {
    for (uint32_t port = 0; port < engine::kPadRecordBlock.count; port++) {
        if ((xlate::read(rdram, engine::kPadRecordBlock.at(port), engine::PadRecord::pressed) & kSkipButtons) != 0) {
            return true;
        }
    }
    return false;
}

// Copies each participant's condition into the set-up entries from which the match was filled, so
// that wear carries on after it. The status byte is rebuilt from nothing: both flags give 3,
// neither gives 0, and its other bits are lost.
void hand_back(uint8_t* rdram) {
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t r = record_of(i);
        const uint32_t e = PlayerSetup::slots.at(kPlayerSetup.address, i);
        const auto health = static_cast<uint8_t>(xlate::read(rdram, r, R::health));
        xlate::write(rdram, e, engine::SlotEntry::health, health);
        for (uint32_t k = 0; k < engine::SlotEntry::attributes.count; k++) {
            // Entry and record keep the attributes in different orders; kEntryAttributeOrder gives
            // the record's position for entry position k.
            const int8_t value = xlate::read(rdram, r, R::attributes, engine::kEntryAttributeOrder[k]);
            xlate::write(rdram, e, engine::SlotEntry::attributes, k, value);
        }
        uint8_t status =
            (xlate::read(rdram, r, R::flags_a) & xlate::bits(FlagsA::carried_status)) != 0 ? kEntryCarriedStatus : 0;
        status |= has_flag(rdram, record_of(i), FlagsB::special_condition) ? kEntrySpecialCondition : 0;
        xlate::write(rdram, e, engine::SlotEntry::status, status);
        xlate::write(rdram, e, engine::SlotEntry::weakest,
                     xlate::read(rdram, kWeakestAttribute.at(i), ByteEntry::value));
    }
}

void result_phase(uint8_t* rdram, xlate_context* ctx) {
    const int8_t w = xlate::read(rdram, kGlobals, G::presented);
    // Worked out again on each frame while the closing bit is set, which replaces the code that
    // winner_phase stored. It comes before set_camera so that the change shows on the same frame.
    if ((xlate::read(rdram, kGlobals, G::state) & xlate::bits(MatchState::winner_closing)) != 0 && w != -1) {
        xlate::write(rdram, kGlobals, G::end_camera, end_camera_of(rdram, w, kClosingCamera));
    }
    set_camera(rdram, xlate::read(rdram, kGlobals, G::end_camera));
    func_800B4178(rdram, ctx);
    int32_t n = xlate::read(rdram, kGlobals, G::result_frames) + 1;
    // The count passes 90 once, so the text is asked for once. Skipping is accepted from frame 91
    // on, after the text has been requested.
    if (n == kTextFrame) {
        call(func_80099D40, rdram, ctx, widened(xlate::read(rdram, kGlobals, G::result_score)));
    }
    if (n > kTextFrame && skip_pressed(rdram)) {
        // A skip jumps to the last frame instead of leaving early, so it goes through the same
        // ending: pressed at 91, the count becomes 900 and the results are handed back in the same
        // call.
        n = kResultFrames;
    }
    xlate::write(rdram, kGlobals, G::result_frames, n);
    if (n >= kResultFrames) {
        or_state(rdram, MatchState::results_shown);
        // The phase does not change here, so later calls go past 900 and repeat the ending. A
        // requested leave keeps the set-up entries as they were.
        if (xlate::read(rdram, kGlobals, G::leave_requested) == 0) {
            hand_back(rdram);
        }
    }
}

// The entrance order's rules: who may enter once whom has entered.
uint16_t singles_entrances(uint16_t f) {
    // Bits 0x08 and 0x04 mark who has entered, and the bit sixteen times higher gives leave to
    // enter. From 0 the result is 0x80; with 0x08 set, 0x40 is added; with both set, 0x01 ends the
    // sequence. Bits are added and not taken away.
    if ((f & 0x08) == 0) {
        f |= 0x80;
    }
    if ((f & 0x0C) == 0x08) {
        f |= 0x40;
    }
    if ((f & 0x0C) == 0x0C) {
        f |= 0x01;
    }
    return f;
}

uint16_t team_entrances(uint16_t f, bool slot_3_empty) {
    // An empty slot counts as already entered. This must come first: with 0x20 set, the rule that
    // grants 0x200 cannot match, and the order goes straight from 0x10 to 0x04.
    if (slot_3_empty) {
        f |= 0x20;
    }
    if ((f & 0x10) == 0) {
        f |= 0x100;
    }
    if ((f & 0x30) == 0x10) {
        f |= 0x200;
    }
    if ((f & 0x34) == 0x30) {
        f |= 0x40;
    }
    if ((f & 0x3C) == 0x34) {
        f |= 0x80;
    }
    if ((f & 0x3C) == 0x3C) {
        f |= 0x01;
    }
    return f;
}

// The order here is 0x20, 0x10, 0x08, 0x04, each waiting for the ones before it. With 0x30 set,
// for example, 0x80 is granted, and 0x01 follows once all four have entered.
uint16_t all_at_once_entrances(uint16_t f) {
    if ((f & 0x20) == 0) {
        f |= 0x200;
    }
    if ((f & 0x30) == 0x20) {
        f |= 0x100;
    }
    if ((f & 0x38) == 0x30) {
        f |= 0x80;
    }
    if ((f & 0x3C) == 0x38) {
        f |= 0x40;
    }
    if ((f & 0x3C) == 0x3C) {
        f |= 0x01;
    }
    return f;
}

// The count slows down as it runs out. From 10 left, five counts take 2 seconds each, the next
// three take 3 and the last two take 4, which makes 27 seconds.
uint16_t seconds_per_count(int8_t left) {
    constexpr int8_t kFast = 6;
    constexpr int8_t kMiddle = 3;
    return left >= kFast ? 2 : left >= kMiddle ? 3 : 4;
}

// Gives the lowest index that the outside count applies to, or -1. Under the teams rule a partner
// who is not active may stand outside without being counted.
int32_t first_counted_out(const uint8_t* rdram) {
    const bool teams = rule_a(rdram, MatchTypeA::teams);
    for (uint32_t i = 0; i < kParticipants; i++) {
        if (present(rdram, i) && !has_flag(rdram, record_of(i), FlagsB::eliminated) &&
            has_flag(rdram, record_of(i), FlagsB::outside) &&
            (!teams || has_flag(rdram, record_of(i), FlagsB::active))) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void start_pin_count(uint8_t* rdram) {
    // A pin count begins just while the outside count is untouched. Once one outside count has
    // passed, pins wait until func_800B2628 puts the full number back. The cast matches the signed
    // type in which the number is stored.
    if (xlate::read(rdram, kGlobals, G::outside_counts_left) != static_cast<int8_t>(start_outside_counts(rdram))) {
        return;
    }
    for (uint32_t i = 0; i < kParticipants; i++) {
        if (present(rdram, i) && has_flag(rdram, record_of(i), FlagsB::pinned)) {
            xlate::write(rdram, kGlobals, G::counted_participant, static_cast<int8_t>(i));
            return;
        }
    }
}

// The sound is played for a participant whose health is below 50; at 50 or more nothing happens.
void quiet_sound(uint8_t* rdram, xlate_context* ctx, uint32_t k, uint32_t sound) {
    if (xlate::read(rdram, record_of(k), R::health) < kQuietHealth) {
        call(func_8000DE1C, rdram, ctx, k, sound);
    }
}

uint32_t count_pin(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t k) {
    const uint32_t clock = G::pin_clocks.at(kGlobals, k);
    call(func_8009DE70, rdram, ctx, clock, kTicksPerSecond);
    const int16_t seconds = xlate::read(rdram, clock, ClockRecord::seconds);
    // The clock moves on every frame, but a count happens just when its seconds change. The stored
    // count starts at 0, so second 0 is passed over and 1, 2 and 3 are each announced once.
    if (seconds == xlate::read(rdram, kGlobals, G::last_pin_count)) {
        return 0;
    }
    xlate::write(rdram, kGlobals, G::last_pin_count, static_cast<int8_t>(seconds));
    call(func_80097530, rdram, ctx, widened(seconds));
    quiet_sound(rdram, ctx, k, xlate::rd_u32(rdram, rom::kCountSounds.address + 4 * static_cast<uint32_t>(seconds)));
    // The third count is announced like the others before it eliminates the pinned participant.
    if (seconds != kPinSeconds) {
        return 0;
    }
    return eliminate(rdram, ctx, stack, k, xlate::bits(RuleFlags::pin_count));
}

void kick_out(uint8_t* rdram, xlate_context* ctx, uint32_t k) {
    call(func_800974C8, rdram, ctx);
    const uint32_t clock = G::pin_clocks.at(kGlobals, k);
    // The clock has to be read before func_800B21D0 zeroes it. An escape at 2 seconds and 20 ticks
    // counts as near; at 2 seconds and 19 ticks it does not.
    if (xlate::read(rdram, clock, ClockRecord::seconds) == kNearSeconds &&
        xlate::read(rdram, clock, ClockRecord::ticks) >= kNearTicks) {
        func_80098B04(rdram, ctx);
        for (const uint32_t sound : kNearSounds) {
            quiet_sound(rdram, ctx, k, sound);
        }
    }
    call(func_800B21D0, rdram, ctx, k);
}

} // namespace

// Runs one phase per call; a phase that ends stores the next number, which takes effect on the
// next call. The path is 0, 1, 2, then 3 or 4, then 5, 6 and 7. Any other number does nothing, not
// even the control loop.
extern "C" void func_800B099C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    switch (xlate::read(rdram, kGlobals, G::phase)) {
        case 0:
            set_up_phase(rdram, ctx);
            break;
        case 1:
            func_800B4178(rdram, ctx);
            if (count_phase_frame(rdram) == kOpeningFrames) {
                set_phase(rdram, 2);
            }
            break;
        case 2:
            entrances_phase(rdram, ctx);
            break;
        case 3:
            partners_phase(rdram, ctx);
            break;
        case 4:
            func_800B4178(rdram, ctx);
            if (count_phase_frame(rdram) == kStartFrames) {
                start_match(rdram, ctx);
            }
            break;
        case 5:
            running_phase(rdram, ctx);
            break;
        case 6:
            winner_phase(rdram, ctx);
            break;
        case 7:
            result_phase(rdram, ctx);
            break;
        default:
            break;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B099C, 0x7F0, func_800B099C);

// Reads the start bits once, passes them through the rules of each match type that is set, and
// writes them once. Running it again with nobody new entered changes nothing, so it can be called
// every frame.
extern "C" void func_800B4FE0(uint8_t* rdram, xlate_context*) {
    uint16_t f = xlate::read(rdram, kGlobals, G::start_bits);
    if (rule_a(rdram, MatchTypeA::singles)) {
        f = singles_entrances(f);
    }
    if (rule_a(rdram, MatchTypeA::teams)) {
        f = team_entrances(f, slot_3_empty(rdram));
    }
    if (rule_a(rdram, MatchTypeA::all_at_once)) {
        f = all_at_once_entrances(f);
    }
    xlate::write(rdram, kGlobals, G::start_bits, f);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B4FE0, 0x324, func_800B4FE0);

// Moves the pin count on by one frame. With nobody counted it looks for a pinned participant,
// whose clock starts to run on the next call. While the pinned flag stays set the count goes on;
// once it is gone, kick_out clears the count for the next pin. Returns nonzero if the match ended.
extern "C" void func_800B2238(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCheckFrame);
    const int8_t k = xlate::read(rdram, kGlobals, G::counted_participant);
    uint32_t over = 0;
    if (k == -1) {
        start_pin_count(rdram);
    } else if (has_flag(rdram, record_of(static_cast<uint32_t>(k) & 3), FlagsB::pinned)) {
        over = count_pin(rdram, ctx, stack, static_cast<uint32_t>(k) & 3);
    } else {
        kick_out(rdram, ctx, static_cast<uint32_t>(k) & 3);
    }
    ctx->r2 = xlate::n64_reg(over);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B2238, 0x3F0, func_800B2238);

namespace {

// The HUD's clock hook takes the seconds and minutes the clock holds.
void show_clock(uint8_t* rdram, xlate_context* ctx, uint32_t clock) {
    const int16_t seconds = xlate::read(rdram, clock, ClockRecord::seconds);
    call(func_800970FC, rdram, ctx, widened(seconds), widened(xlate::read(rdram, clock, ClockRecord::minutes)));
}

} // namespace

// Advances the match clock and, with a time limit set, ends the match when the minutes reach it.
// The HUD gets the time before that test, so it also shows the final minute.
extern "C" void func_800B28BC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t clock = G::match_clock.at(kGlobals);
    call(func_8009DE70, rdram, ctx, clock, kTicksPerSecond);
    const uint8_t limit = xlate::read(rdram, kMatchRules.address, MatchRules::time_limit);
    uint32_t over = 0;
    if (limit != 0) {
        show_clock(rdram, ctx, clock);
        // A limit of 0 means none, so the choices count from 1 and choice 1 reads the first byte
        // of the table.
        const uint8_t minutes = xlate::rd_u8(rdram, rom::kTimeLimitMinutes.address - 1 + limit);
        if (xlate::read(rdram, clock, ClockRecord::minutes) == minutes) {
            over = call(func_800B12FC, rdram, ctx, xlate::bits(RuleFlags::time_limit));
        }
    } else {
        // Without a limit the clock starts again from 0 at 60 minutes, before it is shown, so the
        // HUD is not given 60.
        if (xlate::read(rdram, clock, ClockRecord::minutes) == kHourMinutes) {
            call(func_8009DEE8, rdram, ctx, clock, 0, 0);
        }
        show_clock(rdram, ctx, clock);
    }
    ctx->r2 = xlate::n64_reg(over);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B28BC, 0xE4, func_800B28BC);

// Counts out whoever is outside. There is one clock and one number for all participants, so the
// count goes on when one comes back in while another is still outside.
extern "C" void func_800B2680(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    ctx->r2 = 0;
    // These cases return without touching the clock, so a pin count pauses an outside count and
    // does not restart it.
    if (xlate::read(rdram, kMatchRules.address, MatchRules::outside_count) == 0 ||
        rule_b(rdram, MatchTypeB::no_outside_count) || xlate::read(rdram, kGlobals, G::counted_participant) != -1) {
        return;
    }
    if (first_counted_out(rdram) == -1) {
        // With nobody left to count, the full number is put back on every frame, which also lets
        // start_pin_count begin again.
        func_800B2628(rdram, ctx);
        ctx->r2 = 0;
        return;
    }
    const uint32_t clock = G::outside_clock.at(kGlobals);
    call(func_8009DE70, rdram, ctx, clock, kTicksPerSecond);
    auto left = xlate::read(rdram, kGlobals, G::outside_counts_left);
    uint32_t over = 0;
    // The wait depends on the number before it is lowered: going from 6 to 5 takes 2 seconds,
    // going from 5 to 4 takes 3.
    if (xlate::read(rdram, clock, ClockRecord::seconds) >= seconds_per_count(left)) {
        left = static_cast<int8_t>(left - 1);
        xlate::write(rdram, kGlobals, G::outside_counts_left, left);
        call(func_8009DEE8, rdram, ctx, clock, 0, 0);
        // The number is stored going down but announced going up: with a start of 10 and 9 left,
        // the routine gets 1.
        call(func_80097CB0, rdram, ctx, widened(static_cast<int16_t>(start_outside_counts(rdram) - left)));
        if (left == 0) {
            over = call(func_800B12FC, rdram, ctx, xlate::bits(RuleFlags::count_out));
        }
    }
    ctx->r2 = xlate::n64_reg(over);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B2680, 0x23C, func_800B2680);

// Eliminates each participant that has a bit of either mask set, in index order, and returns 1 if
// one of these eliminations ended the match. A mask of 0 leaves that flag word out of the test.
extern "C" void func_800B29A0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCheckFrame);
    const uint32_t mask_a = arg(ctx, 0);
    const uint32_t mask_b = arg(ctx, 1);
    const uint32_t kind = (mask_b & kEndRequestB) != 0 ? xlate::bits(RuleFlags::end_request_8000)
                                                       : xlate::bits(RuleFlags::end_request_1000);
    uint32_t ended = 0;
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t r = record_of(i);
        const uint32_t a = xlate::read(rdram, r, R::flags_a);
        const uint32_t b = xlate::read(rdram, r, R::flags_b);
        if ((a & mask_a) == 0 && (b & mask_b) == 0) {
            continue;
        }
        // The requests are cleared first so that the next frame does not handle them again.
        // Written after eliminate, these values, read earlier, would undo a flag change made
        // during the elimination.
        xlate::write(rdram, r, R::flags_a, a & ~mask_a);
        xlate::write(rdram, r, R::flags_b, b & ~mask_b);
        ended |= eliminate(rdram, ctx, stack, i, kind);
    }
    ctx->r2 = xlate::n64_reg(ended != 0 ? 1u : 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B29A0, 0x20C, func_800B29A0);

// Zeroes the pin clock of the given participant, while the last count and the counted participant
// are shared by all. A call for any one of them therefore ends whatever pin count is running.
extern "C" void func_800B21D0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(func_8009DEE8, rdram, ctx, G::pin_clocks.at(kGlobals, arg(ctx, 0) & 3), 0, 0);
    xlate::write(rdram, kGlobals, G::last_pin_count, int8_t{0});
    xlate::write(rdram, kGlobals, G::counted_participant, int8_t{-1});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B21D0, 0x68, func_800B21D0);

// Puts back the full number of counts for the chosen rule and zeroes the clock, so the next
// participant outside gets the whole time.
extern "C" void func_800B2628(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    func_80097BF4(rdram, ctx);
    call(func_8009DEE8, rdram, ctx, G::outside_clock.at(kGlobals), 0, 0);
    xlate::write(rdram, kGlobals, G::outside_counts_left, static_cast<int8_t>(start_outside_counts(rdram)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B2628, 0x58, func_800B2628);

// The game's routine returns at once.
extern "C" void func_800B4DC8(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B4DC8, 0x10, func_800B4DC8);

// Sorts the participants into winners and losers by the bits of the result word and returns the
// one to present, or -1. Both lists are in index order, so the first entry is the lowest index.
extern "C" void func_800B5304(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t word = xlate::read(rdram, kMatchRules.address, MatchRules::result_word);
    int32_t winners[kParticipants];
    int32_t losers[kParticipants];
    uint32_t nw = 0, nl = 0;
    for (uint32_t i = 0; i < kParticipants; i++) {
        if ((word & xlate::rd_u16(rdram, rom::kWinnerBits.address + 2 * i)) != 0) {
            winners[nw++] = static_cast<int32_t>(i);
        }
        if ((word & xlate::rd_u16(rdram, rom::kLoserBits.address + 2 * i)) != 0) {
            losers[nl++] = static_cast<int32_t>(i);
        }
    }
    int32_t presented = -1;
    // No winner, or more than two, presents nobody.
    if (nw >= 1 && nw <= 2) {
        const auto first = static_cast<uint32_t>(winners[0]);
        presented = winners[0];
        // A human loser is presented in place of a winner run by the CPU; if the first loser is
        // CPU too, the winner stays.
        if (has_flag(rdram, record_of(first), FlagsB::cpu) && nl > 0 &&
            !has_flag(rdram, record_of(static_cast<uint32_t>(losers[0])), FlagsB::cpu)) {
            presented = losers[0];
        }
        if (rule_a(rdram, MatchTypeA::teams)) {
            // Partners differ in the lowest bit of the index: 0 goes with 1 and 2 with 3. The mark
            // goes by the first winner even when a loser is presented.
            const uint32_t partner = record_of(first ^ 1);
            change_flags_b(rdram, partner, 0, xlate::bits(FlagsB::last_winner));
        }
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(presented));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B5304, 0x28C, func_800B5304);
