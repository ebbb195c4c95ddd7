// The outcome routines the moves and handlers call once a move has landed or
// been answered: result codes counted into the match statistics, the pair of
// actions a paired hit resolves into, move variants, the knock-down by end
// stance, the fall on collision and the camera code.
#include "game/match/outcomes.h"

#include <cstdint>
#include <iterator>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/animation_play.h"
#include "game/match/dispatcher.h"
#include "game/match/move_selection.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "moves/move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using namespace brx::match::moves;
using R = ParticipantRecord;
using engine::MatchStatsTable;

namespace {

// Stands for "no result". set_code stores it but counts nothing, and count_success skips it, so 58
// never indexes the statistics words.
constexpr int16_t kNoCode = 58;

// ---- Result codes --------------------------------------------------------------

struct Codes {
    // Both start as no code, so a side that a rule leaves out has its previous code overwritten
    // with 58 when the pair is stored.
    int16_t own = kNoCode, other = kNoCode;
};

// Moves lo..hi earn `own`, and `other` for the participant met unless it is
// kKeep.
constexpr int16_t kKeep = -1;
// Both ends of lo..hi are inclusive. Only `other` can hold kKeep; `own` is copied as it stands.
struct CodeRow {
    int16_t lo, hi, own, other;
};
// The ranges do not overlap, so a move meets at most one row and the row order has no effect. Move
// 63 earns 13 and gives 26 to the other side; move 69 earns 15 and gives nothing. A new row that
// overlaps an old one would win by coming later, because the scan does not stop at a hit.
constexpr CodeRow kCodesByMove[] = {
    {8, 8, 10, 24},        {13, 13, 10, 24},      {18, 18, 11, 25},      {23, 23, 11, 25},      {28, 28, 11, 25},
    {58, 58, 12, kKeep},   {183, 183, 12, kKeep}, {61, 64, 13, 26},      {65, 68, 14, 27},      {69, 69, 15, kKeep},
    {184, 184, 15, kKeep}, {78, 79, 16, kKeep},   {80, 81, 17, kKeep},   {83, 83, 19, 28},      {88, 88, 20, 29},
    {93, 93, 20, 29},      {98, 98, 20, 29},      {103, 104, 21, kKeep}, {105, 105, 22, 39},    {106, 106, 23, 40},
    {122, 122, 2, kKeep},  {123, 124, 3, kKeep},  {125, 125, 4, kKeep},  {126, 126, 5, kKeep},  {128, 128, 6, kKeep},
    {154, 155, 43, kKeep}, {156, 156, 44, kKeep}, {157, 157, 7, kKeep},  {158, 159, 41, 31},    {162, 163, 42, 32},
    {166, 171, 45, kKeep}, {181, 182, 45, kKeep}, {172, 173, 46, kKeep}, {175, 175, 47, kKeep}, {176, 176, 49, kKeep},
    {177, 177, 48, kKeep}, {178, 179, 50, kKeep}, {180, 180, 51, kKeep},
};

// Reached when the caller passes a nonzero code. Any value but 58 becomes the first record's code
// directly and leaves the other side without one; 58 itself asks for a choice by the current
// action instead.
Codes forced_codes(const uint8_t* rdram, uint32_t own, int16_t forced) {
    Codes c;
    if (forced != kNoCode) {
        c.own = forced;
        return c;
    }
    const int16_t action = xlate::read(rdram, own, R::action);
    if (action == 0x0A || action == 0x0C || action == 0x0E) {
        c.own = 9;
    } else if (action == 0x40) {
        // The one action that gives both sides a code, 18 each.
        c = {18, 18};
    }
    return c;
}

// Picks the codes from the move index and two ability bits. The two family tests and the table
// cover different moves, so no step overwrites a code an earlier one chose, and their order is
// free as long as that holds.
Codes classified(const uint8_t* rdram, uint32_t own) {
    Codes c;
    const int16_t m = xlate::read(rdram, own, R::move_index);
    const uint32_t p = abilities(rdram, own);
    // The bit changes both the code and the set of moves. With it, move 33 earns 8 and the other
    // side gets none; without it, move 33 earns 11 and gives 25. Move 35 earns 8 with the bit and
    // nothing without it.
    if ((p & xlate::bits(Abilities::result_family_1)) != 0) {
        if (one_of(m, {33, 35, 38, 40, 43, 45, 48, 50, 53, 55})) {
            c.own = 8;
        }
    } else if (one_of(m, {33, 38, 43})) {
        c = {11, 25};
    }
    // Here too the bit shifts the result: move 120 earns 0 with it and 1 without it, and move 2
    // earns 1 alone with it, or 10 against 24 without it. Moves 4 to 6 count only with the bit.
    if ((p & xlate::bits(Abilities::result_family_2)) != 0) {
        if (m >= 118 && m <= 121) {
            c.own = 0;
        } else if (m >= 0 && m <= 3) {
            c.own = 1;
        } else if (m == 4) {
            c.own = 2;
        } else if (m == 5 || m == 6) {
            c.own = 3;
        }
    } else if (m >= 0 && m <= 3) {
        c = {10, 24};
    } else if (m == 118 || m == 119) {
        c.own = 0;
    } else if (m == 120 || m == 121) {
        c.own = 1;
    }
    for (const CodeRow& row : kCodesByMove) {
        if (m >= row.lo && m <= row.hi) {
            c.own = row.own;
            if (row.other != kKeep) {
                c.other = row.other;
            }
        }
    }
    return c;
}

// Every statistics word saturates: 0xFFFFFFFF is not increased.
void add_one(uint8_t* rdram, uint32_t word) {
    const uint32_t v = xlate::rd_u32(rdram, word);
    if (v != 0xFFFFFFFFu) {
        xlate::wr_u32(rdram, word, v + 1);
    }
}

// Statistics are kept per participant index, so the record has to be one that index_of can place.
uint32_t stats_of(const uint8_t* rdram, uint32_t record) {
    return engine::kMatchStats.at(index_of(rdram, record));
}

// The record's code, counted when it is one.
void set_code(uint8_t* rdram, uint32_t record, int16_t code) {
    // The store comes before the test so that "no code" also replaces the old value; otherwise a
    // later count_success would credit a success to an earlier move.
    xlate::write(rdram, record, R::last_result_code, code);
    if (code != kNoCode) {
        // The code is used as an index with no range check here, so a forced code must be 58 or a
        // valid entry of count.
        add_one(rdram, xlate::address_of(stats_of(rdram, record), MatchStatsTable::count[static_cast<uint32_t>(code)]));
    }
}

// Second half of the bookkeeping: set_code counts the attempt and remembers its code, and this
// counts the success under that same code. The code is not cleared, so two calls in a row count
// two successes.
void count_success(uint8_t* rdram, uint32_t record) {
    const int16_t code = xlate::read(rdram, record, R::last_result_code);
    if (code != kNoCode) {
        add_one(rdram,
                xlate::address_of(stats_of(rdram, record), MatchStatsTable::successes[static_cast<uint32_t>(code)]));
    }
}

} // namespace

// Takes the acting record, the record met (0 if there is none) and a forced code. Both sides are
// stored and counted through set_code.
extern "C" void func_800A6808(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t own = arg(ctx, 0);
    const uint32_t other = arg(ctx, 1);
    const auto forced = static_cast<int16_t>(arg(ctx, 2));
    // Zero means "not forced", so code 0 cannot be forced; it can come only from the
    // classification by move.
    const Codes c = forced != 0 ? forced_codes(rdram, own, forced) : classified(rdram, own);
    set_code(rdram, own, c.own);
    if (other != 0) {
        set_code(rdram, other, c.other);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A6808, 0x74C, func_800A6808);

extern "C" void func_800A6F54(uint8_t* rdram, xlate_context* ctx) {
    count_success(rdram, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A6F54, 0xC4, func_800A6F54);

// Reads the move of the first record but gives the code to the second, which gets 33, 34 or 35 for
// answering that move. Other moves, such as 122 or 127, store 58 there. The second record is not
// tested for 0, unlike in func_800A6808.
extern "C" void func_800A7018(uint8_t* rdram, xlate_context* ctx) {
    const int16_t m = xlate::read(rdram, arg(ctx, 0), R::move_index);
    int16_t code = kNoCode;
    if (m >= 118 && m <= 121) {
        code = 33;
    } else if (m == 123 || m == 124) {
        code = 34;
    } else if (m == 125 || m == 126 || m == 128) {
        code = 35;
    }
    set_code(rdram, arg(ctx, 1), code);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7018, 0x140, func_800A7018);

namespace {
// A count word used as a total: it holds the summed successes of codes 33 to 35, the codes
// func_800A7018 hands out, and not a number of attempts.
constexpr uint32_t kTotalCode = 36;
constexpr uint32_t kTotalledCodes[] = {33, 34, 35};
} // namespace

// Counts the success first, then rebuilds the total from the three success words, so the new
// success is included and the total cannot drift from its parts.
extern "C" void func_800A7158(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    count_success(rdram, record);
    const uint32_t stats = stats_of(rdram, record);
    // Three saturated words add up to more than 32 bits hold. The 64-bit sum keeps them from
    // wrapping, and the store clamps the total to 0xFFFFFFFF like every other statistics word.
    uint64_t sum = 0;
    for (const uint32_t k : kTotalledCodes) {
        sum += xlate::read(rdram, stats, MatchStatsTable::successes, k);
    }
    xlate::write(rdram, stats, MatchStatsTable::count, kTotalCode,
                 sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(sum));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7158, 0x1A8, func_800A7158);

// ---- Paired hit resolution -----------------------------------------------------

namespace {

constexpr uint32_t kResolvedBits = 0x1C0000;
constexpr uint8_t kStaggerStance = 5;
// Contains the 0x2 bit of kLongStagger, which is how the longer stagger passes from one descriptor
// to the other.
constexpr uint32_t kKeptContact = 0x82;
constexpr uint32_t kStaggered = 0x8;
constexpr uint32_t kLongStagger = 0x2;
// Any one of these four bits marks the move as answered; kSecondPair is the lowest of them and
// also selects the action pair.
constexpr uint32_t kAnsweredMove = 0x3C00;
constexpr uint32_t kSecondPair = 0x400;
// The paired-move code of kinds 136..144.
constexpr uint8_t kFirstPairedKind = 136;
// Indexed by kind minus 136. The values do not rise evenly: kind 137 gives 2, 138 gives 1 and 140
// gives 4.
constexpr int16_t kPairedMoveCodes[] = {0, 2, 1, 3, 4, 8, 16, 32, 64};
// Derived from the table's length, 136 + 9 - 1 = 144, so an added entry widens the accepted range
// by itself.
constexpr uint8_t kLastPairedKind = kFirstPairedKind + std::size(kPairedMoveCodes) - 1;

uint8_t kind_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, R::move.at(record), MoveParameters::kind);
}

// Puts a in action 0x3E and b in 0x3F, both at step 2. a's descriptor is built from b's, so b's
// may be cleared only after that read.
void stagger(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b) {
    call(func_800A1C98, rdram, ctx, a);
    call(func_800A1C98, rdram, ctx, b);
    call(func_800A54B0, rdram, ctx, a, 0x3E);
    set_step(rdram, a, 2);
    // A descriptor of 0x86 on b leaves 0x82 and becomes 0x8A on a. Its 0x2 bit is set, so a's step
    // counter starts at 90; without that bit it starts at 60.
    const uint32_t contact = (xlate::read(rdram, b, R::contact_descriptor) & kKeptContact) | kStaggered;
    xlate::write(rdram, a, R::contact_descriptor, contact);
    xlate::write(rdram, a, R::step_counter, int16_t{(contact & kLongStagger) != 0 ? int16_t{90} : int16_t{60}});
    play_animation(rdram, ctx, a, 0xB7C, 1);
    call(func_800A54B0, rdram, ctx, b, 0x3F);
    set_step(rdram, b, 2);
    xlate::write(rdram, b, R::step_counter, int16_t{0});
    xlate::write(rdram, b, R::contact_descriptor, 0u);
    play_animation(rdram, ctx, b, 0xB7D, 1);
}

void answered(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, uint32_t flags) {
    call(func_800A1D00, rdram, ctx, a);
    call(func_800A1D00, rdram, ctx, b);
    xlate::write(rdram, b, R::received_move_code,
                 static_cast<int16_t>(xlate::read(rdram, R::move.at(a), MoveParameters::given_move_code)));
    // The two sides take neighbouring actions: 0x37 and 0x38 with kSecondPair, 0x35 and 0x36
    // without it.
    const int16_t g = (flags & kSecondPair) != 0 ? 0x37 : 0x35;
    call(func_800A553C, rdram, ctx, a, g);
    call(func_800A553C, rdram, ctx, b, g + 1);
}

// Handles the kinds that have no rule of their own in resolve. Both animations are looked up from
// a's record, with selector 0 for a and 1 for b, so b's animation depends on a's move.
void follow_up(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b, uint8_t kind) {
    call(func_800A1C98, rdram, ctx, a);
    call(func_800A1C98, rdram, ctx, b);
    call(func_800A63F8, rdram, ctx, a, index_of(rdram, a), kind);
    play_animation(rdram, ctx, a, static_cast<int16_t>(call(func_800A2400, rdram, ctx, a, 0)), 1);
    play_animation(rdram, ctx, b, static_cast<int16_t>(call(func_800A2400, rdram, ctx, a, 1)), 1);
    call(func_800A553C, rdram, ctx, a, 0x4C);
    call(func_800A553C, rdram, ctx, b, 0x4D);
}

// The first matching rule wins, and the return value tells whether anything was started. The
// answered test stands before the return for kind 0, so a move of kind 0 with an answered bit
// still resolves. End stance 5 counts only when the kind is 0.
uint32_t resolve(uint8_t* rdram, xlate_context* ctx, uint32_t a, uint32_t b) {
    const uint8_t kind = kind_of(rdram, a);
    const uint32_t flags = xlate::read(rdram, R::move.at(a), MoveParameters::flags);
    if (xlate::read(rdram, R::play.at(a), engine::AnimPlayRecord::end_stance) == kStaggerStance && kind == 0) {
        stagger(rdram, ctx, a, b);
        return 1;
    }
    if ((flags & kAnsweredMove) != 0) {
        answered(rdram, ctx, a, b, flags);
        return 1;
    }
    if (kind == 0) {
        return 0;
    }
    // These two kinds change a alone; b keeps what it was doing.
    if (kind == 0x7B || kind == 0x7C) {
        call(func_800A1C98, rdram, ctx, a);
        call(func_800A553C, rdram, ctx, a, 0x1E);
        set_step(rdram, a, 1);
        return 1;
    }
    if (kind >= kFirstPairedKind && kind <= kLastPairedKind) {
        call(func_800A1C98, rdram, ctx, a);
        call(func_800A1C98, rdram, ctx, b);
        xlate::write(rdram, a, R::paired_move_code, kPairedMoveCodes[kind - kFirstPairedKind]);
        call(func_800A553C, rdram, ctx, a, 0x51);
        call(func_800A553C, rdram, ctx, b, 0x52);
        return 1;
    }
    follow_up(rdram, ctx, a, b, kind);
    return 1;
}

} // namespace

// The flag change on both records comes before the rules are tried, so it happens even when the
// result is 0 and no action starts.
extern "C" void func_800A7300(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    change_flags_b(rdram, a, kResolvedBits, 0);
    change_flags_b(rdram, b, kResolvedBits, 0);
    ctx->r2 = resolve(rdram, ctx, a, b);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7300, 0x450, func_800A7300);

// ---- Move variants -------------------------------------------------------------

namespace {

constexpr uint16_t kManualChoice = 0x1;
constexpr uint16_t kChooseButton = 0x2000;
// The held direction that picks each variant; a later one overrides.
struct PadChoice {
    uint16_t button;
    int16_t variant;
};
// With 0x800 and 0x100 both held the result is 2, since the later entry overwrites the earlier.
// The variants span 1 to 4, like those unpacked from the table.
constexpr PadChoice kPadChoices[] = {{0x800, 1}, {0x100, 2}, {0x400, 3}, {0x200, 4}};

// The buttons B's controller holds: the controller word is port + 1, and
// any word outside 1..4 (no controller, or the -1 of an emptied slot) holds
// none rather than reading in front of the pad records.
uint16_t held_by(const uint8_t* rdram, uint32_t record) {
    const int32_t word =
        xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::pad_port, index_of(rdram, record));
    if (word < 1 || word > static_cast<int32_t>(engine::kPortCount)) {
        return 0;
    }
    return xlate::read(rdram, engine::kPadRecordBlock.at(static_cast<uint32_t>(word - 1)), engine::PadRecord::held);
}

} // namespace

// Returns the move index to use and stores nothing: a supplies the move and its variant key, while
// b supplies the table row and the controller.
extern "C" void func_800A7750(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t k = xlate::read(rdram, R::move.at(a), MoveParameters::variant_key);
    // Keys past a row's 384 read on into the next rows, as the game's do.
    const uint8_t byte = xlate::rd_u8(rdram, kMoveVariants.at(index_of(rdram, b)) + k / 4);
    // Four variants are packed in a byte, lowest bits first, so a row of 384 keys takes 96 bytes.
    // Key 6 reads byte 1 and shifts by 4; a byte of 0xB4 gives 3 there, which becomes variant 4.
    auto v = static_cast<int16_t>(((byte >> (2 * (k & 3))) & 3) + 1);
    // The held direction replaces the table's variant only if the global bit is set and the choose
    // button is down. With no direction held, the table's variant stands.
    if ((xlate::read(rdram, kMatchGlobals.address, MatchGlobals::variant_choice) & kManualChoice) != 0) {
        const uint16_t held = held_by(rdram, b);
        if ((held & kChooseButton) != 0) {
            for (const PadChoice& c : kPadChoices) {
                if ((held & c.button) != 0) {
                    v = c.variant;
                }
            }
        }
    }
    ctx->r2 = xlate::n64_reg(widened(static_cast<int16_t>(xlate::read(rdram, a, R::move_index) + v)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7750, 0x1F4, func_800A7750);

// ---- Knock-down and the fall on collision ----------------------------------------

namespace {

// Compared with end_posture, whereas kStaggerStance, also 5, is compared with end_stance. The two
// are separate fields.
constexpr uint8_t kFallenPosture = 5;
constexpr int16_t kFallAction = 0x28;

void started(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t action) {
    call(func_800A553C, rdram, ctx, record, action);
}

// Stance 6 and stances above 28 match no branch, so no action starts for them.
void by_stance(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint8_t p) {
    if (p <= 1) {
        change_flags_a(rdram, current(rdram), 0, xlate::bits(FlagsA::knocked_down));
        started(rdram, ctx, record, kRestAction);
    } else if (p == 2) {
        started(rdram, ctx, record, 0x2A);
    } else if (p == 3) {
        started(rdram, ctx, record, 0x29);
    } else if (p == 4 || p == 5) {
        started(rdram, ctx, record, 1);
    } else if (p >= 7 && p <= 28) {
        const uint32_t parity = xlate::bits(FlagsB::stance_parity);
        // The bit goes into one mask and 0 into the other, swapped between odd and even stances,
        // so the flag follows the stance's lowest bit. func_800A5DEC reads it later to choose the
        // fall animation.
        change_flags_b(rdram, record, (p & 1) != 0 ? parity : 0, (p & 1) != 0 ? 0 : parity);
        started(rdram, ctx, record, kFallAction);
    }
}

} // namespace

extern "C" void func_800A7944(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = arg(ctx, 0);
    const uint32_t play_record = R::play.at(record);
    // A fallen end posture is settled before the stance is looked at, and the early return leaves
    // the record's stance field as it was.
    if (xlate::read(rdram, play_record, engine::AnimPlayRecord::end_posture) == kFallenPosture) {
        call(func_800A54B0, rdram, ctx, record, 0x13);
        set_step(rdram, record, 2);
        return;
    }
    const uint8_t p = xlate::read(rdram, play_record, engine::AnimPlayRecord::end_stance);
    // Stored ahead of the action, and also for the stances that start none.
    xlate::write(rdram, record, R::stance, p);
    by_stance(rdram, ctx, record, p);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7944, 0x18C, func_800A7944);

namespace {
constexpr uint32_t kFallChance = 300;
constexpr uint32_t kFallStep = 4;
} // namespace

// Makes b fall, and a serves only for the flag comparison. The chance call stands after that
// comparison but before b's own conditions, so moving it would change how often func_800A0410 is
// called.
extern "C" void func_800A5DEC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    // The AND keeps a bit only where both records have it: both inside or both outside passes,
    // while one inside and one outside leaves 0 and ends the routine.
    const uint32_t shared = xlate::read(rdram, a, R::flags_b) & xlate::read(rdram, b, R::flags_b);
    if ((shared & (xlate::bits(FlagsB::inside) | xlate::bits(FlagsB::outside))) == 0) {
        return;
    }
    if (call(func_800A0410, rdram, ctx, kFallChance) == 0) {
        return;
    }
    if (!has_flag(rdram, b, FlagsB::can_be_taken) || has_flag(rdram, b, FlagsA::guard)) {
        return;
    }
    play_animation(rdram, ctx, b, has_flag(rdram, b, FlagsB::stance_parity) ? 0xBED : 0xBEC, 6);
    started(rdram, ctx, b, kFallAction);
    set_step(rdram, b, kFallStep);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A5DEC, 0x114, func_800A5DEC);

// ---- Camera code ---------------------------------------------------------------

extern "C" void func_800A7AD0(uint8_t* rdram, xlate_context* ctx) {
    // The argument goes through record_of; the pair camera passes 0 and 1. The nonzero answers are
    // separate bits, so a caller can OR two participants' codes and still test for one of them.
    // Other actions answer 0.
    const uint32_t record = record_of(arg(ctx, 0));
    int16_t code = 0;
    switch (xlate::read(rdram, record, R::action)) {
        case 0x07:
            code = has_flag(rdram, record, FlagsA::per_action) ? 0x10 : 0;
            break;
        case 0x37:
            code = 0x2;
            break;
        case 0x42:
            code = has_flag(rdram, record, FlagsB::camera_read) ? 0x1 : 0;
            break;
        case 0x51:
            code = 0x4;
            break;
        default:
            break;
    }
    ctx->r2 = xlate::n64_reg(widened(code));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7AD0, 0x168, func_800A7AD0);

extern "C" void func_800A7C38(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(widened(xlate::read(rdram, record_of(arg(ctx, 0)), R::opponent)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A7C38, 0x48, func_800A7C38);
