// Before the first frame the common move set and each filled slot's four
// data files are loaded. At the start of the match each record is filled
// from the slot's entry and the rules: sides, partners, opponents, start
// positions and who the CPU controls; then everybody faces the opponent.
#include "game/match/match_setup.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/file_table.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/cpu.h"
#include "game/match/geometry.h"
#include "game/match/health_meter.h"
#include "game/match/move_records.h"
#include "game/match/moves/permission.h"
#include "game/match/moves/setup_routines.h"
#include "game/match/participant_records.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::kPlayerSetup;
using engine::MatchTypeA;
using engine::MatchTypeB;
using engine::PlayerSetup;
using engine::SlotEntry;
using R = ParticipantRecord;

namespace {

constexpr uint32_t kCommonMoveFile = 221;
constexpr int16_t kStartMeter = 50;
constexpr int16_t kStartStanding = 30;
constexpr float kStandingHeight = 90.0f;
constexpr uint8_t kNone = 0xFF;
constexpr uint32_t kFileRecord = 0x18;
// Shares its offset with kFileRecord. That is fine because one serves the loading routine and the
// other the start-of-match routine, each in its own frame; a routine that needs both at once needs
// two offsets.
constexpr uint32_t kRelation = 0x18;
constexpr uint32_t kSetUpFrame = 0x30;

// A result of -1 marks an empty slot, which is how func_800B07C0 and set_up_teams test it.
int32_t selection(const uint8_t* rdram, uint32_t slot) {
    return xlate::read(rdram, kPlayerSetup.address, PlayerSetup::selection[slot]);
}

int32_t pad_word(const uint8_t* rdram, uint32_t slot) {
    return xlate::read(rdram, kPlayerSetup.address, PlayerSetup::pad_port[slot]);
}

void load(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t file, uint32_t destination) {
    call(func_80004DDC, rdram, ctx, stack.at(kFileRecord), file, destination);
}

// The low byte of sel is a number counted from 1 and the next four bits pick a group, so sel must
// not be -1 and its low byte must not be 0. With 0x0203 the group is 2 and n is 2; the halfword 4
// bytes into that group's table gives b, and files b to b + 3 go to the slot's four destinations.
void load_slot_files(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t i, int32_t sel) {
    const uint32_t group = (static_cast<uint32_t>(sel) >> 8) & 0xF;
    const int32_t n = (sel & 0xFF) - 1;
    const uint32_t bases = xlate::rd_u32(rdram, rom::kSelectionFileBases.address + 4 * group);
    const uint32_t b = xlate::rd_u16(rdram, bases + static_cast<uint32_t>(2 * n));
    load(rdram, ctx, stack, b, kProfiles.at(i));
    load(rdram, ctx, stack, b + 1, MoveSet::entries.at(kMoveSets.at(i)));
    load(rdram, ctx, stack, b + 2, kStepAnimations.at(i));
    load(rdram, ctx, stack, b + 3, kMoveVariants.at(i));
}

// Writes the values that do not depend on the rules. Height is set here and nowhere else in the
// set-up, since place() fills in just x and z.
void fill_basics(uint8_t* rdram, uint32_t i, uint32_t r) {
    xlate::write(rdram, r, R::index, static_cast<int8_t>(i));
    xlate::write(rdram, r, R::slot_code, static_cast<int16_t>(selection(rdram, i)));
    xlate::write(rdram, r, R::meter, kStartMeter);
    xlate::write(rdram, r, R::action, kActionStart);
    xlate::write(rdram, r, R::step, int16_t{0});
    xlate::write(rdram, r, R::hit_streak, uint8_t{0});
    xlate::write(rdram, r, R::struggle_countdown, int16_t{0});
    xlate::write(rdram, r, R::y, kStandingHeight);
    xlate::write(rdram, r, R::first_link, uint8_t{0});
    xlate::write(rdram, r, R::second_link, uint8_t{0});
    xlate::write(rdram, r, R::first_held, kNone);
    xlate::write(rdram, r, R::second_held, kNone);
}

void take_entry(uint8_t* rdram, uint32_t i, uint32_t r) {
    const uint32_t e = PlayerSetup::slots.at(kPlayerSetup.address, i);
    // The entry holds health as an unsigned byte, so 200 stays 200 when widened to 16 bits.
    // Ceiling and current health start out equal.
    const uint8_t health = xlate::read(rdram, e, SlotEntry::health);
    xlate::write(rdram, r, R::health_ceiling, int16_t{health});
    xlate::write(rdram, r, R::health, int16_t{health});
    for (uint32_t k = 0; k < SlotEntry::attributes.count; k++) {
        const int8_t value = xlate::read(rdram, e, SlotEntry::attributes, k);
        // The entry and the record keep the attributes in different orders;
        // kEntryAttributeOrder[k] is the record's index for the entry's k-th value.
        xlate::write(rdram, r, R::attributes, engine::kEntryAttributeOrder[k], value);
    }
    xlate::write(rdram, kWeakestAttribute.at(i), ByteEntry::value, xlate::read(rdram, e, SlotEntry::weakest));
}

void reset_tables(uint8_t* rdram, xlate_context* ctx, uint32_t i, uint32_t r) {
    call(func_800A06F8, rdram, ctx, r, xlate::bits(RecoveryMode::reset));
    call(func_800A08D4, rdram, ctx, r, xlate::bits(MeterStep::reset));
    // The record points at the block that load_slot_files filled for this slot; the profile is not
    // copied, so that block has to stay in place while the record is in use.
    xlate::write(rdram, r, R::profile, kProfiles.at(i));
    call(func_800C95E0, rdram, ctx, i);
    for (const uint32_t counters : {kContestCounters0.at(i), kContestCounters1.at(i), kContestCounters2.at(i)}) {
        xlate::write(rdram, counters, HalfEntry::value, int16_t{0});
    }
    xlate::write(rdram, kStanding.at(i), HalfEntry::value, kStartStanding);
    call(func_800B5590, rdram, ctx, i);
}

// Builds both flag words from zero and stores them whole. It therefore has to run before
// set_up_sides, whose change_flags_b calls work on the stored word; run afterwards, it would wipe
// out active, inside and the CPU flag given for a shared pad.
void set_control(uint8_t* rdram, uint32_t i, uint32_t r, uint16_t rules) {
    // Each slot has its own 16-bit mask in the table, and one bit in common with the type A rules
    // is enough to hand the slot to the CPU. The first-side table works the same way.
    uint32_t b = (rules & xlate::rd_u16(rdram, rom::kCpuMasks.address + 2 * i)) != 0 ? xlate::bits(FlagsB::cpu) : 0;
    if ((rules & xlate::rd_u16(rdram, rom::kFirstSideMasks.address + 2 * i)) != 0) {
        b |= xlate::bits(FlagsB::first_side);
    }
    const uint8_t status = xlate::read(rdram, PlayerSetup::slots.at(kPlayerSetup.address, i), SlotEntry::status);
    uint32_t a = 0;
    if ((status & kEntryCarriedStatus) != 0) {
        a |= xlate::bits(FlagsA::carried_status);
    }
    if ((status & kEntrySpecialCondition) != 0) {
        b |= xlate::bits(FlagsB::special_condition);
    }
    xlate::write(rdram, r, R::flags_a, a);
    xlate::write(rdram, r, R::flags_b, b);
}

// A start position is two floats, x and then z, so the entries of the start tables lie 8 bytes
// apart.
void place(uint8_t* rdram, uint32_t r, uint32_t start) {
    xlate::write(rdram, r, R::x, xlate::rd_f32(rdram, start));
    xlate::write(rdram, r, R::z, xlate::rd_f32(rdram, start + 4));
}

constexpr uint32_t kActiveInside = xlate::bits(FlagsB::active) | xlate::bits(FlagsB::inside);

void set_up_teams(uint8_t* rdram, uint32_t i, uint32_t r, bool all_active) {
    // Slot 2 with slot 3 empty has nobody beside it: it becomes its own partner and takes the
    // second singles start instead of a team start. Otherwise i ^ 1 pairs 0 with 1 and 2 with 3.
    const bool lone_2 = i == 2 && selection(rdram, 3) == -1;
    xlate::write(rdram, r, R::partner, static_cast<uint8_t>(lone_2 ? 2 : i ^ 1));
    place(rdram, r, lone_2 ? rom::kSinglesStarts.address + 8 : rom::kTeamStarts.address + 8 * i);
    // When both slots of a pair hold the same pad word, the odd one goes to the CPU, whichever
    // branch below is taken. The even slot keeps what set_control gave it.
    const bool same_pad = pad_word(rdram, i) == pad_word(rdram, i ^ 1);
    if (all_active) {
        change_flags_b(rdram, r, 0, kActiveInside);
        // With all four active, i ^ 2 sets 0 against 2 and 1 against 3. If slot 3 is empty, slot 1
        // would face nobody, so it is turned to slot 2 as well.
        const bool faces_2 = i == 1 && selection(rdram, 3) == -1;
        xlate::write(rdram, r, R::opponent, static_cast<int8_t>(faces_2 ? 2 : i ^ 2));
        if ((i & 1) != 0 && same_pad) {
            change_flags_b(rdram, r, 0, xlate::bits(FlagsB::cpu));
        }
        return;
    }
    // Here the even slot of each pair starts active and the odd one is merely inside. Both members
    // face the other pair's even slot, the active one: slots 0 and 1 get opponent 2, slots 2 and 3
    // get opponent 0.
    const bool active = (i & 1) == 0;
    change_flags_b(rdram, r, 0, active ? kActiveInside : xlate::bits(FlagsB::inside));
    xlate::write(rdram, r, R::opponent, static_cast<int8_t>((i & 2) ^ 2));
    if (!active && same_pad) {
        change_flags_b(rdram, r, 0, xlate::bits(FlagsB::cpu));
    }
}

// The two tests are independent. If the rules carried bits for both, the team set-up would run
// second and replace the position and opponent written first. The singles branch pairs opponents
// as 0 with 1 and 2 with 3, and leaves the partner field alone.
void set_up_sides(uint8_t* rdram, uint32_t i, uint32_t r, uint16_t rules) {
    if ((rules & (xlate::bits(MatchTypeA::singles) | xlate::bits(MatchTypeA::all_at_once))) != 0) {
        change_flags_b(rdram, r, 0, kActiveInside);
        place(rdram, r, rom::kSinglesStarts.address + 8 * i);
        xlate::write(rdram, r, R::opponent, static_cast<int8_t>(i ^ 1));
    }
    if ((rules & xlate::bits(MatchTypeA::teams)) != 0) {
        const uint16_t b = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::type_b);
        set_up_teams(rdram, i, r, (b & xlate::bits(MatchTypeB::all_four_active)) != 0);
    }
}

void clear_statistics(uint8_t* rdram, uint32_t i) {
    const uint32_t table = engine::kMatchStats.at(i);
    for (uint32_t k = 0; k < engine::MatchStatsTable::count.count; k++) {
        xlate::write(rdram, table, engine::MatchStatsTable::count, k, 0u);
        xlate::write(rdram, table, engine::MatchStatsTable::successes, k, 0u);
    }
}

// Needs the position and opponent of every record, so it cannot be folded into the loop that fills
// them: slot 0 would be turned towards an opponent not yet placed.
void face_opponents(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack) {
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t r = record_of(i);
        const auto opponent = static_cast<uint8_t>(xlate::read(rdram, r, R::opponent));
        // One scratch record on the stack serves all passes; the heading is taken out of it before
        // the next call overwrites it.
        const uint32_t relation = stack.at(kRelation);
        call(func_8009FB94, rdram, ctx, xlate::address_of(r, R::x), xlate::address_of(record_of(opponent), R::x),
             relation);
        xlate::write(rdram, r, R::heading, xlate::read(rdram, relation, PlanarRelation::heading));
    }
}

} // namespace

extern "C" void func_800B07C0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    const uint32_t g = kMatchGlobals.address;
    xlate::write(rdram, g, MatchGlobals::variant_choice, uint16_t{0});
    xlate::write(rdram, g, MatchGlobals::state, uint8_t{0});
    xlate::write(rdram, g, MatchGlobals::phase, uint8_t{0});
    // The common set is loaded whatever the slots hold; the slots' own files follow for the filled
    // ones.
    load(rdram, ctx, stack, kCommonMoveFile, MoveSet::entries.at(kCommonMoveSet.address));
    for (uint32_t i = 0; i < kParticipants; i++) {
        const int32_t sel = selection(rdram, i);
        if (sel != -1) {
            load_slot_files(rdram, ctx, stack, i, sel);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B07C0, 0x1DC, func_800B07C0);

extern "C" void func_800B3400(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kSetUpFrame);
    const uint16_t rules = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::type_a);
    // Records are filled for empty slots too, with slot_code -1 in that case. Within a pass,
    // set_control comes before set_up_sides because it overwrites the flags.
    for (uint32_t i = 0; i < kParticipants; i++) {
        const uint32_t r = record_of(i);
        fill_basics(rdram, i, r);
        take_entry(rdram, i, r);
        reset_tables(rdram, ctx, i, r);
        set_control(rdram, i, r, rules);
        set_up_sides(rdram, i, r, rules);
        clear_statistics(rdram, i);
    }
    face_opponents(rdram, ctx, stack);
    func_800DD74C(rdram, ctx);
    for (uint32_t k = 0; k < engine::MatchCounters::counter.count; k++) {
        xlate::write(rdram, engine::kMatchCounters.address, engine::MatchCounters::counter, k, uint8_t{0});
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B3400, 0xD78, func_800B3400);
