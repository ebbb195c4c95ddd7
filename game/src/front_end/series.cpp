// The series bookkeeping: pair entries and the relation of two entries, the
// recording of a result with its end record, league points, the bracket's
// slots, markers and winners, the simulated result and the per-frame
// processing of a result on the series screens.
#include "game/front_end/series.h"
#include "game/front_end/entry_exchange.h"
#include "game/front_end/series_screens.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/series_records.h"
#include "game/rom_data.h"
#include "game/system_library/memory.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;
using P = brx::engine::SetupPairEntry;
using brx::engine::ModeBits;
using brx::engine::ModeType;
using brx::engine::RuleFlags;

namespace {

// Marks an empty side of a pair. first_of and second_of read the byte as signed, so callers of
// those two see an empty side as -1, while code that reads the byte directly must compare with
// 0xFF.
constexpr uint8_t kNoEntry = 0xFF;
// A destination of 15 in a slot descriptor leads to no further match: advance_winner puts that
// winner into the bracket's winner slot instead.
constexpr uint32_t kFinal = 15;
constexpr int32_t kEliminationScreen = 13;
constexpr int32_t kLeagueScreen = 15;
constexpr int32_t kBracketScreen = 16;
// Element index of the row for pair 0. Pair k has element 22 + k on the elimination screen and, by
// the next constant, 9 + k on the bracket screen.
constexpr int32_t kEliminationRows = 22;
constexpr int32_t kBracketRows = 9;
constexpr int32_t kFinalElement = 16;
constexpr int32_t kLeagueMarker = 34;
// Side B's participants are numbered from 5, whatever the size of the first side. A side B of 3
// covers 5 to 7, and 8 is the first number past its end.
constexpr int32_t kSideB = 5;
// Distance a marker covers in one call of func_800A341C, so the 32 units between two rounds take
// eight calls.
constexpr int16_t kMarkerStep = 4;
constexpr int16_t kMarkerRow = 32;
// Lies beyond the target of the highest round a descriptor can hold: round 7 gives 32 * 7 - 32 =
// 192.
constexpr int16_t kWinnerMarker = 224;
constexpr uint32_t kDraws = 7;

constexpr int32_t kDialogSeriesOver = 1;
constexpr int32_t kDialogLeagueDecided = 5;
constexpr int32_t kDialogLeagueLast = 20;
constexpr int32_t kDialogBracketWon = 22;
constexpr int32_t kDialogBracketLost = 25;

int32_t entry_count(const uint8_t* rdram) {
    return setup_field(rdram, G::entry_count);
}
int32_t series_item(const uint8_t* rdram) {
    return menu_global(rdram, MenuGlobals::series_item);
}
uint32_t rule_flags(const uint8_t* rdram) {
    return xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags);
}
void clear_rule_flags(uint8_t* rdram) {
    xlate::write(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags, 0u);
}
int32_t pending_result(const uint8_t* rdram) {
    return xlate::read(rdram, kMenuInputWords.address, MenuInputWords::pending_result);
}
void set_pending_result(uint8_t* rdram, int32_t value) {
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::pending_result, value);
}
int32_t first_of(const uint8_t* rdram, uint32_t pair) {
    return static_cast<int8_t>(xlate::read(rdram, pair_entry(pair), P::first));
}
int32_t second_of(const uint8_t* rdram, uint32_t pair) {
    return static_cast<int8_t>(xlate::read(rdram, pair_entry(pair), P::second));
}
// Both values are cut to their low byte, so passing -1 stores kNoEntry.
void set_entries(uint8_t* rdram, uint32_t pair, uint32_t first, uint32_t second) {
    xlate::write(rdram, pair_entry(pair), P::first, static_cast<uint8_t>(first));
    xlate::write(rdram, pair_entry(pair), P::second, static_cast<uint8_t>(second));
}
uint32_t element(const uint8_t* rdram, int32_t screen, int32_t index) {
    return element_of(rdram, screen_record(screen), index);
}

// Gives the same index for both argument orders, because the base is looked up by the lower entry
// and the higher one is added. The base is a signed byte: a stored 0xFF counts as -1 and with high
// entry 1 gives index 0. Two equal entries have no pair and return -1, which must not reach
// pair_entry.
int32_t pair_index(uint8_t* rdram, int32_t a, int32_t b) {
    if (a == b) {
        return -1;
    }
    const int32_t low = a < b ? a : b;
    const int32_t high = a < b ? b : a;
    return static_cast<int8_t>(xlate::rd_u8(rdram, rom::kPairIndexBases.address + static_cast<uint32_t>(low))) + high;
}

// Rejects -1, the value of an unset participant, as well as numbers past the entry count.
bool in_league(const uint8_t* rdram, int32_t a) {
    return a >= 0 && a < entry_count(rdram);
}

// Tells how b fared against a: 1 means b won, 2 means a won, 3 a draw, 0 not played or an entry
// outside the league, and 4 an entry against itself. The range check has to come before
// pair_index, whose table lookup does no checking of its own.
int32_t relation(uint8_t* rdram, int32_t a, int32_t b) {
    if (a == b) {
        return 4;
    }
    if (!in_league(rdram, a) || !in_league(rdram, b)) {
        return 0;
    }
    // The stored result is seen from the lower entry, 1 meaning that the lower one won. With a the
    // higher entry it can go out unchanged; otherwise 1 and 2 change places. For pair 2-5 with
    // code 1, relation(5, 2) is 1 and relation(2, 5) is 2.
    const auto code = xlate::read(rdram, pair_entry(static_cast<uint32_t>(pair_index(rdram, a, b))), P::result);
    if (a > b) {
        return code;
    }
    return code == 1 ? 2 : code == 2 ? 1 : code;
}

// ---- Bracket descriptors ---------------------------------------------------------------

struct Slot {
    // first and second hold an entry number when below the entry count, and otherwise a code that
    // matches the destination of the slot whose winner goes there.
    uint32_t destination, second, first, round;
};

// The entry count picks a list of words and k picks the word in it, so a change of the count
// changes the meaning of each slot. A word 0x101F unpacks to round 1, first 0, second 1 and
// destination 15: entry 0 meets entry 1 and the winner takes the bracket.
Slot slot_descriptor(const uint8_t* rdram, uint32_t k) {
    const auto n = static_cast<uint32_t>(entry_count(rdram));
    const uint32_t list = xlate::rd_u32(rdram, rom::kBracketDescriptors.address + 4 * n);
    const uint32_t d = xlate::rd_u32(rdram, list + 4 * k);
    return {d & 0xF, (d >> 4) & 0xF, (d >> 8) & 0xF, (d >> 12) & 0x7};
}

// Separates sides known at the start from those that wait for a winner. With 5 entries, a 4 is
// entry 4, while a 9 is a waiting code and becomes kNoEntry.
uint8_t known_or_none(uint32_t participant, int32_t n) {
    return participant < static_cast<uint32_t>(n) ? static_cast<uint8_t>(participant) : kNoEntry;
}

void set_target(uint8_t* rdram, uint8_t entry, int16_t target) {
    xlate::write(rdram, engine::kGameSetup.address, G::marker_target, entry, target);
}

// Derives the targets from the entries now in the slots, so it must run after a winner has been
// moved on. An entry found in several slots keeps the target of the last one: in a round 1 slot
// and then a round 2 slot it gets 0 first and 32 after.
void set_marker_targets(uint8_t* rdram) {
    const int32_t n = entry_count(rdram);
    for (int32_t k = 0; k < n - 1; k++) {
        const auto round = static_cast<int16_t>(slot_descriptor(rdram, static_cast<uint32_t>(k)).round);
        const uint32_t pair = pair_entry(static_cast<uint32_t>(k));
        for (const uint8_t entry : {xlate::read(rdram, pair, P::first), xlate::read(rdram, pair, P::second)}) {
            if (entry != kNoEntry) {
                set_target(rdram, entry, static_cast<int16_t>(kMarkerRow * round - kMarkerRow));
            }
        }
    }
    // Done after the loop so that the winner's target replaces the one from the last match.
    const uint8_t winner = xlate::read(rdram, pair_entry(engine::kBracketWinnerSlot), P::first);
    if (winner != kNoEntry) {
        set_target(rdram, winner, kWinnerMarker);
    }
}

// Looks for the slot that waits for this destination code and puts the winner on the side carrying
// the code. The search ends at the first match, and a code found in no slot changes nothing.
void advance_winner(uint8_t* rdram, uint32_t destination, uint32_t winner) {
    if (destination == kFinal) {
        // The result goes to 0 because func_800A351C marked this slot as unused. The winner fills
        // both sides, and clearing the flag takes the final element out of the state that
        // lay_out_bracket gave it.
        xlate::write(rdram, pair_entry(engine::kBracketWinnerSlot), P::result, uint8_t{0});
        set_entries(rdram, engine::kBracketWinnerSlot, winner, winner);
        clear_flag(rdram, element(rdram, kBracketScreen, kFinalElement), ElementFlags::decided);
        return;
    }
    const int32_t n = entry_count(rdram);
    for (int32_t k = 0; k < n - 1; k++) {
        const Slot s = slot_descriptor(rdram, static_cast<uint32_t>(k));
        const uint32_t pair = pair_entry(static_cast<uint32_t>(k));
        if (s.first == destination) {
            xlate::write(rdram, pair, P::first, static_cast<uint8_t>(winner));
        } else if (s.second == destination) {
            xlate::write(rdram, pair, P::second, static_cast<uint8_t>(winner));
        } else {
            continue;
        }
        // A match row stays marked as decided while one side is still missing; the second arrival
        // opens it.
        if (xlate::read(rdram, pair, P::first) != kNoEntry && xlate::read(rdram, pair, P::second) != kNoEntry) {
            clear_flag(rdram, element(rdram, kBracketScreen, k + kBracketRows), ElementFlags::decided);
        }
        return;
    }
}

// ---- Recording ------------------------------------------------------------------------

void record_result(uint8_t* rdram, xlate_context* ctx, uint32_t pair, uint32_t code) {
    xlate::write(rdram, pair_entry(pair), P::result, static_cast<uint8_t>(code));
    call(func_800A533C, rdram, ctx, pair);
    // The end record goes to the current pair, whichever pair was named.
    const uint32_t from = engine::MatchRules::end_records.at(engine::kMatchRules.address, 0);
    const uint32_t to = pair_entry(static_cast<uint32_t>(series_item(rdram))) + P::minutes.offset;
    // Copies whole words, so the end record is laid over the pair entry from its minutes field
    // onward and both must keep the same layout.
    for (uint32_t i = 0; i < engine::EndRecord::size; i += 4) {
        xlate::wr_u32(rdram, to + i, xlate::rd_u32(rdram, from + i));
    }
}

// ---- Per-frame processing ----------------------------------------------------------------

struct Played {
    uint32_t k;
    int32_t first, second;
    uint32_t outcome; // 1 first won, 2 second won, 3 draw
    // Meant for a decided match: a draw would come out as the second participant, so bracket_step
    // asks for the winner after ruling out a draw.
    int32_t winner() const { return outcome == 1 ? first : second; }
};

// Outcome 3 covers both a draw and the case of no flags at all, so it says something about the
// match just when the rule flags are not 0. If the flags of both sides were set, the first side
// would count as the winner.
Played played(const uint8_t* rdram) {
    const auto k = static_cast<uint32_t>(series_item(rdram));
    const uint32_t r = rule_flags(rdram);
    const bool singles = has_class(mode(rdram), engine::ModeClass::one_on_one);
    const uint32_t first_won = singles ? xlate::bits(RuleFlags::won_0) : xlate::bits(RuleFlags::side_01_won);
    const uint32_t second_won = singles ? xlate::bits(RuleFlags::won_1) : xlate::bits(RuleFlags::side_23_won);
    const uint32_t outcome = (r & first_won) != 0 ? 1 : (r & second_won) != 0 ? 2 : 3;
    return {k, first_of(rdram, k), second_of(rdram, k), outcome};
}

// Runs on a call without a new result, when the current pair is already the one elimination_step
// prepared. A side past its end has nobody left to send, and the series is over.
void finish_elimination(uint8_t* rdram, const Played& p) {
    const int32_t n = entry_count(rdram);
    const int32_t b_end = setup_field(rdram, G::side_b_size) + kSideB;
    if (p.first >= n || p.second >= b_end) {
        // The subject is -1 when the first side still has a participant, 1 when the second has,
        // and 0 when both ran out together. With 3 entries and a side B of 2, pair 3 against 6
        // gives 1, and pair 3 against 7, after a draw, gives 0.
        const int32_t subject = p.first < n ? -1 : p.second < b_end ? 1 : 0;
        set_dialog(rdram, DialogControl::subject, subject);
        start_dialog(rdram, kDialogSeriesOver);
    }
    set_pending_result(rdram, 0);
}

// Takes a result in one call and leaves the check for the end of the series to a later call that
// finds the flags cleared. Returns true when a result was taken, which makes the caller play the
// sound.
bool elimination_step(uint8_t* rdram, xlate_context* ctx, const Played& p) {
    if (rule_flags(rdram) == 0) {
        finish_elimination(rdram, p);
        return false;
    }
    // Must come before the series item moves on, because func_800A54F4 records into the current
    // pair.
    call(func_800A54F4, rdram, ctx, p.outcome);
    set_flag(rdram, element(rdram, kEliminationScreen, kEliminationRows + static_cast<int32_t>(p.k)),
             ElementFlags::decided);
    const uint32_t next = p.k + 1;
    set_menu_global(rdram, MenuGlobals::series_item, static_cast<int32_t>(next));
    // The winner stays; a draw sends on both sides' next participants.
    const int32_t first = p.outcome == 1 ? p.first : p.first + 1;
    const int32_t second = p.outcome == 2 ? p.second : p.second + 1;
    call(func_800A5568, rdram, ctx, next, first, second);
    // Resets the next pair's result to 0. As the series item already points to that pair, the end
    // record is copied there as well.
    call(func_800A549C, rdram, ctx, next, 0u);
    // The row is shown and given the cursor if both sides still have a participant. Otherwise the
    // pair keeps its number past the end, which finish_elimination recognises.
    if (second < setup_field(rdram, G::side_b_size) + kSideB && first < entry_count(rdram)) {
        const int32_t row = kEliminationRows + static_cast<int32_t>(next);
        set_cursor(rdram, screen_record(kEliminationScreen), row);
        clear_flag(rdram, element(rdram, kEliminationScreen, row), ElementFlags::invisible);
    }
    clear_rule_flags(rdram);
    return true;
}

// Runs once the markers have arrived. It may open a dialog for a lost match, then picks the next
// slot, and opens the winner's dialog when no matches remain.
void after_bracket_markers(uint8_t* rdram, xlate_context* ctx, const Played& p) {
    const uint16_t m = mode(rdram);
    const auto result = xlate::read(rdram, pair_entry(p.k), P::result);
    // A drawn match was not recorded and still has result 0, so it yields no loser here.
    if (has_mode_bit(m, ModeBits::from_descriptor) && (result == 1 || result == 2)) {
        const int32_t loser = result == 2 ? p.first : p.second;
        if (call(func_800A5BF0, rdram, ctx, loser) != 0) {
            set_dialog(rdram, DialogControl::state, kDialogBracketLost);
            set_dialog(rdram, DialogControl::subject, loser);
            set_dialog(rdram, DialogControl::timer, 0);
        }
    }
    const auto next = static_cast<int32_t>(call(func_800B4D3C, rdram, ctx, p.k));
    set_menu_global(rdram, MenuGlobals::series_item, next);
    // An open dialog, including the one for a lost match set above, keeps the winner's dialog from
    // replacing it. The matches are slots 0 to n - 2, so with 8 entries a next slot of 7 means
    // that the bracket is finished.
    if (dialog(rdram, DialogControl::state) == 0 && next >= entry_count(rdram) - 1) {
        const int32_t winner = xlate::read(rdram, pair_entry(engine::kBracketWinnerSlot), P::first);
        set_dialog(rdram, DialogControl::subject, winner);
        start_dialog(rdram, kDialogBracketWon);
        set_setup_field(rdram, G::first_participant, winner);
        set_setup_field(rdram, G::second_participant, winner);
    }
    set_cursor(rdram, screen_record(kBracketScreen), series_item(rdram) + kBracketRows);
    set_pending_result(rdram, 0);
}

// Works in two phases. The call that finds a result moves the winner on and sets new marker
// targets; later calls find no flags and move the markers until func_800A341C returns -1, and just
// then is the next match chosen.
bool bracket_step(uint8_t* rdram, xlate_context* ctx, const Played& p) {
    if (rule_flags(rdram) == 0) {
        if (static_cast<int32_t>(call(func_800A341C, rdram, ctx)) == -1) {
            after_bracket_markers(rdram, ctx, p);
        }
        return false;
    }
    // A draw is played again.
    if (p.outcome != 3) {
        // The winner has to be in its new slot before func_800A3340 runs below, since the marker
        // targets are read from the slots.
        call(func_800A4A84, rdram, ctx, slot_descriptor(rdram, p.k).destination, p.winner());
        call(func_800A54F4, rdram, ctx, p.outcome);
        set_flag(rdram, element(rdram, kBracketScreen, static_cast<int32_t>(p.k) + kBracketRows),
                 ElementFlags::decided);
        func_800A3340(rdram, ctx);
    }
    clear_rule_flags(rdram);
    return true;
}

void set_current_pair(uint8_t* rdram, int32_t first, int32_t second) {
    set_setup_field(rdram, G::first_participant, first);
    set_setup_field(rdram, G::second_participant, second);
}

// The order matters: points are brought up to date with the recorded result, then the next pair
// becomes current, and after that the outlook is asked for.
void next_league_pairing(uint8_t* rdram, xlate_context* ctx, const Played& p) {
    set_pending_result(rdram, 0);
    func_800A3264(rdram, ctx);
    const uint32_t next = call(func_800B4D3C, rdram, ctx, p.k);
    set_menu_global(rdram, MenuGlobals::series_item, static_cast<int32_t>(next));
    const int32_t first = first_of(rdram, next);
    const int32_t second = second_of(rdram, next);
    set_current_pair(rdram, first, second);
    const auto outcome = static_cast<int32_t>(call(func_800BCEF8, rdram, ctx));
    xlate::write(rdram, kLeagueOutlook.address, LeagueOutlook::outcome, outcome);
    xlate::write(rdram, kLeagueOutlook.address, LeagueOutlook::stakes,
                 static_cast<int32_t>(call(func_800BD188, rdram, ctx, first, second)));
    // The low byte goes into the dialog subject, which start_bracket reads as a mask with one bit
    // for each entry: 0x05 stands for entries 0 and 2. Bit 0x100 is looked at when that byte is 0.
    if ((outcome & 0xFF) != 0) {
        set_dialog(rdram, DialogControl::subject, outcome & 0xFF);
        start_dialog(rdram, kDialogLeagueDecided);
        // With -1 on both sides no pairing is current while the dialog is up.
        set_current_pair(rdram, -1, -1);
    } else if (has_mode_bit(mode(rdram), ModeBits::from_descriptor) && (outcome & 0x100) != 0) {
        start_dialog(rdram, kDialogLeagueLast);
        set_current_pair(rdram, -1, -1);
    }
}

// The call that finds a result places the two markers, records the result and adds the new
// relation to the markers. Later calls wait for the reveal and then move to the next pairing.
bool league_step(uint8_t* rdram, xlate_context* ctx, const Played& p) {
    const uint32_t markers = element(rdram, kLeagueScreen, kLeagueMarker);
    const uint32_t other = element(rdram, kLeagueScreen, kLeagueMarker + 1);
    if (rule_flags(rdram) != 0) {
        // Placed before recording so that the markers receive the relation from before this match.
        call(func_800ACCD4, rdram, ctx, markers);
        call(func_800A5778, rdram, ctx, setup_field(rdram, G::first_participant),
             setup_field(rdram, G::second_participant), p.outcome);
        // Keeps the old relation in the low four bits and puts the new one in the four above. If
        // entry 0 beats entry 1 in their first match, relation(1, 0) is 1 and gives 0x10, and
        // relation(0, 1) is 2 and gives 0x20.
        const auto shown = [&](uint32_t e, int32_t a, int32_t b) {
            const auto v = static_cast<uint32_t>(xlate::read(rdram, e, ScreenElement::value));
            const auto r = static_cast<uint32_t>(relation(rdram, a, b)) & 0xF;
            xlate::write(rdram, e, ScreenElement::value, static_cast<uint16_t>(v | r << 4));
        };
        shown(markers, p.second, p.first);
        shown(other, p.first, p.second);
        clear_rule_flags(rdram);
        return true;
    }
    // The markers' lock holds the next pairing back until their reveal ends.
    if (xlate::read(rdram, markers, ScreenElement::slot_velocity) == 0) {
        set_flag(rdram, markers, ElementFlags::invisible);
        set_flag(rdram, other, ElementFlags::invisible);
        next_league_pairing(rdram, ctx, p);
    }
    return false;
}

} // namespace

extern "C" void func_800A5660(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(
        static_cast<uint32_t>(relation(rdram, static_cast<int32_t>(arg(ctx, 0)), static_cast<int32_t>(arg(ctx, 1)))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5660, 0x118, func_800A5660);

extern "C" void func_800A5584(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(
        static_cast<uint32_t>(pair_index(rdram, static_cast<int32_t>(arg(ctx, 0)), static_cast<int32_t>(arg(ctx, 1)))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5584, 0x40, func_800A5584);

// The result goes out as a signed byte, so a stored 0xFF is returned as -1.
extern "C" void func_800A5328(uint8_t* rdram, xlate_context* ctx) {
    const auto code = static_cast<int8_t>(xlate::read(rdram, pair_entry(arg(ctx, 0)), P::result));
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(static_cast<int32_t>(code)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5328, 0x14, func_800A5328);

extern "C" void func_800A5540(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(first_of(rdram, arg(ctx, 0))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5540, 0x14, func_800A5540);

extern "C" void func_800A5554(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(second_of(rdram, arg(ctx, 0))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5554, 0x14, func_800A5554);

// Writes both sides as full words to the addresses in the second and third arguments; an empty
// side arrives as -1.
extern "C" void func_800A551C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pair = arg(ctx, 0);
    xlate::wr_u32(rdram, arg(ctx, 1), static_cast<uint32_t>(first_of(rdram, pair)));
    xlate::wr_u32(rdram, arg(ctx, 2), static_cast<uint32_t>(second_of(rdram, pair)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A551C, 0x24, func_800A551C);

extern "C" void func_800A5568(uint8_t* rdram, xlate_context* ctx) {
    set_entries(rdram, arg(ctx, 0), arg(ctx, 1), arg(ctx, 2));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5568, 0x1C, func_800A5568);

// Reads the rule flags as they are at this moment, so the call has no use after clear_rule_flags.
extern "C" void func_800A533C(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, pair_entry(arg(ctx, 0)), P::result_kind,
                 static_cast<uint8_t>(engine::result_kind(rule_flags(rdram))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A533C, 0x160, func_800A533C);

// The first argument chooses where the result goes, not where the end record goes.
extern "C" void func_800A549C(uint8_t* rdram, xlate_context* ctx) {
    record_result(rdram, ctx, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A549C, 0x58, func_800A549C);

extern "C" void func_800A54F4(uint8_t* rdram, xlate_context* ctx) {
    record_result(rdram, ctx, static_cast<uint32_t>(series_item(rdram)), arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A54F4, 0x28, func_800A54F4);

// Takes the two entries in either order, with the outcome seen from the first argument. Equal
// entries or ones outside the league, such as -1, are ignored without a record.
extern "C" void func_800A5778(uint8_t* rdram, xlate_context* ctx) {
    const auto a = static_cast<int32_t>(arg(ctx, 0));
    const auto b = static_cast<int32_t>(arg(ctx, 1));
    if (a == b || !in_league(rdram, a) || !in_league(rdram, b)) {
        return;
    }
    uint32_t outcome = arg(ctx, 2) & 3;
    // The pair stores its result from the lower entry's side, so 1 and 2 change places when the
    // arguments are in descending order. Entries 4 and 2 with outcome 1 record a 2 for pair 2-4; a
    // draw stays 3.
    if (b < a && (outcome == 1 || outcome == 2)) {
        outcome = 3 - outcome;
    }
    record_result(rdram, ctx, static_cast<uint32_t>(pair_index(rdram, a, b)), outcome);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5778, 0x88, func_800A5778);

// Fills in the sides of a league where each entry meets each other once, lower entry first, as
// relation expects. Four entries make 6 pairs. Results already stored are left alone.
extern "C" void func_800A55C4(uint8_t* rdram, xlate_context*) {
    const int32_t n = entry_count(rdram);
    for (int32_t i = 0; i < n; i++) {
        for (int32_t j = i + 1; j < n; j++) {
            set_entries(rdram, static_cast<uint32_t>(pair_index(rdram, i, j)), static_cast<uint32_t>(i),
                        static_cast<uint32_t>(j));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A55C4, 0x9C, func_800A55C4);

// Adds the points up afresh from the stored results, so repeated calls do not count a match twice.
extern "C" void func_800A3264(uint8_t* rdram, xlate_context*) {
    const int32_t n = entry_count(rdram);
    for (int32_t i = 0; i < n && i < static_cast<int32_t>(G::league_points.count); i++) {
        int16_t points = 0;
        for (int32_t j = 0; j < n; j++) {
            // With the arguments in this order a 1 means that i beat j, worth 3 points, and a draw
            // is worth 1. The entry against itself gives 4 and adds nothing. Two wins and a draw
            // make 7.
            const int32_t r = relation(rdram, j, i);
            points = static_cast<int16_t>(points + (r == 1 ? 3 : r == 3 ? 1 : 0));
        }
        xlate::write(rdram, engine::kGameSetup.address, G::league_points, static_cast<uint32_t>(i), points);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3264, 0xB8, func_800A3264);

// Sets up a new bracket from the descriptors. The entry count must already be final, as it selects
// the descriptor list and the number of matches.
extern "C" void func_800A351C(uint8_t* rdram, xlate_context*) {
    const int32_t n = entry_count(rdram);
    for (int32_t k = 0; k < n - 1; k++) {
        const Slot s = slot_descriptor(rdram, static_cast<uint32_t>(k));
        const uint32_t pair = pair_entry(static_cast<uint32_t>(k));
        set_entries(rdram, static_cast<uint32_t>(k), known_or_none(s.first, n), known_or_none(s.second, n));
        xlate::write(rdram, pair, P::result, uint8_t{0});
    }
    // Starts right after the last match slot and runs through the winner slot, which therefore
    // stays empty until advance_winner fills it. A count below 1 starts at 0 to keep the index
    // from going negative.
    for (int32_t k = n < 1 ? 0 : n - 1; k <= static_cast<int32_t>(engine::kBracketWinnerSlot); k++) {
        xlate::write(rdram, pair_entry(static_cast<uint32_t>(k)), P::result, engine::kBracketSlotUnused);
        set_entries(rdram, static_cast<uint32_t>(k), kNoEntry, kNoEntry);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A351C, 0x10C, func_800A351C);

// Empties the sides of the slots behind the matches, including the winner slot, but leaves their
// results as they are.
extern "C" void func_800A3628(uint8_t* rdram, xlate_context*) {
    const int32_t n = entry_count(rdram);
    for (int32_t k = n < 1 ? 0 : n - 1; k <= static_cast<int32_t>(engine::kBracketWinnerSlot); k++) {
        set_entries(rdram, static_cast<uint32_t>(k), kNoEntry, kNoEntry);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3628, 0xC0, func_800A3628);

// Sets targets without touching the positions, so the markers travel there through later calls of
// func_800A341C.
extern "C" void func_800A3340(uint8_t* rdram, xlate_context*) {
    set_marker_targets(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3340, 0xDC, func_800A3340);

// Moves the markers one step and returns -1 when they have all arrived, otherwise 0. The call that
// completes the last step already reports arrival.
extern "C" void func_800A341C(uint8_t* rdram, xlate_context* ctx) {
    bool all_there = true;
    for (uint32_t i = 0; i < G::marker_position.count; i++) {
        const int16_t at = xlate::read(rdram, engine::kGameSetup.address, G::marker_position, i);
        const int16_t target = xlate::read(rdram, engine::kGameSetup.address, G::marker_target, i);
        int32_t next = at;
        if (at < target) {
            // The step is cut off at the target, so from 30 towards 32 a marker lands on 32 and
            // not on 34. Without that it could swing around the target and bracket_step would keep
            // waiting.
            next = at + kMarkerStep < target ? at + kMarkerStep : target;
        } else if (at > target) {
            next = at - kMarkerStep > target ? at - kMarkerStep : target;
        }
        xlate::write(rdram, engine::kGameSetup.address, G::marker_position, i, static_cast<int16_t>(next));
        all_there = all_there && next == target;
    }
    ctx->r2 = xlate::n64_reg(all_there ? 0xFFFFFFFFu : 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A341C, 0x100, func_800A341C);

extern "C" void func_800A4A84(uint8_t* rdram, xlate_context* ctx) {
    advance_winner(rdram, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A4A84, 0x144, func_800A4A84);

// Makes up a result from seven random draws and stores it where a played match leaves its flags,
// so func_800A4BC8 handles both alike.
extern "C" void func_800A4900(uint8_t* rdram, xlate_context* ctx) {
    // Modulus 8 leaves just the ranges 0 to 3 and 4 to 7, so c stays 0 in a bracket. Seven draws
    // over two counters cannot end level, and the 0x800 case is not reached there.
    const int32_t modulus = is_type(mode(rdram), ModeType::bracket) ? 8 : 11;
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    for (uint32_t i = 0; i < kDraws; i++) {
        const int32_t f = static_cast<int32_t>(call(func_80011BF0, rdram, ctx)) % modulus;
        (f <= 3 ? a : f <= 7 ? b : c)++;
    }
    // Equal counts favour a, then b: counts of 3, 3 and 1 give 0x201, and counts of 1, 3 and 3
    // give 0x102. The 0x800 case needs c ahead of both others.
    const uint32_t flags = a >= b && a >= c ? 0x201 : c > b ? 0x800 : 0x102;
    set_pending_result(rdram, static_cast<int32_t>(flags));
    xlate::write(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags, flags);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A4900, 0x184, func_800A4900);

// Reads the match once, hands it to the step for the current series type and lets that step decide
// when the pending result is finished. Until then, further calls carry on with the same result.
extern "C" void func_800A4BC8(uint8_t* rdram, xlate_context* ctx) {
    const Played p = played(rdram);
    const uint16_t m = mode(rdram);
    bool sound_due = false;
    if (is_type(m, ModeType::elimination)) {
        sound_due = elimination_step(rdram, ctx, p);
    } else if (is_type(m, ModeType::bracket)) {
        sound_due = bracket_step(rdram, ctx, p);
    } else if (is_type(m, ModeType::league)) {
        sound_due = league_step(rdram, ctx, p);
    } else {
        // Without a series there is nothing to record, so the result is dropped at once.
        set_pending_result(rdram, 0);
        clear_rule_flags(rdram);
    }
    // The frame counter starts again from 0 once the result has been dealt with.
    if (pending_result(rdram) == 0) {
        set_setup_field(rdram, G::frame_counter, uint16_t{0});
    }
    if (sound_due) {
        call(func_8000D978, rdram, ctx, static_cast<uint32_t>(kSoundCursor));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A4BC8, 0x760, func_800A4BC8);
