// A decision names winners and losers and a result word; it is logged in the
// match rules for the HUD, the end text and the front end. Count-outs and
// time limits are decided from the positions, health and meter of the
// participants still in, by the rules of the match.
#include "game/match/decisions.h"

#include <array>
#include <span>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/hand_over_records.h"
#include "game/match/hud.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/rom_data.h"
#include "participant_state.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::kMatchRules;
using engine::MatchRules;
using engine::MatchTypeA;
using engine::MatchTypeB;
using engine::ResultLogEntry;
using engine::RuleFlags;
using R = ParticipantRecord;

namespace {

// A list is a row of byte indexes closed by this mark, which is -1 in a byte.
constexpr uint8_t kEndOfList = 0xFF;
constexpr uint32_t kMostWinners = 2;
// With its end mark a full losers list takes four bytes, 0x1C to 0x1F in the frame. A higher limit
// would run past that slot, and one more than 3 winners would run into the losers list.
constexpr uint32_t kMostLosers = 3;
constexpr int16_t kLogRoom = 4;
constexpr uint32_t kEvenChance = 500;
constexpr double kHundred = 100.0;
// The two lists on the deciding routine's stack.
constexpr uint32_t kWinners = 0x18;
constexpr uint32_t kLosers = 0x1C;
constexpr uint32_t kDecisionFrame = 0x28;

// The active flag plays no part, so a partner waiting its turn still counts as in.
bool still_in(const uint8_t* rdram, uint32_t i) {
    return present(rdram, i) && !has_flag(rdram, record_of(i), FlagsB::eliminated);
}

uint16_t rules_a(const uint8_t* rdram) {
    return xlate::read(rdram, kMatchRules.address, MatchRules::type_a);
}

int32_t health(const uint8_t* rdram, uint32_t i) {
    return xlate::read(rdram, record_of(i), R::health);
}

// The indexes of a list up to its first -1, at most `most`.
uint32_t read_list(const uint8_t* rdram, uint32_t list, uint32_t most, std::array<uint32_t, 4>& out) {
    uint32_t n = 0;
    // The limit is tested before the byte is read, so a list without an end mark stops at `most`
    // and out, with four places, is not overrun.
    while (n < most && xlate::rd_u8(rdram, list + n) != kEndOfList) {
        out[n] = xlate::rd_u8(rdram, list + n);
        n++;
    }
    return n;
}

int32_t average(int32_t sum, uint32_t count) {
    // An empty list has a sum of 0 and gives 0 without a division by zero. Otherwise the fraction
    // is dropped: 151 over 2 gives 75.
    return count == 0 ? sum : sum / static_cast<int32_t>(count);
}

void write_score(uint8_t* rdram, int32_t winners, int32_t losers) {
    // A winner with less health than the loser scores 0, not a negative number: 80 against 50
    // leads by 30, 40 against 50 by 0.
    const int32_t lead = winners - losers > 0 ? winners - losers : 0;
    const double scale = xlate::rd_f64(rdram, rom::kResultScoreScale.address);
    // The division is done in doubles and the fraction dropped only at the end, so a lead of half
    // the scale gives 50. In whole numbers a lead below the scale would come out as 0.
    const int32_t score = xlate::trunc_w(static_cast<double>(lead) / scale * kHundred);
    xlate::write(rdram, kMatchGlobals.address, MatchGlobals::result_score, static_cast<int16_t>(score));
}

// The health is added to the caller's sum, which must start at 0; the returned bits are for the
// caller to merge into the result word.
uint32_t mark_winners(uint8_t* rdram, std::span<const uint32_t> winners, int32_t& sum) {
    uint32_t word = 0;
    for (uint32_t w : winners) {
        // The table holds 16-bit entries, hence the factor 2; the mask keeps the index within 0 to
        // 3, so participant 3 reads at offset 6.
        word |= xlate::rd_u16(rdram, rom::kWinnerBits.address + 2 * (w & 3));
        change_flags_b(rdram, record_of(w), 0, xlate::bits(FlagsB::last_winner));
        sum += health(rdram, w);
    }
    return word;
}

uint32_t mark_losers(uint8_t* rdram, std::span<const uint32_t> losers, int32_t& sum) {
    uint32_t word = 0;
    for (uint32_t l : losers) {
        word |= xlate::rd_u16(rdram, rom::kLoserBits.address + 2 * (l & 3));
        // This is where losing takes effect: active goes off and eliminated goes on in one change,
        // after which still_in is false for the participant. A partner can be brought in only once
        // this is done.
        change_flags_b(rdram, record_of(l), xlate::bits(FlagsB::active), xlate::bits(FlagsB::eliminated));
        sum += health(rdram, l);
    }
    return word;
}

uint32_t side_bits(const uint8_t* rdram, std::span<const uint32_t> winners, std::span<const uint32_t> losers) {
    // A draw, or a decision that names losers but no winner, gets no side bit.
    if (!rule_a(rdram, MatchTypeA::teams) || winners.empty() || losers.empty()) {
        return 0;
    }
    // The first winner speaks for the whole side; a second one is not looked at.
    return has_flag(rdram, record_of(winners[0]), FlagsB::first_side) ? xlate::bits(RuleFlags::first_side_won)
                                                                      : xlate::bits(RuleFlags::other_side_won);
}

// The log entry's clock and winner value; its word follows the decision.
void begin_entry(uint8_t* rdram, uint32_t entry, std::span<const uint32_t> winners) {
    const uint32_t clock = MatchGlobals::match_clock.at(kMatchGlobals.address);
    xlate::write(rdram, entry, ResultLogEntry::minutes, xlate::read(rdram, clock, ClockRecord::minutes));
    xlate::write(rdram, entry, ResultLogEntry::seconds, xlate::read(rdram, clock, ClockRecord::seconds));
    // The value comes from the first winner's record, and -1 stands for a decision without a
    // winner.
    const int16_t value =
        winners.empty() ? int16_t{-1} : xlate::read(rdram, record_of(winners[0]), R::received_move_code);
    xlate::write(rdram, entry, ResultLogEntry::value, value);
}

// The winners and losers lists of a decision, on the deciding routine's
// stack.
class Lists {
public:
    // Both end marks are written at once, so a decision may be recorded with either list untouched
    // and it reads as empty.
    Lists(uint8_t* rdram, const StackFrame& stack)
        : rdram_(rdram), winners_(stack.at(kWinners)), losers_(stack.at(kLosers)) {
        xlate::wr_u8(rdram_, winners_, kEndOfList);
        xlate::wr_u8(rdram_, losers_, kEndOfList);
    }
    void win(std::span<const uint32_t> indexes) { add(winners_, wins_, kMostWinners, indexes); }
    void lose(std::span<const uint32_t> indexes) { add(losers_, losses_, kMostLosers, indexes); }
    // Recording passes the two stack addresses on and does not empty the lists, so a second call
    // would name the same participants again.
    void record(xlate_context* ctx, uint32_t word) const { call(func_800B2BAC, rdram_, ctx, winners_, losers_, word); }

private:
    void add(uint32_t list, uint32_t& n, uint32_t most, std::span<const uint32_t> indexes) {
        for (uint32_t i : indexes) {
            // Indexes beyond the limit are dropped without notice. The end mark moves along behind
            // each entry, so the list is readable at all times: adding 2 to an empty list gives 02
            // FF.
            if (n < most) {
                xlate::wr_u8(rdram_, list + n++, static_cast<uint8_t>(i));
                xlate::wr_u8(rdram_, list + n, kEndOfList);
            }
        }
    }
    uint8_t* rdram_;
    // These are addresses in the caller's stack frame, so the object must not outlive the
    // StackFrame it was built from.
    uint32_t winners_, losers_;
    uint32_t wins_ = 0, losses_ = 0;
};

// One side of a count-out or a time limit.
struct Side {
    std::array<uint32_t, 4> members{};
    uint32_t count = 0;
    std::array<uint32_t, 4> out{}; // outside; under team rules only the active ones
    uint32_t out_count = 0;
    int32_t sum = 0; // health + meter; an average under team rules
    uint32_t active = 0;

    // The spans look into this object's own arrays; the Side has to stay alive while one is in
    // use.
    std::span<const uint32_t> all() const { return {members.data(), count}; }
    std::span<const uint32_t> outside() const { return {out.data(), out_count}; }
    // Members who are still in but not active, the partners who can take over.
    uint32_t reserves() const { return count - active; }

    void add(const uint8_t* rdram, uint32_t i, bool teams) {
        members[count++] = i;
        sum += health(rdram, i) + xlate::read(rdram, record_of(i), R::meter);
        const bool is_active = has_flag(rdram, record_of(i), FlagsB::active);
        active += is_active ? 1 : 0;
        // Under team rules a waiting partner standing outside is no count-out, so it must be
        // active as well. Otherwise being outside is enough.
        if (has_flag(rdram, record_of(i), FlagsB::outside) && (is_active || !teams)) {
            out[out_count++] = i;
        }
    }
};

struct Sides {
    Side a, b;
};

Sides singles_sides(const uint8_t* rdram) {
    Sides s;
    for (uint32_t i = 0; i < kParticipants; i++) {
        // The first participant still in becomes side A and the second side B; further ones are
        // passed over. With 0 and 2 in, A is 0 and B is 2.
        if (still_in(rdram, i) && s.b.count == 0) {
            (s.a.count == 0 ? s.a : s.b).add(rdram, i, false);
        }
    }
    return s;
}

Sides team_sides(const uint8_t* rdram) {
    Sides s;
    const uint16_t rules = rules_a(rdram);
    for (uint32_t i = 0; i < kParticipants; i++) {
        if (still_in(rdram, i)) {
            // The side comes from the match rules tested against a mask per participant, not from
            // the first_side flag that side_bits reads.
            const bool first = (rules & xlate::rd_u16(rdram, rom::kFirstSideMasks.address + 2 * i)) != 0;
            (first ? s.a : s.b).add(rdram, i, true);
        }
    }
    // Averaging keeps a larger side from winning by numbers: one member with 150 beats two with
    // 200 together, who average 100.
    s.a.sum = average(s.a.sum, s.a.count);
    s.b.sum = average(s.b.sum, s.b.count);
    return s;
}

// The larger sum wins; a tie goes to side A on an even chance.
bool a_wins(uint8_t* rdram, xlate_context* ctx, const Sides& s) {
    if (s.a.sum != s.b.sum) {
        return s.a.sum > s.b.sum;
    }
    // The random routine is called for a tie alone, so a clear result does not use it up.
    return call(func_800A0410, rdram, ctx, kEvenChance) != 0;
}

// The whole winning side is named, while the caller picks the losers: all of the other side or
// just those outside. The word must already carry match_over, which goes with the returned 1.
uint32_t win(xlate_context* ctx, Lists& lists, const Side& winner, std::span<const uint32_t> losers, uint32_t word) {
    lists.win(winner.all());
    lists.lose(losers);
    lists.record(ctx, word);
    return 1;
}

uint32_t compare_or_draw(uint8_t* rdram, xlate_context* ctx, Lists& lists, const Sides& s, uint32_t kind) {
    if (!rule_a(rdram, MatchTypeA::draw_by_comparison)) {
        // Both lists are still empty here, so a draw marks no winner and eliminates nobody.
        lists.record(ctx, kind | xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::draw));
        return 1;
    }
    const bool a = a_wins(rdram, ctx, s);
    // After a comparison the whole losing side is named, including members who were inside.
    return win(ctx, lists, a ? s.a : s.b, (a ? s.b : s.a).all(),
               kind | xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::compared));
}

uint32_t all_at_once_count_out(uint8_t* rdram, xlate_context* ctx, Lists& lists) {
    Side inside, outside;
    for (uint32_t i = 0; i < kParticipants; i++) {
        if (still_in(rdram, i)) {
            (has_flag(rdram, record_of(i), FlagsB::outside) ? outside : inside).add(rdram, i, false);
        }
    }
    // With nobody inside there is no winner to name. The draw word is picked by how many are
    // outside, four bytes an entry: three outside read at offset 12.
    if (inside.count == 0) {
        lists.record(ctx, xlate::rd_u32(rdram, rom::kDrawWords.address + 4 * outside.count) |
                              xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::draw));
        return 1;
    }
    // The losers are listed before the remaining count is looked at, since both endings below
    // eliminate them.
    lists.lose(outside.all());
    if (inside.count == 1) {
        lists.win(inside.all());
        lists.record(ctx, xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::count_out));
        return 1;
    }
    // Two or more are still inside, so the decision goes without a winner or match_over and the 0
    // tells the caller to play on. With four in and one outside, one loses and three continue.
    lists.record(ctx, xlate::bits(RuleFlags::count_out));
    return 0;
}

uint32_t singles_count_out(uint8_t* rdram, xlate_context* ctx, Lists& lists) {
    const Sides s = singles_sides(rdram);
    // Each side has one member at most, so the counts are 0 or 1 and a difference means exactly
    // one is outside. The side with 0 wins.
    if (s.a.out_count != s.b.out_count) {
        const bool a = s.a.out_count == 0;
        return win(ctx, lists, a ? s.a : s.b, (a ? s.b : s.a).all(),
                   xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::count_out));
    }
    return compare_or_draw(rdram, ctx, lists, s, xlate::bits(RuleFlags::double_count_out));
}

// Teams by elimination: the members counted out lose and their partners
// take over while a side has somebody inside or in reserve.
uint32_t elimination_count_out(uint8_t* rdram, xlate_context* ctx, Lists& lists) {
    // The sides are a snapshot taken before anything is recorded; the eliminations made below do
    // not change the counts or the out lists.
    const Sides s = team_sides(rdram);
    const Side& a = s.a;
    const Side& b = s.b;
    // Without reserves every member is active, so these tests mean that both sides are used up.
    // This must come first, or the next test would hand side A the win.
    if (a.reserves() == 0 && b.reserves() == 0 && a.out_count == a.count && b.out_count == b.count) {
        return compare_or_draw(rdram, ctx, lists, s, xlate::bits(RuleFlags::double_count_out));
    }
    // Side B has nobody active inside and nobody waiting. Side A must have someone left, as the
    // case above has taken the double.
    if (b.out_count == b.active && b.reserves() == 0) {
        return win(ctx, lists, a, b.outside(), xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::count_out));
    }
    // Side B can go on at this point, so if side A can as well, the match continues with the
    // partners.
    if (a.active > a.out_count || a.reserves() > 0) {
        if (a.out_count > 0 && b.out_count > 0) {
            // Just the first one out on each side loses here, in a single decision that covers
            // both.
            const uint32_t firsts[] = {a.out[0], b.out[0]};
            lists.lose(firsts);
            lists.record(ctx, xlate::bits(RuleFlags::double_count_out));
            // The partner comes in after the record call, which has by then cleared the loser's
            // active flag and eliminated it.
            call(func_800B1FFC, rdram, ctx, a.out[0]);
            call(func_800B1FFC, rdram, ctx, b.out[0]);
        } else if (a.out_count > 0 || b.out_count > 0) {
            // One side alone has somebody out, so testing A is enough to tell which.
            const Side& out = a.out_count > 0 ? a : b;
            lists.lose(out.outside());
            lists.record(ctx, xlate::bits(RuleFlags::count_out));
            call(func_800B1FFC, rdram, ctx, out.out[0]);
        }
        return 0;
    }
    return win(ctx, lists, b, a.outside(), xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::count_out));
}

uint32_t teams_count_out(uint8_t* rdram, xlate_context* ctx, Lists& lists) {
    if (rule_b(rdram, MatchTypeB::teams_by_elimination)) {
        return elimination_count_out(rdram, ctx, lists);
    }
    const Sides s = team_sides(rdram);
    // Without elimination one active member outside settles the match, whatever partners remain.
    // Winners are the full side, losers only those counted out.
    if (s.a.out_count > 0 && s.b.out_count > 0) {
        return compare_or_draw(rdram, ctx, lists, s, xlate::bits(RuleFlags::double_count_out));
    }
    if (s.b.out_count > 0) {
        return win(ctx, lists, s.a, s.b.outside(),
                   xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::count_out));
    }
    if (s.a.out_count > 0) {
        return win(ctx, lists, s.b, s.a.outside(),
                   xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::count_out));
    }
    // Nobody was out, so nothing is recorded and the match goes on.
    return 0;
}

uint32_t count_out(uint8_t* rdram, xlate_context* ctx, Lists& lists) {
    // The rules are tried in this order and the first that is set decides; a match with none of
    // the three records nothing and returns 0.
    if (rule_a(rdram, MatchTypeA::all_at_once)) {
        return all_at_once_count_out(rdram, ctx, lists);
    }
    if (rule_a(rdram, MatchTypeA::singles)) {
        return singles_count_out(rdram, ctx, lists);
    }
    if (rule_a(rdram, MatchTypeA::teams)) {
        return teams_count_out(rdram, ctx, lists);
    }
    return 0;
}

uint32_t time_limit(uint8_t* rdram, xlate_context* ctx, Lists& lists) {
    // A match of all at once is a draw on time even if comparison is allowed.
    if (rule_a(rdram, MatchTypeA::all_at_once) || !rule_a(rdram, MatchTypeA::draw_by_comparison)) {
        lists.record(ctx, xlate::bits(RuleFlags::time_limit) | xlate::bits(RuleFlags::match_over) |
                              xlate::bits(RuleFlags::draw));
        return 1;
    }
    const Sides s = rule_a(rdram, MatchTypeA::teams) ? team_sides(rdram) : singles_sides(rdram);
    // Comparison is known to be allowed by now, so this call ends in a winner and not in its draw
    // branch.
    return compare_or_draw(rdram, ctx, lists, s, xlate::bits(RuleFlags::time_limit));
}

} // namespace

// Every decision made in this file is applied here. The arguments are the addresses of the winners
// and losers lists and the result word; flags, log, word and score are updated before the last
// call.
extern "C" void func_800B2BAC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    std::array<uint32_t, 4> w{}, l{};
    const std::span<const uint32_t> winners{w.data(), read_list(rdram, arg(ctx, 0), kMostWinners, w)};
    const std::span<const uint32_t> losers{l.data(), read_list(rdram, arg(ctx, 1), kMostLosers, l)};
    uint32_t word = arg(ctx, 2) | side_bits(rdram, winners, losers);
    // The log has room for four entries: a later decision is not logged, so
    // the result word and rules behind the log stay.
    const int16_t n = xlate::read(rdram, kMatchRules.address, MatchRules::end_record_count);
    // Counts 0 to 3 have room. At 4 the log is full, and a negative count is refused too, since it
    // would point in front of the log.
    const bool room = n >= 0 && n < kLogRoom;
    // Without room the address falls back to entry 0, but nothing is written through it.
    const uint32_t entry = MatchRules::end_records.at(kMatchRules.address, room ? static_cast<uint32_t>(n) : 0);
    if (room) {
        begin_entry(rdram, entry, winners);
    }
    for (uint32_t i = 0; i < kParticipants; i++) {
        // The old winners are cleared on all records before mark_winners sets the new ones; the
        // other order would wipe the new marks.
        change_flags_b(rdram, record_of(i), xlate::bits(FlagsB::last_winner), 0);
    }
    int32_t winner_sum = 0, loser_sum = 0;
    word |= mark_winners(rdram, winners, winner_sum);
    word |= mark_losers(rdram, losers, loser_sum);
    // The result word is written even when the log is full, so it tells of the latest decision.
    xlate::write(rdram, kMatchRules.address, MatchRules::result_word, word);
    if (room) {
        xlate::write(rdram, entry, ResultLogEntry::rule_flags, word);
        xlate::write(rdram, kMatchRules.address, MatchRules::end_record_count, static_cast<int16_t>(n + 1));
    }
    // The score uses average health alone, without the meter that the time limit compares. Winners
    // with 80 and 40 against a loser with 30 give 60 - 30, a lead of 30.
    write_score(rdram, average(winner_sum, static_cast<uint32_t>(winners.size())),
                average(loser_sum, static_cast<uint32_t>(losers.size())));
    // Called last, with the finished word, when records, log and score are all in place.
    call(func_80098194, rdram, ctx, word);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B2BAC, 0x114, func_800B2BAC);

extern "C" void func_800B31F8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t i = arg(ctx, 0) & 0xFF;
    // The flag must be set before the counting below, or this participant would still count as in.
    change_flags_b(rdram, record_of(i), 0, xlate::bits(FlagsB::eliminated));
    uint32_t over = 0;
    if (rule_a(rdram, MatchTypeA::singles)) {
        over = 1;
    } else if (rule_a(rdram, MatchTypeA::teams)) {
        over = 1;
        // Partners differ in the lowest index bit, so 2 looks at 3. If that partner is still in,
        // it takes over and the match goes on.
        if (rule_b(rdram, MatchTypeB::teams_by_elimination) && still_in(rdram, i ^ 1)) {
            call(func_800B1FFC, rdram, ctx, i);
            over = 0;
        }
    } else {
        uint32_t left = 0;
        for (uint32_t k = 0; k < kParticipants; k++) {
            left += still_in(rdram, k) ? 1 : 0;
        }
        // Outside singles and teams the match is over when one participant or none is left.
        over = left <= 1 ? 1 : 0;
    }
    ctx->r2 = xlate::n64_reg(over);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B31F8, 0x208, func_800B31F8);

extern "C" void func_800B1FFC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t i = arg(ctx, 0) & 3;
    // Flipping the lowest bit pairs 0 with 1 and 2 with 3.
    const uint32_t p = i ^ 1;
    change_flags_b(rdram, record_of(p), 0, xlate::bits(FlagsB::active));
    // Flipping both flags swaps them only because they differ: with i clear and p set, i ends up
    // set and p clear, so control passes to the partner coming in. With equal flags the swap is
    // skipped, as flipping would change both.
    if (has_flag(rdram, record_of(i), FlagsB::cpu) != has_flag(rdram, record_of(p), FlagsB::cpu)) {
        for (const uint32_t k : {i, p}) {
            const uint32_t r = record_of(k);
            xlate::write(rdram, r, R::flags_b, xlate::read(rdram, r, R::flags_b) ^ xlate::bits(FlagsB::cpu));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B1FFC, 0x15C, func_800B1FFC);

// Returns 1 when the match is over and 0 when it goes on. The kind must be exactly one of the two
// bits; another value records nothing and gives 0.
extern "C" void func_800B12FC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kDecisionFrame);
    Lists lists(rdram, stack);
    const uint32_t kind = arg(ctx, 0);
    uint32_t over = 0;
    if (kind == xlate::bits(RuleFlags::count_out)) {
        over = count_out(rdram, ctx, lists);
    } else if (kind == xlate::bits(RuleFlags::time_limit)) {
        over = time_limit(rdram, ctx, lists);
    }
    ctx->r2 = xlate::n64_reg(over);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B12FC, 0xD00, func_800B12FC);

extern "C" void func_800B2158(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kDecisionFrame);
    const Lists lists(rdram, stack);
    // Recorded with both lists empty, so it is a draw that eliminates nobody and scores 0.
    lists.record(ctx, xlate::bits(RuleFlags::match_over) | xlate::bits(RuleFlags::draw));
    xlate::write(rdram, kMatchGlobals.address, MatchGlobals::leave_requested, int16_t{1});
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B2158, 0x78, func_800B2158);

extern "C" void func_800B118C(uint8_t* rdram, xlate_context* ctx) {
    constexpr uint32_t kReportedBit = 0x10;
    uint32_t mask = 0;
    for (uint32_t i = 0; i < kParticipants; i++) {
        const int32_t selection = xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::selection[i]);
        // Participants without a selection, eliminated or waiting are left out, and their query
        // bit is not looked at either.
        if (selection == -1 || has_flag(rdram, record_of(i), FlagsB::eliminated) ||
            !has_flag(rdram, record_of(i), FlagsB::active)) {
            continue;
        }
        mask |= 1u << i;
        if ((xlate::read(rdram, record_of(i), R::flags_a) & xlate::bits(FlagsA::query_bit_10)) != 0) {
            // One bit is shared by all and does not tell whose query flag was set. With 0 and 2
            // counted and the flag on 2, the result is 0x05 | 0x10 = 0x15.
            mask |= kReportedBit;
        }
    }
    ctx->r2 = xlate::n64_reg(mask);
}
// The sizes join up: 0x800B118C + 0x170 is 0x800B12FC, and that routine's 0xD00 leads on to
// 0x800B1FFC.
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B118C, 0x170, func_800B118C);

// The game's routine tests the result word's bits one after the other and
// keeps nothing.
extern "C" void func_800B4DD8(uint8_t*, xlate_context*) {}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B4DD8, 0x208, func_800B4DD8);
